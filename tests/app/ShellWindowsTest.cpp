// The shell's windows on the offscreen platform, with scripted dialogs and
// a fake capture flow: closing tabs, quitting, launching, opening files,
// the start page, settings, permissions and about, with screenshots.

#include "app/AboutWindow.h"
#include "app/AppDelegate.h"
#include "app/AppMenus.h"
#include "app/EditorRegistry.h"
#include "app/EditorTabsModel.h"
#include "app/EditorTabsRoot.h"
#include "canvas/EditorView.h"
#include "chrome/ExportPanel.h"
#include "app/EditorWindowController.h"
#include "app/LauncherView.h"
#include "app/LauncherWindowController.h"
#include "app/MovieStill.h"
#include "app/PermissionsList.h"
#include "app/PermissionsWindow.h"
#include "app/QuitGuard.h"
#include "app/RecentClipCard.h"
#include "app/SettingsWindow.h"
#include "app/SingleInstance.h"
#include "app/TabItem.h"
#include "app/TabPreviewController.h"
#include "app/TabStrip.h"
#include "editor/EditorModel.h"
#include "platform/desktop/AppNotifications.h"
#include "platform/desktop/AppSettings.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"
#include "storage/RecentDocuments.h"
#include "storage/RecordingStore.h"

#include "AppFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace ostrel;
using ostrel::test::AppFixture;

namespace {

struct ShellTest : ::testing::Test, AppFixture {
    EditorWindowController& editor() { return services->editorWindow(); }
    EditorTabsModel& tabs() { return editor().tabsModel(); }
    EditorModel* model(const Recording& recording)
    {
        const EditorRegistry::Entry* entry = services->editorRegistry().find(recording.id());
        return entry ? entry->editor.data() : nullptr;
    }
    QUuid tabOf(const Recording& recording)
    {
        for (const auto& tab : tabs().tabs())
            if (tab.recording && tab.recording->id() == recording.id())
                return tab.id;
        return {};
    }
    static void change(EditorModel* model) { model->setCustomAspectW(777); }
    // The tab takes its unsaved-changes baseline once the movie has loaded.
    bool loaded(const Recording& recording)
    {
        return QTest::qWaitFor([&] { return editor().root()->editorView(tabOf(recording))->isLoaded(); }, 20000);
    }
    // The editor window with a loaded tab for each recording (the last
    // selected), made the active window; null when a tab did not load.
    QMainWindow* openActive(const std::vector<Recording>& recordings)
    {
        for (const Recording& recording : recordings)
            editor().open(recording);
        for (const Recording& recording : recordings)
            if (!loaded(recording))
                return nullptr;
        QMainWindow* window = editor().window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }
};

// The registry follows a recording that becomes a project, so closing its
// tab with new changes still asks (it used to close without a word).
TEST_F(ShellTest, ClosingASavedAsTabWithChangesAsks)
{
    const Recording recording = unsavedRecording("Clip 1");
    editor().open(recording);
    ASSERT_TRUE(model(recording));
    ASSERT_TRUE(loaded(recording)) << "saving waits for the tab's load";
    dialogs->paths = {dir.file("Saved")};
    emit AppNotifications::instance().ostrelSaveProjectAs();
    const Recording project = ProjectPackage::recording(dir.file("Saved.ostrel"));
    ASSERT_EQ(tabs().selectedTab()->recording, project);
    EditorModel* saved = model(project);
    ASSERT_TRUE(saved) << "the registry moved the editor to the project's identity";
    EXPECT_FALSE(model(recording));
    EXPECT_EQ(editor().window()->windowTitle(), "Saved");

    change(saved);
    dialogs->answers = {1}; // Cancel
    EXPECT_FALSE(editor().requestClose(tabOf(project)));
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked[0].message, QString::fromUtf8("Do you want to save the changes to \u201CSaved\u201D?"));
    EXPECT_EQ(tabs().tabs().size(), 1);

    dialogs->answers = {0}; // Save
    EXPECT_TRUE(editor().requestClose(tabOf(project)));
    EXPECT_EQ(ProjectPackage::readState(project.id())->settings.customAspectW, 777.0);
    EXPECT_TRUE(tabs().tabs().isEmpty());
}

TEST_F(ShellTest, ClosingTabsAsksOnlyAboutUnsavedWork)
{
    const Recording clean = project("Clean");
    const Recording dirty = project("Dirty", true);
    const Recording fresh = unsavedRecording("Fresh");
    editor().open(clean);
    editor().open(dirty);
    editor().open(fresh);
    ASSERT_TRUE(loaded(dirty));
    change(model(dirty));

    EXPECT_TRUE(editor().requestClose(tabOf(clean)));
    EXPECT_TRUE(dialogs->asked.isEmpty()) << "a project without changes closes silently";

    dialogs->answers = {1}; // Cancel keeps the tab, selected
    EXPECT_FALSE(editor().requestClose(tabOf(dirty)));
    EXPECT_EQ(tabs().selectedID(), tabOf(dirty));
    dialogs->answers = {2}; // Don't Save
    EXPECT_TRUE(editor().requestClose(tabOf(dirty)));

    dialogs->answers = {2}; // Delete Recording
    EXPECT_TRUE(editor().requestClose(tabOf(fresh)));
    EXPECT_FALSE(QFileInfo::exists(fresh.moviePath));
    EXPECT_EQ(dialogs->asked.last().buttons.last(), "Delete Recording");

    // The last tab gone: the window steps back for the launcher.
    EXPECT_FALSE(editor().window()->isVisible());
    ASSERT_TRUE(services->launcher().window());
    EXPECT_TRUE(services->launcher().window()->isVisible());
    EXPECT_EQ(editor().window()->windowTitle(), "Ostrel");
}

TEST_F(ShellTest, QuitGuardAsksAboutTheRecordingThenEveryEditor)
{
    const Recording fresh = unsavedRecording("Fresh");
    const Recording dirty = project("Dirty", true);
    editor().open(fresh);
    editor().open(dirty);
    ASSERT_TRUE(loaded(dirty));
    change(model(dirty));

    flow->recording = true;
    flow->files = {dir.write("running.mov", "media")};
    dialogs->answers = {0}; // Cancel
    EXPECT_FALSE(QuitGuard(*services).mayQuit());
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked[0].message, "A recording is in progress");
    EXPECT_EQ(flow->discarded, 0);

    // "Quit anyway" really throws the recording away, then asks as any quit.
    dialogs->answers = {1, 1}; // Quit anyway, then Cancel on the first editor
    EXPECT_FALSE(QuitGuard(*services).mayQuit());
    EXPECT_EQ(flow->discarded, 1);
    EXPECT_FALSE(QFileInfo::exists(flow->files[0]));
    EXPECT_EQ(dialogs->asked.size(), 3) << "cancelling the first editor leaves the second unasked";

    dialogs->asked.clear();
    dialogs->answers = {2, 2}; // discard both
    EXPECT_TRUE(QuitGuard(*services).mayQuit());
    EXPECT_EQ(dialogs->asked.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(fresh.moviePath)) << "a discarded recording goes to the Trash";
    EXPECT_TRUE(QFileInfo::exists(dirty.id() + "/project.json"));

    // Nothing unsaved: no question at all.
    dialogs->answers = {2};
    EXPECT_TRUE(editor().requestClose(tabOf(fresh)));
    model(dirty)->lastSavedState = model(dirty)->captureProject();
    dialogs->asked.clear();
    EXPECT_TRUE(QuitGuard(*services).mayQuit());
    EXPECT_TRUE(dialogs->asked.isEmpty());
}

TEST_F(ShellTest, LaunchOpensUnsavedRecordingsOrTheLauncher)
{
    unsavedRecording("Ostrel 2026-01-01 10.00.00");
    unsavedRecording("Ostrel 2026-01-01 11.00.00");
    AppDelegate delegate(*services);
    delegate.launch({});
    QTRY_COMPARE(tabs().tabs().size(), 2);
    EXPECT_TRUE(editor().window()->isVisible());
    EXPECT_TRUE(!services->launcher().window() || !services->launcher().window()->isVisible());
}

TEST_F(ShellTest, LaunchWithNothingShowsTheLauncher)
{
    AppDelegate delegate(*services);
    delegate.launch({});
    QTRY_VERIFY(services->launcher().window() && services->launcher().window()->isVisible());
    EXPECT_EQ(services->launcher().window()->size().width(), LauncherWindowController::contentWidth);
    screenshot(services->launcher().window(), "launcher");
}

TEST_F(ShellTest, OpeningFilesFromTheDesktop)
{
    AppDelegate delegate(*services);
    const Recording demo = project("Demo");
    QSignalSpy presets(&AppNotifications::instance(), &AppNotifications::ostrelImportPreset);
    flow->recording = true;
    delegate.openFiles({demo.id(), dir.file("Upper.OSTREL"), dir.file("a.ostrelpreset"), dir.file("b.ostrelpreset"),
                        dir.file("notes.txt")});
    EXPECT_TRUE(delegate.openedFile());
    EXPECT_EQ(flow->hidden, 0) << "a running recording keeps its capture bar";
    ASSERT_EQ(tabs().tabs().size(), 1) << "only the exact extension opens";
    EXPECT_EQ(tabs().tabs()[0].recording, demo);
    EXPECT_EQ(RecentDocuments::paths().value(0), demo.id());
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets[1][0].toString(), dir.file("b.ostrelpreset"));

    // The launch that opened a file shows no launcher on top of it.
    delegate.launch({});
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!services->launcher().window() || !services->launcher().window()->isVisible());
}

TEST_F(ShellTest, EditorWindowWithTabsAndHoverPreview)
{
    const Recording a = project("Team Sync", true);
    const Recording b = unsavedRecording("Ostrel 2026-02-03 09.15.00", true);
    editor().open(a);
    editor().open(b);
    QMainWindow* window = editor().window();
    window->resize(1100, 700);
    TabStrip* strip = editor().root()->strip();
    ASSERT_TRUE(strip->isVisible());
    ASSERT_EQ(strip->items().size(), 2);
    EXPECT_FALSE(editor().root()->content(tabOf(a))->isVisibleTo(window));
    EXPECT_TRUE(editor().root()->content(tabOf(b))->isVisibleTo(window));
    EXPECT_FALSE(editor().root()->editorView(tabOf(a))->isActive());
    EXPECT_EQ(editor().activeUndoStack(), tabs().selectedTab()->undoStack.get());

    // The card shows under the hovered tab, with the still once decoded.
    TabPreviewController& preview = TabPreviewController::shared();
    TabItem* first = strip->items()[0];
    const QRect anchor(first->mapToGlobal(QPoint(0, 0)), first->size());
    preview.show(a, anchor);
    ASSERT_TRUE(preview.isShown());
    QTRY_VERIFY(!MovieStill::cached(a.moviePath, 640).isNull());
    const int decoded = MovieStill::decodeCount();
    QCoreApplication::processEvents();
    screenshot(preview.panel(), "tab-preview");
    preview.hide();
    preview.show(a, anchor);
    EXPECT_EQ(MovieStill::decodeCount(), decoded) << "a second hover decodes nothing";
    // Entering the same tab again keeps the card.
    QWidget* panel = preview.panel();
    const QPoint at = panel->pos();
    preview.schedule(a, anchor.translated(5, 0));
    EXPECT_EQ(panel->pos(), at);
    preview.hide();
    EXPECT_FALSE(preview.currentID());

    // Hover state shows the close button; a long title is shortened.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(strip->items()[1], &enter);
    EXPECT_TRUE(strip->items()[1]->closeButton()->isVisibleTo(strip->items()[1]));
    EXPECT_FALSE(strip->items()[0]->closeButton()->isVisibleTo(strip->items()[0]));
    preview.hide();
    screenshot(window, "editor-window");
}

TEST_F(ShellTest, StartPageShowsRecentsFromThree)
{
    const struct {
        int projects;
        int cards;
    } cases[] = {{2, 0}, {3, 3}, {7, 3}};
    for (const auto& c : cases) {
        RecentDocuments::clear();
        for (int i = 0; i < c.projects; ++i)
            RecentDocuments::add(project(QString("Project %1").arg(i), i == c.projects - 1).id());
        LauncherView view(services->store(), [] {}, [] {}, [](const Recording&) {});
        view.reloadRecents();
        EXPECT_EQ(view.cards().size(), c.cards) << c.projects;
        EXPECT_EQ(view.recentsShown(), c.cards > 0);
        if (c.cards) {
            EXPECT_EQ(view.cards()[0]->recording().id(), dir.file(QString("Project %1.ostrel").arg(c.projects - 1)));
        }
    }
    LauncherView withoutOpen(services->store(), [] {}, [] {}, {});
    withoutOpen.reloadRecents();
    EXPECT_FALSE(withoutOpen.recentsShown());

    services->launcher().show();
    QWidget* window = services->launcher().window();
    const QPoint placed = window->pos();
    RecentClipCard* card = services->launcher().view()->cards().value(0);
    ASSERT_TRUE(card);
    QTRY_VERIFY(card->duration().has_value() && !card->thumbnail().isNull());
    EXPECT_NEAR(*card->duration(), 2.0, 0.1);
    screenshot(window, "launcher-recents");
    services->launcher().hide();
    services->launcher().show();
    EXPECT_EQ(window->pos(), placed) << "a launcher of the right size stays where it is";
}

TEST_F(ShellTest, SettingsWindowKeepsValuesAndResetsItsCategory)
{
    AppDelegate delegate(*services);
    SettingsWindow::show(SettingsView::Category::Permissions);
    QWidget* window = SettingsWindow::window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Ostrel Settings");
    screenshot(window, "settings-permissions");
    window->move(window->pos() + QPoint(30, 20));
    const QPoint moved = window->pos();
    SettingsWindow::show(SettingsView::Category::General);
    EXPECT_EQ(window->pos(), moved) << "a visible settings window keeps its place";
    EXPECT_EQ(SettingsWindow::view()->category(), SettingsView::Category::General);

    auto* box = SettingsWindow::view()->findChild<QCheckBox*>("autoZoomDefault");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(AppSettings::boolValue("autoZoomDefault"));
    screenshot(window, "settings-general");
    window->close();
    SettingsWindow::show(SettingsView::Category::General);
    EXPECT_FALSE(SettingsWindow::view()->findChild<QCheckBox*>("autoZoomDefault")->isChecked());
    AppSettings::remove("autoZoomDefault");
    window->close();
}

TEST_F(ShellTest, PermissionsWindowRunsItsContinuationOnce)
{
    AppDelegate delegate(*services);
    AppSettings::remove(PermissionsWindow::primedKey);
    probes->cameraDevice = PermissionProbes::Device::Refused;
    probes->screen = false;
    int continued = 0;
    PermissionsWindow::show([&] { ++continued; });
    EXPECT_TRUE(AppSettings::boolValue(PermissionsWindow::primedKey));
    QWidget* window = PermissionsWindow::window();
    ASSERT_TRUE(window && window->isVisible());
    auto* list = window->findChild<PermissionsList*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->actionButton(PermissionsModel::Kind::Screen)->text(), "Grant");
    EXPECT_EQ(list->actionButton(PermissionsModel::Kind::Camera)->text(), "Open Settings");
    EXPECT_FALSE(list->actionButton(PermissionsModel::Kind::Microphone));
    screenshot(window, "permissions");

    probes->screen = true; // fixed outside; "Grant" probes again
    list->actionButton(PermissionsModel::Kind::Screen)->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->actionButton(PermissionsModel::Kind::Screen));

    PermissionsWindow::continueNow();
    PermissionsWindow::continueNow();
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(window->isVisible());
    AppSettings::remove(PermissionsWindow::primedKey);
}

TEST_F(ShellTest, AboutWindowIsReusedAndCentred)
{
    AppDelegate delegate(*services);
    AboutWindow::show();
    QWidget* window = AboutWindow::window();
    ASSERT_TRUE(window);
    window->move(10, 10);
    window->close();
    AboutWindow::show();
    EXPECT_EQ(AboutWindow::window(), window);
    EXPECT_NE(window->pos(), QPoint(10, 10));
    EXPECT_TRUE(window->isVisible());
    screenshot(window, "about");
    window->close();
}

// A click on a tab is the tab's alone: reaching the strip, it would hand the
// window to the window manager to move, which then holds the pointer and the
// keyboard (and with them every shortcut) until the next click. Afterwards
// the menu's shortcuts work.
TEST_F(ShellTest, ClickingATabSelectsItAndLeavesTheKeysToTheWindow)
{
    AppDelegate delegate(*services);
    const Recording a = project("First", true);
    const Recording b = project("Second", true);
    QMainWindow* window = openActive({a, b});
    ASSERT_TRUE(window);
    TabStrip* strip = editor().root()->strip();
    struct PressCounter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++presses;
            return false;
        }
    } counter;
    strip->installEventFilter(&counter);
    TabItem* first = strip->items()[0];
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(12, first->rect().center().y()));
    EXPECT_EQ(tabs().selectedID(), tabOf(a));
    EXPECT_EQ(counter.presses, 0) << "the press went on to the strip";

    int saves = 0;
    QObject::connect(&AppNotifications::instance(), &AppNotifications::ostrelSaveProject, window, [&] { ++saves; });
    QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
}

// A sheet over the editor leaves the menus' keys working: Ctrl+Q from the
// open export sheet asks to quit (here the user cancels), and nothing else.
TEST_F(ShellTest, MenuKeysWorkWhileASheetIsOpen)
{
    AppDelegate delegate(*services);
    const Recording a = project("First", true);
    const Recording b = project("Second", true);
    QMainWindow* window = openActive({a, b});
    ASSERT_TRUE(window);
    change(model(b));

    QTest::keyClick(window->windowHandle(), Qt::Key_E, Qt::ControlModifier);
    EditorView* view = editor().root()->editorView(tabOf(b));
    QDialog* sheet = view->exportSheet();
    ASSERT_TRUE(sheet) << "Ctrl+E opened no export sheet";
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));

    dialogs->answers = {1}; // Cancel
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(dialogs->asked.size(), 1) << "Ctrl+Q from the sheet did not ask to quit";
    EXPECT_EQ(dialogs->asked[0].message, "Do you want to save the changes to \u201cSecond\u201d?");
    EXPECT_EQ(tabs().selectedID(), tabOf(b));
    EXPECT_EQ(view->exportSheet(), sheet);
    sheet->close();
}

TEST_F(ShellTest, MenusFollowTheWindows)
{
    AppDelegate delegate(*services);
    AppMenus& menus = delegate.menus();
    menus.validate();
    EXPECT_FALSE(menus.action("saveProject")->isEnabled()) << "no editor window";
    EXPECT_EQ(menus.action("closeTab")->text(), "Close window");

    editor().open(project("Demo"));
    editor().window()->hide();
    menus.validate();
    EXPECT_FALSE(menus.action("export")->isEnabled()) << "hidden editor window, even with tabs";
    editor().window()->show();
    menus.validate();
    EXPECT_TRUE(menus.action("saveProjectAs")->isEnabled());
    EXPECT_EQ(menus.action("closeTab")->text(), "Close tab");
    ASSERT_TRUE(editor().window()->menuBar()->actions().size() >= 3);
    EXPECT_EQ(editor().window()->menuBar()->actions()[0]->text(), "Ostrel");

    RecentDocuments::clear();
    QMenu recent;
    menus.populateRecent(&recent);
    ASSERT_EQ(recent.actions().size(), 1);
    EXPECT_EQ(recent.actions()[0]->text(), "No recent projects");
    EXPECT_FALSE(recent.actions()[0]->isEnabled());
    RecentDocuments::add(project("Other").id());
    menus.populateRecent(&recent);
    EXPECT_EQ(recent.actions().size(), 3);
    EXPECT_EQ(recent.actions()[2]->text(), "Clear menu");
    recent.actions()[0]->trigger();
    EXPECT_EQ(tabs().selectedTab()->title(), "Other");
}

TEST(SingleInstanceTest, ASecondLaunchHandsItsFilesOver)
{
    test::TempDir dir;
    SingleInstance running(dir.file("ostrel/instance"));
    SingleInstance later(dir.file("ostrel/instance"));
    EXPECT_FALSE(later.handOver({"/x.ostrel"}, 200)) << "nobody listens yet";
    ASSERT_TRUE(running.listen());
    EXPECT_EQ(QFileInfo(dir.file("ostrel")).permissions() & 0x0077, 0) << "the socket's folder is private";
    QSignalSpy received(&running, &SingleInstance::filesReceived);
    ASSERT_TRUE(later.handOver({dir.file("A.ostrel"), "relative.ostrel"}));
    QTRY_COMPARE(received.size(), 1);
    const QStringList paths = received[0][0].toStringList();
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], dir.file("A.ostrel"));
    EXPECT_TRUE(QFileInfo(paths[1]).isAbsolute()) << "the sender resolves relative paths";
    ASSERT_TRUE(later.handOver({}));
    QTRY_COMPARE(received.size(), 2);
    EXPECT_TRUE(received[1][0].toStringList().isEmpty()) << "no files: a reopen";
}

} // namespace
