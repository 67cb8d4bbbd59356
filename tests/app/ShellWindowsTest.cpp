// The shell's windows on the offscreen platform, with scripted dialogs and
// a fake capture flow: closing tabs, quitting, launching, opening files,
// the start page, settings, permissions and about, with screenshots.

#include "app/AboutWindow.h"
#include "app/AppDelegate.h"
#include "app/AppMenus.h"
#include "app/EditorRegistry.h"
#include "app/EditorTabsModel.h"
#include "app/EditorTabsRoot.h"
#include "canvas/EditorModelProject.h"
#include "canvas/EditorView.h"
#include "chrome/ExportPanel.h"
#include "chrome/ExportRun.h"
#include "app/EditorWindowController.h"
#include "app/LauncherView.h"
#include "app/LauncherWindowController.h"
#include "app/MovieStill.h"
#include "app/PackageOpenPanel.h"
#include "app/PermissionsList.h"
#include "app/PermissionsWindow.h"
#include "app/QuitGuard.h"
#include "app/RecentClipCard.h"
#include "app/SettingsWindow.h"
#include "app/SingleInstance.h"
#include "app/TabItem.h"
#include "app/TabPreviewController.h"
#include "app/TabStrip.h"
#include "app/AppTray.h"
#include "app/WidgetSaveDialogs.h"
#include "editor/EditorModel.h"
#include "export/CancelToken.h"
#include "export/RunningExports.h"
#include "platform/media/player/MediaPlayer.h"
#include "platform/desktop/AppNotifications.h"
#include "platform/desktop/AppSettings.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"
#include "storage/RecentDocuments.h"
#include "storage/RecordingStore.h"
#include "uikit/FSwitch.h"
#include "uikit/FToggleRow.h"
#include "uikit/Theme.h"
#include "uikit/Tooltip.h"
#include "model/RecordingMetadata.h"

#include "AppFixture.h"
#include "common/DamagedMedia.h"
#include "common/EventLoopWait.h"
#include "export/MediaFixtures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace ostrel;
using ostrel::test::AppFixture;

// Runs the event loop until the condition holds; a failed wait fails the test.
#define WAIT_FOR(condition) \
    ASSERT_TRUE(ostrel::test::waitUntil([&] { return static_cast<bool>(condition); })) << #condition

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
        return QTest::qWaitFor([&] { return editor().root()->editorView(tabOf(recording))->isLoaded(); },
            test::hangLimitMs());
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
        return QTest::qWaitForWindowActive(window, test::hangLimitMs()) ? window : nullptr;
    }
    // Ctrl+E in the window, as the user opens the selected tab's export
    // sheet; the sheet once active, else null.
    QDialog* openExportSheet(QMainWindow* window, const Recording& selected)
    {
        QTest::keyClick(window->windowHandle(), Qt::Key_E, Qt::ControlModifier);
        QDialog* sheet = editor().root()->editorView(tabOf(selected))->exportSheet();
        return sheet && QTest::qWaitForWindowActive(sheet, test::hangLimitMs()) ? sheet : nullptr;
    }
};

// The application's own message boxes with only the save panel scripted,
// so the replace question is the one a user sees.
class PanelScriptedDialogs : public WidgetSaveDialogs {
public:
    QString path;
    std::optional<QString> choosePackagePath(const QString&, const QString&) override { return path; }
};

// Answers the next modal message box with the button of that text, after a
// screenshot; returns what it asked.
struct MessageBoxAnswer {
    explicit MessageBoxAnswer(const QString& button, const QString& shot = {})
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, button, shot] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer.stop();
            asked = box->text();
            if (!shot.isEmpty())
                AppFixture::screenshot(box, shot);
            for (QAbstractButton* candidate : box->buttons())
                if (candidate->text().remove('&') == button)
                    candidate->click();
        });
        timer.start();
    }
    QTimer timer;
    QString asked;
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
    const Recording second = unsavedRecording("Second");
    const Recording dirty = project("Dirty", true);
    editor().open(fresh);
    editor().open(second);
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

    // "Quit anyway" goes on to ask as any quit. A Cancel at the last editor
    // keeps the recording, and the recordings deleted before it (whichever
    // two editors come first, one at least is a recording) stay where they
    // are.
    dialogs->asked.clear();
    dialogs->answers = {1, 2, 2, 1}; // Quit anyway, discard, discard, Cancel
    EXPECT_FALSE(QuitGuard(*services).mayQuit());
    ASSERT_EQ(dialogs->asked.size(), 4);
    EXPECT_EQ(flow->discarded, 0) << "a cancelled quit threw the recording away";
    EXPECT_TRUE(QFileInfo::exists(flow->files[0]));
    EXPECT_TRUE(QFileInfo::exists(fresh.moviePath) && QFileInfo::exists(second.moviePath))
        << "a cancelled quit trashed a recording";

    // Only the whole quit going ahead throws anything away.
    dialogs->asked.clear();
    dialogs->answers = {1, 2, 2, 2}; // Quit anyway, discard all
    EXPECT_TRUE(QuitGuard(*services).mayQuit());
    EXPECT_EQ(dialogs->asked.size(), 4);
    EXPECT_EQ(flow->discarded, 1);
    EXPECT_FALSE(QFileInfo::exists(flow->files[0]));
    EXPECT_FALSE(QFileInfo::exists(fresh.moviePath)) << "a discarded recording goes to the Trash";
    EXPECT_FALSE(QFileInfo::exists(second.moviePath));
    EXPECT_TRUE(QFileInfo::exists(dirty.id() + "/project.json"));
    flow->recording = false;

    // Nothing unsaved: no question at all.
    dialogs->answers = {2, 2};
    EXPECT_TRUE(editor().requestClose(tabOf(fresh)));
    EXPECT_TRUE(editor().requestClose(tabOf(second)));
    model(dirty)->lastSavedState = model(dirty)->captureProject();
    dialogs->asked.clear();
    EXPECT_TRUE(QuitGuard(*services).mayQuit());
    EXPECT_TRUE(dialogs->asked.isEmpty());
}

// An export worker entered as the exporter enters its own: it keeps its
// unfinished file until cancelled, then removes it on its way out.
struct FakeExportWorker {
    explicit FakeExportWorker(const QString& partial)
    {
        QFile file(partial);
        file.open(QIODevice::WriteOnly);
        file.write("unfinished");
        file.close();
        const CancelToken token = cancel;
        thread = QThread::create([token, partial] {
            while (!token.isCancelled())
                QThread::msleep(2);
            QFile::remove(partial);
        });
        RunningExports::add(thread, cancel);
        thread->start();
    }
    ~FakeExportWorker()
    {
        cancel.cancel();
        thread->wait();
        delete thread;
    }
    CancelToken cancel;
    QThread* thread = nullptr;
};

// A running export is asked about after the recording and before the
// editors; only "Quit anyway" stops it, and the guard returns once its
// thread has ended and its unfinished file is gone.
TEST_F(ShellTest, QuitGuardAsksAboutARunningExportAndStopsItOnlyOnQuitAnyway)
{
    const Recording dirty = project("Dirty", true);
    editor().open(dirty);
    ASSERT_TRUE(loaded(dirty));
    change(model(dirty));
    const QString partial = dir.file("5A0C.mp4");
    FakeExportWorker worker(partial);
    const SaveDialogs::Question exportQuestion{"An export is in progress",
                                               "Quitting now cancels it and removes its unfinished file.",
                                               {"Cancel", "Quit anyway"}};

    flow->recording = true;
    dialogs->answers = {1, 0}; // Quit anyway for the recording, Cancel for the export
    EXPECT_FALSE(QuitGuard(*services).mayQuit());
    ASSERT_EQ(dialogs->asked.size(), 2);
    EXPECT_EQ(dialogs->asked[0].message, "A recording is in progress");
    EXPECT_EQ(dialogs->asked[1], exportQuestion);
    EXPECT_TRUE(worker.thread->isRunning()) << "Cancel leaves the export running";
    EXPECT_TRUE(QFileInfo::exists(partial));
    EXPECT_EQ(RunningExports::count(), 1);

    flow->recording = false;
    dialogs->asked.clear();
    dialogs->answers = {1, 1}; // Quit anyway, then Cancel for the editor
    EXPECT_FALSE(QuitGuard(*services).mayQuit());
    ASSERT_EQ(dialogs->asked.size(), 2);
    EXPECT_EQ(dialogs->asked[0], exportQuestion);
    EXPECT_EQ(dialogs->asked[1].message, "Do you want to save the changes to \u201cDirty\u201d?");
    EXPECT_TRUE(worker.thread->isRunning()) << "a Cancel after Quit anyway stopped the export";
    EXPECT_TRUE(QFileInfo::exists(partial));

    dialogs->asked.clear();
    dialogs->answers = {1, 2}; // Quit anyway, Don't Save
    EXPECT_TRUE(QuitGuard(*services).mayQuit());
    ASSERT_EQ(dialogs->asked.size(), 2);
    EXPECT_TRUE(worker.thread->isFinished()) << "the guard waits for the export's thread";
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(RunningExports::count(), 0);

    dialogs->asked.clear();
    dialogs->answers = {2}; // Don't Save
    EXPECT_TRUE(QuitGuard(*services).mayQuit());
    ASSERT_EQ(dialogs->asked.size(), 1) << "no export is asked about once none runs";
}

// The export question as the app shows it: when the last export ends while
// it is open, it goes (it would promise to remove a finished file) and the
// quit goes on with the next question.
TEST_F(ShellTest, TheExportQuestionIsWithdrawnWhenTheLastExportEnds)
{
    const Recording dirty = project("Dirty", true);
    editor().open(dirty);
    ASSERT_TRUE(loaded(dirty));
    change(model(dirty));
    auto first = std::make_unique<FakeExportWorker>(dir.file("1A.mp4"));
    auto second = std::make_unique<FakeExportWorker>(dir.file("2B.mp4"));
    ProjectSaver::setDialogs(std::make_shared<WidgetSaveDialogs>());

    QStringList asked;
    QTimer answering;
    answering.setInterval(10);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || (!asked.isEmpty() && asked.last() == box->text()))
            return;
        asked.append(box->text());
        if (box->text() == "An export is in progress") {
            // One ends: the other still runs, and the question stays. The
            // ended thread's news was posted before this check is.
            first.reset();
            QTimer::singleShot(0, [&, box] {
                if (QApplication::activeModalWidget() != box) {
                    asked.append("withdrawn with an export still running");
                    return;
                }
                second.reset();
                // The last one's news came first: an open question is stale.
                QTimer::singleShot(0, [&, box] {
                    if (QApplication::activeModalWidget() != box)
                        return;
                    asked.append("still open with no export running");
                    box->reject();
                });
            });
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove('&') == "Cancel")
                button->click();
    });
    answering.start();
    EXPECT_FALSE(QuitGuard(*services).mayQuit());
    answering.stop();
    EXPECT_EQ(asked, QStringList({"An export is in progress", "Do you want to save the changes to \u201cDirty\u201d?"}));
}

// Cancel clicked in the very moment the last export ends: the answer
// stands, and nothing quits.
TEST_F(ShellTest, ACancelStandsWhenTheLastExportEndsAsItIsClicked)
{
    auto worker = std::make_unique<FakeExportWorker>(dir.file("3C.mp4"));
    ProjectSaver::setDialogs(std::make_shared<WidgetSaveDialogs>());
    bool answered = false;
    QTimer answering;
    answering.setInterval(10);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (answered || !box || !box->isVisible())
            return;
        answered = true;
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove('&') == "Cancel")
                button->click();
        worker.reset();
        QCoreApplication::processEvents();
    });
    answering.start();
    EXPECT_FALSE(QuitGuard(*services).mayQuit());
    answering.stop();
    EXPECT_TRUE(answered);
}

// The quit questions as the app shows them, from the open export sheet of
// one tab while another has unsaved changes. The export ends while its
// question is open, which closes the sheet: the question stays and takes
// its answer. The next question selects the other tab, and the strip then
// shows that tab set alone, not the old one under it.
TEST_F(ShellTest, AnExportEndingUnderTheQuitQuestionTakesNothingWithIt)
{
    AppDelegate delegate(*services);
    const Recording dirty = project("First", true);
    const Recording exporting = project("Second", true);
    QMainWindow* window = openActive({dirty, exporting});
    ASSERT_TRUE(window);
    change(model(dirty));
    QPointer<QDialog> sheet = openExportSheet(window, exporting);
    ASSERT_TRUE(sheet) << "Ctrl+E opened no export sheet";
    EditorView* view = editor().root()->editorView(tabOf(exporting));
    const QString partial = dir.file("7B1D.mp4");
    auto worker = std::make_unique<FakeExportWorker>(partial);
    ProjectSaver::setDialogs(std::make_shared<WidgetSaveDialogs>());

    QStringList asked;
    int tabsShown = -1;
    QTimer answering;
    answering.setInterval(10);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        auto click = [box](const QString& text) {
            for (QAbstractButton* button : box->buttons())
                if (button->text().remove('&') == text)
                    button->click();
        };
        if (box->text() == "An export is in progress") {
            if (asked.isEmpty()) {
                asked.append(box->text());
                screenshot(box, "quit-question-export");
                emit view->exportRun().succeeded(dir.file("Second export.mp4")); // the sheet closes
            } else if (!sheet) {
                click("Quit anyway");
            }
            return;
        }
        asked.append(box->text());
        tabsShown = 0;
        for (TabItem* item : editor().root()->strip()->findChildren<TabItem*>())
            tabsShown += item->isVisibleTo(window) ? 1 : 0;
        screenshot(window, "quit-question-strip");
        click("Cancel");
    });
    answering.start();
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    answering.stop();

    EXPECT_EQ(asked, QStringList({"An export is in progress", "Do you want to save the changes to \u201cFirst\u201d?"}));
    EXPECT_FALSE(sheet) << "the ended export closed its sheet";
    EXPECT_EQ(tabsShown, 2) << "the strip showed old and new tabs at once";
    EXPECT_EQ(tabs().selectedID(), tabOf(dirty));
    EXPECT_TRUE(worker->thread->isRunning()) << "a Cancel after Quit anyway stopped the export";
    EXPECT_TRUE(QFileInfo::exists(partial));
    EXPECT_TRUE(window->isVisible()) << "Cancel keeps the app";
}

// During a capture the windows are hidden on purpose: a quit cancelled
// then leaves them hidden (the capture bar and the tray are the way back).
TEST_F(ShellTest, ACancelledQuitDuringARecordingShowsNoWindow)
{
    AppDelegate delegate(*services);
    flow->recording = true;
    ASSERT_FALSE(AppDelegate::anyWindowVisible());
    dialogs->answers = {0}; // Cancel
    EXPECT_FALSE(delegate.requestQuit());
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_FALSE(AppDelegate::anyWindowVisible());
}

TEST_F(ShellTest, LaunchOpensUnsavedRecordingsOrTheLauncher)
{
    unsavedRecording("Ostrel 2026-01-01 10.00.00");
    unsavedRecording("Ostrel 2026-01-01 11.00.00");
    AppDelegate delegate(*services);
    delegate.launch({});
    WAIT_FOR(tabs().tabs().size() == 2);
    EXPECT_TRUE(editor().window()->isVisible());
    EXPECT_TRUE(!services->launcher().window() || !services->launcher().window()->isVisible());
}

TEST_F(ShellTest, LaunchWithNothingShowsTheLauncher)
{
    AppDelegate delegate(*services);
    delegate.launch({});
    WAIT_FOR(services->launcher().window() && services->launcher().window()->isVisible());
    EXPECT_EQ(services->launcher().window()->size().width(), LauncherWindowController::contentWidth);
    screenshot(services->launcher().window(), "launcher");
    // Both buttons are pills: their corners show the window behind them.
    const QImage shot = services->launcher().window()->grab().toImage();
    for (const char* name : {"launcherNewRecording", "launcherOpenProject"}) {
        auto* button = services->launcher().window()->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        const QPoint corner = button->mapTo(services->launcher().window(), QPoint(1, 1));
        const QPoint middle = button->mapTo(services->launcher().window(), QPoint(button->width() / 2, 1));
        EXPECT_NE(shot.pixelColor(corner), shot.pixelColor(middle)) << name << " has square corners";
    }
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
    // With no window buttons in the strip, the first tab begins 16 px from
    // its edge; the plus and close buttons carry the kit's tooltips.
    WAIT_FOR(strip->items()[0]->x() > 0);
    EXPECT_EQ(strip->items()[0]->x(), 16);
    const QWidget* plus = strip->findChild<QWidget*>("newRecordingTab");
    ASSERT_TRUE(plus && TooltipAttachment::of(plus));
    EXPECT_EQ(TooltipAttachment::of(plus)->text(), "New recording");
    EXPECT_EQ(TooltipAttachment::of(plus)->shortcut(), QStringLiteral("Ctrl+N"));
    EXPECT_TRUE(plus->toolTip().isEmpty());
    const QWidget* close = strip->items()[0]->findChild<QWidget*>("tabClose");
    ASSERT_TRUE(close && TooltipAttachment::of(close));
    EXPECT_EQ(TooltipAttachment::of(close)->text(), "Close tab");
    EXPECT_EQ(TooltipAttachment::of(close)->delaySeconds(), 0.5);

    // The card shows under the hovered tab, with the still once decoded.
    TabPreviewController& preview = TabPreviewController::shared();
    TabItem* first = strip->items()[0];
    const QRect anchor(first->mapToGlobal(QPoint(0, 0)), first->size());
    preview.show(a, anchor);
    ASSERT_TRUE(preview.isShown());
    WAIT_FOR(!MovieStill::cached(a.moviePath, 640).isNull());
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
    WAIT_FOR(card->duration().has_value() && !card->thumbnail().isNull());
    EXPECT_NEAR(*card->duration(), 2.0, 0.1);
    screenshot(window, "launcher-recents");
    services->launcher().hide();
    services->launcher().show();
    EXPECT_EQ(window->pos(), placed) << "a launcher of the right size stays where it is";
}

// The launcher's cards read their stills and lengths once, off the main
// thread, even when the launcher hides and shows again before they arrive
// (as on a desktop, where the first cards used to be replaced before their
// stills came and stayed blank); hovering a card plays its movie silently
// in a loop in the card.
TEST_F(ShellTest, LauncherCardsKeepTheirStillsAndPlayOnHover)
{
    RecentDocuments::clear();
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        RecentDocuments::add(project(name, true).id());
    const int decodedBefore = MovieStill::decodeCount();
    LauncherWindowController& launcher = services->launcher();
    launcher.show();
    const QList<RecentClipCard*> first = launcher.view()->cards();
    ASSERT_EQ(first.size(), 3);
    launcher.hide();
    launcher.show();
    EXPECT_EQ(launcher.view()->cards(), first) << "the same projects keep their cards";
    for (RecentClipCard* card : first) {
        WAIT_FOR(!card->thumbnail().isNull() && card->duration().has_value());
        EXPECT_NEAR(*card->duration(), 2.0, 0.1);
    }
    EXPECT_EQ(MovieStill::decodeCount() - decodedBefore, 3) << "each movie is read once";
    screenshot(launcher.window(), "launcher-recent-cards");

    RecentClipCard* card = first[0];
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(card, &enter);
    ASSERT_TRUE(card->hoverPlayer());
    EXPECT_TRUE(card->hoverPlayer()->isMuted());
    WAIT_FOR(!card->playingFrame().isNull());
    // Past the end it starts over.
    double latest = 0;
    WAIT_FOR([&] {
        const double now = card->hoverPlayer()->currentTimeSeconds();
        const bool wrapped = latest > 1.0 && now < latest - 0.5;
        latest = std::max(latest, now);
        return wrapped;
    }());
    screenshot(card, "launcher-card-hover");
    // Leaving pauses and rewinds; the card keeps its player for the next hover.
    player::MediaPlayer* player = card->hoverPlayer();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    ASSERT_EQ(card->hoverPlayer(), player);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_TRUE(card->playingFrame().isNull());
    QApplication::sendEvent(card, &enter);
    EXPECT_EQ(card->hoverPlayer(), player) << "one player per card";
    WAIT_FOR(!card->playingFrame().isNull());
    EXPECT_LT(player->currentTimeSeconds(), 1.0) << "it starts over from the beginning";
    QApplication::sendEvent(card, &leave);
    EXPECT_EQ(player->rate(), 0.0f);
    launcher.hide();
}

// Hovering a card raises its box's brightness by 0.06 over 0.12 s, added to
// each channel: a mid-grey still goes from 128 to 143 (a white veil of the
// same strength would give 135), and back on leaving.
TEST_F(ShellTest, HoveringACardRaisesItsBrightness)
{
    // Read off the card as a display draws it: Qt's offscreen platform
    // grabs the box without the still under it.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X display";
    const QString movie = dir.path() + "/Grey.mov";
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x808080:size=320x180:rate=30:duration=2", "-c:v",
                                 "libx264", "-pix_fmt", "yuv444p", "-qp", "0", movie}));
    RecentClipCard card(Recording{movie, std::nullopt}, [] {});
    card.show();
    WAIT_FOR(!card.thumbnail().isNull());
    const QPoint middle(95, 53);
    auto grey = [&] { return card.grab().toImage().pixelColor(middle).red(); };
    // What the box shows before brightening: the still, or the hover's
    // frame once one is decoded (the player may round the grey otherwise).
    auto picture = [&] {
        const QImage& shown = card.playingFrame().isNull() ? card.thumbnail() : card.playingFrame();
        return shown.pixelColor(shown.rect().center()).red();
    };
    // The box as drawn against the picture it shows, read while that picture
    // stays the same (the hover's player swaps its frames in meanwhile).
    auto drawnAbovePicture = [&](int raise) {
        const int before = picture();
        const int drawn = grey();
        return before == picture() && std::abs(drawn - (before + raise)) <= 1;
    };
    EXPECT_NEAR(picture(), 128, 4);
    EXPECT_TRUE(test::waitUntil([&] { return drawnAbovePicture(0); }));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&card, &enter);
    WAIT_FOR(card.hoverLevel() == 1.0);
    EXPECT_TRUE(test::waitUntil([&] { return drawnAbovePicture(15); })) << "drawn " << grey() << " over " << picture();
    screenshot(&card, "launcher-card-brightened");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
    WAIT_FOR(card.hoverLevel() == 0.0);
    EXPECT_TRUE(test::waitUntil([&] { return drawnAbovePicture(0); })) << "drawn " << grey() << " over " << picture();
}

// A still is the picture on screen at 0.1 s however far apart the pictures
// are: movies whose second picture comes only at 0.117 s (a screen that
// changes little) get their stills on the start page and on the tab's hover
// card, not the empty placeholder.
TEST_F(ShellTest, StillsOfMoviesWithUnevenPictureTimes)
{
    RecentDocuments::clear();
    std::vector<Recording> projects;
    for (const char* name : {"Quiet desk", "Slow scroll", "Idle terminal"}) {
        projects.push_back(unevenProject(name));
        RecentDocuments::add(projects.back().id());
    }
    LauncherWindowController& launcher = services->launcher();
    launcher.show();
    const QList<RecentClipCard*> cards = launcher.view()->cards();
    ASSERT_EQ(cards.size(), 3);
    for (RecentClipCard* card : cards) {
        // The length and the still arrive together.
        WAIT_FOR(card->duration().has_value());
        const QImage still = card->thumbnail();
        ASSERT_FALSE(still.isNull()) << card->recording().id().toStdString();
        // The test pattern's first picture, not a dark placeholder.
        EXPECT_GT(qGray(still.pixel(still.width() / 4, still.height() / 4)), 40)
            << card->recording().id().toStdString();
    }
    QCoreApplication::processEvents();
    screenshot(launcher.window(), "launcher-three-stills");

    editor().open(projects[0]);
    TabItem* tab = editor().root()->strip()->items().value(0);
    ASSERT_TRUE(tab);
    TabPreviewController& preview = TabPreviewController::shared();
    preview.show(projects[0], QRect(tab->mapToGlobal(QPoint(0, 0)), tab->size()));
    ASSERT_TRUE(preview.isShown());
    WAIT_FOR(!MovieStill::cached(projects[0].moviePath, 640).isNull());
    QCoreApplication::processEvents();
    screenshot(preview.panel(), "tab-preview-uneven");
    preview.hide();
}

// The sidebar's rows carry their category's symbol in a small square that
// takes the accent when selected; General's six settings are toggle rows
// with a switch at the trailing edge, flipped with the mouse and stored at
// once, with a rule between the two groups.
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
    SettingsView* view = SettingsWindow::view();
    EXPECT_EQ(view->category(), SettingsView::Category::General);

    // Each sidebar row: a 20-point square with the symbol, 8 points in from
    // the row's left and centred on it; the selected row's square is accent.
    const QImage shot = view->grab().toImage();
    const QColor accent = Theme::accent();
    const auto accentAt = [&](QPoint at) {
        const QColor seen = shot.pixelColor(at * shot.devicePixelRatio());
        return std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green())
                   + std::abs(seen.blue() - accent.blue())
            < 24;
    };
    for (const char* name : {"categoryGeneral", "categoryPermissions"}) {
        QWidget* row = view->findChild<QWidget*>(name);
        ASSERT_TRUE(row) << name;
        const QPoint corner = row->mapTo(view, QPoint(8 + 2, row->height() / 2)); // left of the symbol
        EXPECT_EQ(accentAt(corner), QByteArray(name) == "categoryGeneral") << name;
    }

    const QList<FToggleRow*> rows = view->findChildren<FToggleRow*>();
    ASSERT_EQ(rows.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i]->objectName(), SettingsView::generalToggles[i].key);
        EXPECT_TRUE(rows[i]->isVisibleTo(window));
        const QRect knob = rows[i]->toggleSwitch()->geometry();
        EXPECT_GE(knob.right(), rows[i]->width() - 2) << "the switch sits at the trailing edge";
    }
    EXPECT_GT(rows[4]->y() - rows[3]->y(), rows[3]->y() - rows[2]->y()) << "the rule parts the two groups";

    FToggleRow* autoZoom = view->findChild<FToggleRow*>("autoZoomDefault");
    ASSERT_TRUE(autoZoom);
    EXPECT_TRUE(autoZoom->isOn());
    QTest::mouseClick(autoZoom->toggleSwitch(), Qt::LeftButton);
    EXPECT_FALSE(AppSettings::boolValue("autoZoomDefault"));
    screenshot(window, "settings-general");
    window->close();
    SettingsWindow::show(SettingsView::Category::General);
    EXPECT_FALSE(SettingsWindow::view()->findChild<FToggleRow*>("autoZoomDefault")->isOn());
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
    WAIT_FOR(list->actionButton(PermissionsModel::Kind::Camera)
                && list->actionButton(PermissionsModel::Kind::Camera)->text() == "Open Settings");
    EXPECT_EQ(list->actionButton(PermissionsModel::Kind::Screen)->text(), "Grant");
    EXPECT_FALSE(list->actionButton(PermissionsModel::Kind::Microphone));
    screenshot(window, "permissions");

    probes->screen = true; // fixed outside; "Grant" probes again
    list->actionButton(PermissionsModel::Kind::Screen)->click();
    WAIT_FOR(!list->actionButton(PermissionsModel::Kind::Screen));

    PermissionsWindow::continueNow();
    PermissionsWindow::continueNow();
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(window->isVisible());
    AppSettings::remove(PermissionsWindow::primedKey);
}

// The window probes when it shows and when a device comes or goes, never
// on the main thread and not on a timer.
TEST_F(ShellTest, PermissionsAreProbedOffTheMainThreadOnShowAndOnChange)
{
    AppDelegate delegate(*services);
    probes->devices = dir.file("dev");
    ASSERT_TRUE(QDir().mkpath(probes->devices));
    probes->cameraDevice = PermissionProbes::Device::Missing;
    SettingsWindow::show(SettingsView::Category::Permissions);
    auto* list = SettingsWindow::window()->findChild<PermissionsList*>();
    ASSERT_TRUE(list);
    WAIT_FOR(probes->probes >= 1);
    WAIT_FOR(list->actionButton(PermissionsModel::Kind::Camera)
                && list->actionButton(PermissionsModel::Kind::Camera)->text() == "Grant");
    const int shown = probes->probes;

    probes->cameraDevice = PermissionProbes::Device::Opens;
    dir.write("dev/video0", "");
    WAIT_FOR(!list->actionButton(PermissionsModel::Kind::Camera));
    EXPECT_GT(probes->probes, shown);
    EXPECT_FALSE(probes->probedOnMainThread);
    SettingsWindow::window()->close();
}

// "Grant" with no camera says why; "Open Settings" runs the desktop's own
// settings program by name where one is known, else says what to fix.
TEST_F(ShellTest, PermissionButtonsSayWhyOrOpenTheDesktopsSettings)
{
    AppDelegate delegate(*services);
    probes->cameraDevice = PermissionProbes::Device::Missing;
    SettingsWindow::show(SettingsView::Category::Permissions);
    auto* list = SettingsWindow::window()->findChild<PermissionsList*>();
    ASSERT_TRUE(list);
    WAIT_FOR(list->actionButton(PermissionsModel::Kind::Camera)
                && list->actionButton(PermissionsModel::Kind::Camera)->text() == "Grant");
    {
        MessageBoxAnswer ok("OK");
        list->actionButton(PermissionsModel::Kind::Camera)->click();
        WAIT_FOR(ok.asked == QString("No camera was found"));
    }

    // A stand-in for GNOME's settings writes down how it was started.
    const QString bin = dir.file("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString called = dir.file("called");
    const QString program = dir.write("bin/gnome-control-center", QString("#!/bin/sh\necho \"$@\" > '%1'\n").arg(called).toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("PATH", bin.toUtf8() + ":" + path);
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    probes->cameraDevice = PermissionProbes::Device::Refused;
    list->actionButton(PermissionsModel::Kind::Camera)->click(); // "Grant" probes again
    WAIT_FOR(list->actionButton(PermissionsModel::Kind::Camera)
                && list->actionButton(PermissionsModel::Kind::Camera)->text() == "Open Settings");
    list->actionButton(PermissionsModel::Kind::Camera)->click();
    WAIT_FOR(test::readAll(called).trimmed() == QByteArray("camera"));

    qputenv("XDG_CURRENT_DESKTOP", "XFCE");
    {
        MessageBoxAnswer ok("OK");
        list->actionButton(PermissionsModel::Kind::Camera)->click();
        WAIT_FOR(ok.asked.contains("video"));
    }
    qputenv("PATH", path);
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    SettingsWindow::window()->close();
}

// "Open latest project" without one says why instead of doing nothing.
TEST_F(ShellTest, OpenLatestProjectWithoutOneSaysWhy)
{
    AppDelegate delegate(*services);
    delegate.menus().action("openLatest")->trigger();
    ASSERT_EQ(dialogs->told.size(), 1);
    EXPECT_EQ(dialogs->told[0], "There is no recent project to open");
    EXPECT_TRUE(tabs().tabs().isEmpty());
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

// The open panel treats a project package as one file: double-clicking it
// opens it rather than showing its insides, and Open with it selected opens
// it too.
TEST_F(ShellTest, TheOpenPanelOpensAPackageLikeAFile)
{
    const Recording saved = project("Demo", true);
    const QString package = QFileInfo(*saved.projectPath).canonicalFilePath();
    for (bool doubleClick : {true, false}) {
        SCOPED_TRACE(doubleClick ? "double-click" : "Open");
        PackageOpenPanel panel(nullptr, QFileInfo(package).absolutePath());
        panel.show();
        auto* list = panel.findChild<QListView*>("listView");
        ASSERT_TRUE(list);
        QModelIndex item;
        WAIT_FOR([&] {
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
                if (index.data().toString() == "Demo.ostrel")
                    item = index;
            }
            return item.isValid();
        }());
        list->scrollTo(item);
        const QPoint at = list->visualRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (doubleClick)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        else
            panel.accept();
        EXPECT_EQ(panel.result(), QDialog::Accepted);
        EXPECT_EQ(QFileInfo(panel.chosenPath()).canonicalFilePath(), package);
        EXPECT_FALSE(panel.isVisible());
    }
}

// A package is one project however its path is spelt: opened through a
// link to it or to its folder, it selects the tab it already has, so two
// editors never save over each other.
TEST_F(ShellTest, APackageReachedThroughALinkIsTheTabAlreadyOpen)
{
    AppDelegate delegate(*services);
    const Recording linked = project("Linked", true);
    const Recording other = project("Other", true);
    ASSERT_TRUE(QFile::link(*linked.projectPath, dir.file("Alias.ostrel")));
    ASSERT_TRUE(QFile::link(dir.path(), dir.file("Through")));
    delegate.openFiles({linked.id(), other.id()});
    ASSERT_TRUE(loaded(linked) && loaded(other));
    ASSERT_EQ(tabs().selectedID(), tabOf(other));

    for (const QString& path : {dir.file("Alias.ostrel"), dir.file("Through/Linked.ostrel")}) {
        SCOPED_TRACE(path.toStdString());
        delegate.openFiles({path});
        EXPECT_EQ(tabs().tabs().size(), 2);
        EXPECT_EQ(tabs().selectedID(), tabOf(linked));
        EXPECT_EQ(model(ProjectPackage::recording(path)), model(linked));
        tabs().select(tabOf(other));
    }
    EXPECT_EQ(services->editorRegistry().entries().size(), 2);

    // Save As from the other tab onto the link is refused like the package.
    dialogs->paths = {dir.file("Alias.ostrel")};
    emit AppNotifications::instance().ostrelSaveProjectAs();
    ASSERT_EQ(dialogs->told.size(), 1);
    EXPECT_EQ(dialogs->told[0], QString::fromUtf8("\u201CAlias.ostrel\u201D is open in another tab"));
}

// Quitting with many unsaved tabs asks about them from left to right, each
// with its tab shown.
TEST_F(ShellTest, QuitAsksAboutTheTabsInTheirOrder)
{
    struct WatchedDialogs : test::ScriptedSaveDialogs {
        std::function<void()> beforeAsking;
        int ask(const Question& question) override
        {
            beforeAsking();
            return ScriptedSaveDialogs::ask(question);
        }
    };
    auto watched = std::make_shared<WatchedDialogs>();
    QList<QUuid> shown;
    watched->beforeAsking = [&] { shown.append(tabs().selectedID().value_or(QUuid())); };
    ProjectSaver::setDialogs(watched);

    QList<QUuid> order;
    for (int i = 1; i <= 10; ++i) {
        const Recording recording = unsavedRecording(QStringLiteral("Clip %1").arg(i));
        editor().open(recording);
        order.append(tabOf(recording));
    }
    // "Delete Recording" for nine, Cancel at the last: nothing is lost.
    watched->answers = {2, 2, 2, 2, 2, 2, 2, 2, 2, 1};
    EXPECT_FALSE(QuitGuard(*services).mayQuit());
    ProjectSaver::setDialogs(dialogs);
    ASSERT_EQ(watched->asked.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(watched->asked[i].message.contains(QStringLiteral("\u201CClip %1\u201D").arg(i + 1)))
            << watched->asked[i].message.toStdString();
    EXPECT_EQ(shown, order);
    EXPECT_EQ(tabs().tabs().size(), 10);
}

// A click on a tab hides its card, and the tabs rebuilt under the pointer
// do not bring it back: it shows again only once the pointer has left the
// tab and entered it anew.
TEST_F(ShellTest, AClickedTabKeepsItsCardHiddenUntilThePointerComesBack)
{
    const Recording a = project("First", true);
    const Recording b = project("Second", true);
    QMainWindow* window = openActive({a, b});
    ASSERT_TRUE(window);
    TabStrip* strip = editor().root()->strip();
    TabPreviewController& preview = TabPreviewController::shared();
    const QPoint onFirst = strip->items()[0]->mapTo(window, strip->items()[0]->rect().center());
    const QPoint below = strip->mapTo(window, QPoint(strip->width() / 2, strip->height() + 200));

    QTest::mouseMove(window, below);
    QTest::mouseMove(window, onFirst);
    WAIT_FOR(preview.isShown() && preview.currentID() == a.id());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onFirst);
    ASSERT_EQ(tabs().selectedID(), tabOf(a));
    // The new tab under the pointer has been entered; its card stays away,
    // also as the pointer moves on the tab.
    WAIT_FOR(!strip->items().isEmpty() && strip->items()[0]->isHovering());
    QTest::mouseMove(window, onFirst + QPoint(3, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(preview.isShown());

    QTest::mouseMove(window, below);
    QTest::mouseMove(window, onFirst);
    WAIT_FOR(preview.isShown() && preview.currentID() == a.id());
    preview.hide();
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

    QDialog* sheet = openExportSheet(window, b);
    ASSERT_TRUE(sheet) << "Ctrl+E opened no export sheet";
    EditorView* view = editor().root()->editorView(tabOf(b));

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

// Saving under the name of an existing project asks first (Cancel keeps
// both), refuses outright when that project is open in another tab, and
// replaces it only when the user says so.
TEST_F(ShellTest, SavingOverAnExistingProjectAsksAndNeverReplacesAnOpenOne)
{
    const Recording existing = project("Demo");
    const Recording busy = project("Busy");
    editor().open(busy);
    const Recording fresh = unsavedRecording("Clip 1", true);
    editor().open(fresh);
    ASSERT_TRUE(loaded(fresh));

    auto widgets = std::make_shared<PanelScriptedDialogs>();
    widgets->path = dir.file("Demo");
    ProjectSaver::setDialogs(widgets);
    {
        MessageBoxAnswer cancel("Cancel", "overwrite-question");
        emit AppNotifications::instance().ostrelSaveProject();
        EXPECT_EQ(cancel.asked, QString::fromUtf8("A project named \u201CDemo.ostrel\u201D already exists. Do you want "
                                                  "to replace it?"));
    }
    EXPECT_EQ(tabs().selectedTab()->recording, fresh) << "Cancel keeps the recording unsaved";
    EXPECT_TRUE(QFileInfo::exists(fresh.moviePath));
    EXPECT_EQ(QFileInfo(existing.moviePath).size(), 5) << "the existing project keeps its video";

    ProjectSaver::setDialogs(dialogs);
    dialogs->paths = {dir.file("Busy.ostrel")};
    dialogs->answers = {1};
    emit AppNotifications::instance().ostrelSaveProject();
    EXPECT_TRUE(dialogs->asked.isEmpty()) << "no offer to replace a package that a tab shows";
    ASSERT_EQ(dialogs->told.size(), 1);
    EXPECT_EQ(dialogs->told[0], QString::fromUtf8("\u201CBusy.ostrel\u201D is open in another tab"));
    EXPECT_EQ(QFileInfo(busy.moviePath).size(), 5);
    EXPECT_TRUE(model(busy)) << "the other tab keeps its editor";

    dialogs->paths = {dir.file("Demo")};
    dialogs->answers = {1}; // Replace
    emit AppNotifications::instance().ostrelSaveProject();
    EXPECT_EQ(tabs().selectedTab()->recording, existing);
    EXPECT_GT(QFileInfo(existing.moviePath).size(), 5) << "replaced by the recording";
}

// Once the last tab has closed, what its players and exports freed goes
// back to the system, not only to the C library's arenas (bench/shell
// measures how much); while a tab is open nothing is given back.
TEST_F(ShellTest, ClosingTheLastTabGivesItsMemoryBack)
{
    const Recording first = project("Kept open", true);
    const Recording second = project("Closed last", true);
    ASSERT_TRUE(openActive({first, second}));
    QSignalSpy released(&editor(), &EditorWindowController::freedMemoryReleased);
    ASSERT_TRUE(editor().requestClose(tabOf(first)));
    test::runEventsFor(EditorWindowController::releaseDelayMs + 500);
    EXPECT_EQ(released.count(), 0) << "a tab is still open";
    ASSERT_TRUE(editor().requestClose(tabOf(second)));
    WAIT_FOR(released.count() == 1);
    EXPECT_TRUE(services->launcher().window()->isVisible());
}

// The save panel opens where projects are kept (the videos folder, then
// the folder last chosen), never in the program's working directory; a
// typed name of an existing project is taken as that project, not opened as
// a folder, and the replace question follows.
TEST_F(ShellTest, SavePanelStartsWhereProjectsAreKeptAndTakesAPackageAsAFile)
{
    using test::PanelDriver;
    AppSettings::remove("projectDirectory");
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    ASSERT_TRUE(QDir().mkpath(videos));
    // A documents folder beside it is not where recordings go.
    ASSERT_TRUE(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    const Recording existing = project("Demo");
    const Recording fresh = unsavedRecording("Clip 3", true);
    editor().open(fresh);
    ASSERT_TRUE(loaded(fresh));
    ProjectSaver::setDialogs(std::make_shared<WidgetSaveDialogs>());

    QString startedIn;
    QString enteredInstead;
    {
        PanelDriver driver([&](QFileDialog* panel) {
            startedIn = panel->directory().absolutePath();
            screenshot(panel, "save-panel");
            auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
            auto* list = panel->findChild<QListView*>("listView");
            if (!name || !list) {
                ADD_FAILURE() << "no name field";
                panel->reject();
                return;
            }
            // In the projects' folder, the user types the project's name.
            const auto typeAndReturn = [&](const QString& text) {
                name->selectAll();
                QTest::keyClicks(name, text);
                QTest::keyClick(name, Qt::Key_Return);
            };
            panel->setDirectory(dir.path()); // the user walks to the projects' folder
            test::waitUntil([&] { return list->model()->rowCount(list->rootIndex()) >= 1; });
            typeAndReturn("Demo.ostrel");
            if (panel->isVisible() && panel->directory() == QDir(dir.path()))
                QTest::keyClick(name, Qt::Key_Return); // the first one may have taken the completion
            if (panel->isVisible()) {
                enteredInstead = panel->directory().absolutePath();
                panel->reject();
            }
        });
        MessageBoxAnswer cancel("Cancel");
        emit AppNotifications::instance().ostrelSaveProject();
        EXPECT_EQ(startedIn.toStdString(), QDir(videos).absolutePath().toStdString());
        EXPECT_TRUE(enteredInstead.isEmpty()) << "opened the package as a folder: " << enteredInstead.toStdString();
        EXPECT_EQ(cancel.asked, QString::fromUtf8("A project named \u201CDemo.ostrel\u201D already exists. Do you want "
                                                  "to replace it?"));
    }
    EXPECT_EQ(tabs().selectedTab()->recording, fresh) << "Cancel keeps the recording unsaved";
    EXPECT_EQ(QFileInfo(existing.moviePath).size(), 5) << "the existing project keeps its video";

    // The next panel starts in the folder chosen last.
    {
        PanelDriver driver([&](QFileDialog* panel) {
            startedIn = panel->directory().absolutePath();
            panel->reject();
        });
        emit AppNotifications::instance().ostrelSaveProject();
        EXPECT_EQ(startedIn, QDir(dir.path()).absolutePath());
    }
    ProjectSaver::setDialogs(dialogs);
    AppSettings::remove("projectDirectory");
}

// The first save moves the recording into the package and deletes the
// unsaved files: the tab's camera and audio tracks follow, so an export or
// an audio profile never reaches for the removed files.
TEST_F(ShellTest, AfterTheFirstSaveEveryTrackPointsIntoThePackage)
{
    const Recording fresh = unsavedRecording("Clip 2", true);
    const QString folder = QFileInfo(fresh.moviePath).absolutePath();
    ASSERT_TRUE(test::makeMovie(folder + "/Clip 2 camera.mov"));
    ASSERT_TRUE(test::makeBeepAudio(folder + "/Clip 2 audio.m4a", 2.0, {0.5}));
    ASSERT_TRUE(test::makeBeepAudio(folder + "/Clip 2 system.m4a", 2.0, {1.0}));
    RecordingMetadata metadata;
    metadata.cameraFile = "Clip 2 camera.mov";
    metadata.audioFile = "Clip 2 audio.m4a";
    metadata.systemAudioFile = "Clip 2 system.m4a";
    ASSERT_TRUE(metadata.write(fresh.metadataPath()));
    editor().open(fresh);
    ASSERT_TRUE(loaded(fresh));
    ASSERT_EQ(model(fresh)->audioTracks().size(), 2u);

    dialogs->paths = {dir.file("Saved")};
    emit AppNotifications::instance().ostrelSaveProject();
    const Recording saved = ProjectPackage::recording(dir.file("Saved.ostrel"));
    EditorModel* editorModel = model(saved);
    ASSERT_TRUE(editorModel);
    EXPECT_FALSE(QFileInfo::exists(folder + "/Clip 2 audio.m4a")) << "the unsaved files are gone";
    const QString inside = saved.id() + "/";
    EXPECT_TRUE(editorModel->cameraPath.startsWith(inside)) << editorModel->cameraPath.toStdString();
    EXPECT_TRUE(QFileInfo::exists(editorModel->cameraPath));
    for (const AudioTrack& track : editorModel->audioTracks()) {
        EXPECT_TRUE(track.path.startsWith(inside)) << track.path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(track.path));
    }
    EXPECT_FALSE(EditorModelProject::hasUnsavedWork(*editorModel)) << "moving the files is no edit";
}

// During a capture the editor and launcher are hidden on purpose: closing
// Settings or About then is no way out (it used to quit on a desktop without
// a tray, asking nothing when no editor was open).
TEST_F(ShellTest, ClosingAWindowDuringACaptureNeverQuits)
{
    // Made afresh, so that this test's delegate watches them close.
    delete SettingsWindow::window();
    delete AboutWindow::window();
    AppDelegate delegate(*services);
    ASSERT_FALSE(delegate.tray()) << "the offscreen desktop has no tray";
    editor().open(unsavedRecording("Fresh"));
    editor().window()->hide();
    flow->active = true;
    SettingsWindow::show(SettingsView::Category::General);
    SettingsWindow::window()->close();
    AboutWindow::show();
    AboutWindow::window()->close();
    EXPECT_TRUE(dialogs->asked.isEmpty()) << "no quit was started";

    // Without a capture the last window closed is the way out, through the guard.
    flow->active = false;
    SettingsWindow::show(SettingsView::Category::General);
    SettingsWindow::window()->close();
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked[0].buttons.last(), "Delete Recording");
}

// A file that is not a project, an empty folder named like one and a file
// named like one are refused at once with the reason, and none of them
// joins the recent projects.
TEST_F(ShellTest, OpeningWhatIsNotAProjectSaysWhyAndStaysOffTheRecents)
{
    AppDelegate delegate(*services);
    const QString hosts = dir.write("hosts", "127.0.0.1 localhost");
    const QString empty = dir.file("Empty.ostrel");
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString garbage = dir.write("Garbage.ostrel", "not a project");
    delegate.openFiles({hosts, empty, garbage});
    ASSERT_EQ(dialogs->told.size(), 3);
    EXPECT_EQ(dialogs->told[0], QString::fromUtf8("\u201Chosts\u201D could not be opened"));
    EXPECT_EQ(dialogs->told[1], QString::fromUtf8("\u201CEmpty.ostrel\u201D could not be opened"));
    EXPECT_EQ(dialogs->told[2], QString::fromUtf8("\u201CGarbage.ostrel\u201D could not be opened"));
    EXPECT_TRUE(tabs().tabs().isEmpty());

    chosenProject = empty;
    services->openProjectPanel();
    EXPECT_EQ(dialogs->told.size(), 4);
    EXPECT_TRUE(tabs().tabs().isEmpty());
    EXPECT_TRUE(RecentDocuments::paths().isEmpty());

    const Recording real = project("Real");
    chosenProject = real.id();
    services->openProjectPanel();
    EXPECT_EQ(tabs().tabs().size(), 1);
    EXPECT_EQ(RecentDocuments::paths(), QStringList{real.id()});
}

// A project whose movie was cut short opens with a warning that says so.
TEST_F(ShellTest, AProjectWhoseMovieIsShorterThanItsClipsWarns)
{
    const Recording cut = project("Cut", true);
    ProjectState state;
    Clip clip;
    clip.end = 5.0;
    state.clips = std::vector<Clip>{clip};
    ProjectPackage::save(state, cut.id());
    editor().open(cut);
    ASSERT_TRUE(loaded(cut));
    WAIT_FOR(dialogs->told.size() == 1);
    EXPECT_EQ(dialogs->told[0], QString::fromUtf8("The video of \u201CCut\u201D is shorter than its edits"));

    // A project within its movie opens without a word.
    const Recording whole = project("Whole", true);
    editor().open(whole);
    ASSERT_TRUE(loaded(whole));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->told.size(), 1);
}

// A recording killed before its first picture reached the disk has nothing
// to edit. At launch, where the unsaved folder's recordings open, it is
// told about with a choice, and once kept it is not told about again;
// chosen again, it is turned away with a message that names no time. No tab
// opens on it and its files stay where they are.
TEST_F(ShellTest, ARecordingWithoutAPictureSaysSoAndOpensNoTab)
{
    const Recording whole{dir.file("Whole.mov"), std::nullopt};
    ASSERT_TRUE(test::makeMovie(whole.moviePath));
    const Recording killed{RecordingStore::unsavedDirectory() + "/Killed.mov", std::nullopt};
    test::killedBeforeItsFirstFragment(whole.moviePath, killed.moviePath);

    dialogs->answers = {1}; // Keep
    for (int launch = 0; launch < 2; ++launch) {
        AppDelegate delegate(*services);
        delegate.launch({});
        WAIT_FOR(services->launcher().window() && services->launcher().window()->isVisible());
        services->launcher().window()->hide();
    }
    ASSERT_EQ(dialogs->asked.size(), 1) << "a kept recording is told about once";
    EXPECT_EQ(dialogs->asked[0].message, QString::fromUtf8("The video of \u201CKilled\u201D could not be opened"));
    EXPECT_TRUE(dialogs->asked[0].informative.startsWith(
        "The movie holds no pictures: the recording was cut short before a picture was saved."));
    EXPECT_EQ(dialogs->asked[0].buttons, QStringList({"Move to Trash", "Keep"}));
    EXPECT_TRUE(dialogs->told.isEmpty());
    EXPECT_TRUE(tabs().tabs().isEmpty());

    EXPECT_FALSE(editor().open(killed));
    EXPECT_EQ(dialogs->told.size(), 1);
    EXPECT_EQ(dialogs->toldInformative[0],
              "The movie holds no pictures: the recording was cut short before a picture was saved.");
    EXPECT_TRUE(tabs().tabs().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(killed.moviePath));

    // A whole movie opens without a word.
    EXPECT_TRUE(editor().open(whole));
    ASSERT_TRUE(loaded(whole));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->told.size(), 1);
}

// A recording that stopped before its first picture reached the disk is
// handed over and turned away with a word; then the windows the capture
// put away come back: the editor with its tabs, else the launcher.
TEST_F(ShellTest, ARefusedRecordingBringsBackTheWindowsTheCaptureHid)
{
    const Recording whole{dir.file("Whole.mov"), std::nullopt};
    ASSERT_TRUE(test::makeMovie(whole.moviePath));
    const Recording killed{RecordingStore::unsavedDirectory() + "/Killed.mov", std::nullopt};
    test::killedBeforeItsFirstFragment(whole.moviePath, killed.moviePath);
    for (const bool withTab : {false, true}) {
        if (withTab) {
            ASSERT_TRUE(editor().open(unsavedRecording("Fresh")));
        }
        CaptureFlow& capture = services->flow();
        capture.hideEditor();
        ASSERT_FALSE(AppDelegate::anyWindowVisible());
        const qsizetype told = dialogs->told.size();
        capture.openEditor(killed);
        EXPECT_EQ(dialogs->told.size(), told + 1) << "the refused recording is not told about";
        QWidget* back = withTab ? static_cast<QWidget*>(editor().window()) : services->launcher().window();
        ASSERT_TRUE(back) << withTab;
        EXPECT_TRUE(back->isVisible()) << (withTab ? "the editor" : "the launcher") << " stays hidden";
    }
}

// A project whose movie holds only sound has no picture to edit: opened as
// the desktop hands it over, it is turned away with a message that says so,
// before any tab exists, and stays out of Recent projects; its package stays.
TEST_F(ShellTest, AMovieOfSoundOnlyIsTurnedAwayBeforeATabOpens)
{
    const QString movie = dir.file("Sound source.mov");
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "aac", "-f", "mov",
                                 movie}));
    const QString package = dir.file("Sound.ostrel");
    ProjectPackage::create(package, movie, std::nullopt, ProjectState{});

    AppDelegate delegate(*services);
    delegate.launch({package});
    WAIT_FOR(dialogs->told.size() == 1);
    EXPECT_EQ(dialogs->told[0], QString::fromUtf8("The video of \u201CSound\u201D could not be opened"));
    EXPECT_EQ(dialogs->toldInformative[0], "The file holds only sound: it has no video track to edit.");
    EXPECT_TRUE(tabs().tabs().isEmpty());
    EXPECT_FALSE(RecentDocuments::paths().contains(package));
    EXPECT_TRUE(QFileInfo::exists(package + "/" + ProjectPackage::videoMember));
}

// "Hide Ostrel in the tray while recording": the icon leaves before the
// recording starts and comes back after it, also when the start fails.
TEST_F(ShellTest, TheTrayIconStepsOutWhileRecordingWhenAsked)
{
    AppDelegate delegate(*services);
    AppTray tray(*services, delegate);
    ASSERT_TRUE(tray.icon()->isVisible());
    flow->capturingChanged(true);
    EXPECT_TRUE(tray.icon()->isVisible()) << "the setting is off by default";
    flow->capturingChanged(false);

    AppSettings::setValue("hideSelfWhileRecording", true);
    flow->capturingChanged(true);
    EXPECT_FALSE(tray.icon()->isVisible());
    flow->capturingChanged(false); // ended, or failed to start
    EXPECT_TRUE(tray.icon()->isVisible());
    AppSettings::remove("hideSelfWhileRecording");
}

// The tray offers "Open latest project" only while there is one to open.
TEST_F(ShellTest, TheTrayOffersTheLatestProjectOnlyWhenThereIsOne)
{
    RecentDocuments::clear();
    AppDelegate delegate(*services);
    AppTray tray(*services, delegate);
    QAction* latest = nullptr;
    for (QAction* action : tray.menu()->actions())
        if (action->text() == "Open latest project")
            latest = action;
    ASSERT_TRUE(latest);
    emit tray.menu()->aboutToShow();
    EXPECT_FALSE(latest->isEnabled());
    RecentDocuments::add(project("Latest", true).id());
    emit tray.menu()->aboutToShow();
    EXPECT_TRUE(latest->isEnabled());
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
    WAIT_FOR(received.size() == 1);
    const QStringList paths = received[0][0].toStringList();
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], dir.file("A.ostrel"));
    EXPECT_TRUE(QFileInfo(paths[1]).isAbsolute()) << "the sender resolves relative paths";
    ASSERT_TRUE(later.handOver({}));
    WAIT_FOR(received.size() == 2);
    EXPECT_TRUE(received[1][0].toStringList().isEmpty()) << "no files: a reopen";
}

} // namespace
