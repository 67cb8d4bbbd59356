// Editor tabs as the application opens them, on the test display: the file
// handed to the app as the desktop hands it, the window's menus and its
// keys pressed through the X server (XTest), the window at the sizes it
// allows. What a tab opens with is where its history starts; its rows of
// controls stay apart and readable at the smallest window.

#include "AppFixture.h"

#include "app/AppDelegate.h"
#include "app/EditorTabsModel.h"
#include "app/EditorTabsRoot.h"
#include "app/EditorWindowController.h"
#include "canvas/CanvasState.h"
#include "xdisplay/ClickUntil.h"
#include "app/TabItem.h"
#include "app/TabStrip.h"
#include "canvas/EditorView.h"
#include "canvas/PlaybackTransport.h"
#include "chrome/EditorToolbar.h"
#include "chrome/ExportPanel.h"
#include "chrome/ToolbarButton.h"
#include "canvas/EditorModelProject.h"
#include "common/BuildFolder.h"
#include "common/EventLoopWait.h"
#include "common/SmallFilesystem.h"
#include "editor/EditorModel.h"
#include "export/MediaFixtures.h"
#include "storage/ProjectPackage.h"
#include "storage/RecordingStore.h"
#include "model/RecordingMetadata.h"
#include "settingspanel/SettingsPanel.h"
#include "timeline/TimelineCanvas.h"
#include "timeline/TimelineController.h"
#include "timeline/TimelinePainter.h"
#include "timeline/TimelineToolbar.h"
#include "timeline/TimelineView.h"
#include "uikit/FButton.h"
#include "xdisplay/XTestClient.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

class OpenedTabTest : public ::testing::Test, public AppFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "keys through the X server need the test display";
        ASSERT_TRUE(driver.ok());
        delegate = std::make_unique<AppDelegate>(*services);
        delegate->launch({});
    }

    void TearDown() override { delegate.reset(); }

    EditorWindowController& editor() { return services->editorWindow(); }

    // A project of a `seconds` long movie whose stored state holds one clip
    // (`inset` shorter at both ends), a zoom segment and a padding of its
    // own, as a user saved it.
    Recording storedProject(const QString& name, double seconds, double inset = 0.1)
    {
        const QString movie = dir.file(name + " source.mov");
        EXPECT_TRUE(runFfmpeg({"-f", "lavfi", "-i",
                               QStringLiteral("testsrc2=size=320x180:rate=30:duration=%1").arg(seconds), "-c:v",
                               "libx264", "-pix_fmt", "yuv420p", "-f", "mov", movie}));
        EditorModel made;
        Clip clip;
        clip.start = inset;
        clip.end = seconds - inset;
        made.setClips({clip});
        ZoomSegment zoom;
        zoom.start = 0.3;
        zoom.end = seconds - 0.3;
        zoom.level = 2.0;
        zoom.mode = ZoomMode::Manual;
        made.setZoomSegments({zoom});
        made.setPaddingFraction(0.2);
        const QString package = dir.file(name + ".ostrel");
        ProjectPackage::create(package, movie, std::nullopt, made.captureProject());
        return ProjectPackage::recording(package);
    }

    // Opens the file as the desktop hands it over and waits for its loaded
    // tab, with the keyboard in the editor window; null when that fails.
    EditorView* openFocused(const Recording& recording)
    {
        delegate->openFiles({*recording.projectPath});
        EditorView* view = nullptr;
        const bool loaded = waitUntil([&] {
            for (const EditorTabsModel::Tab& tab : editor().tabsModel().tabs())
                if (tab.recording && tab.recording->id() == recording.id() && editor().root())
                    view = editor().root()->editorView(tab.id);
            return view && view->isLoaded();
        });
        if (!loaded)
            return nullptr;
        QMainWindow* window = editor().window();
        if (!QTest::qWaitForWindowExposed(window, test::hangLimitMs()))
            return nullptr;
        driver.focus(xcb_window_t(window->winId()));
        return waitUntil([&] { return QApplication::activeWindow() == window; }) ? view : nullptr;
    }

    void pressWithControl(uint8_t key)
    {
        driver.keyDown(xkey::ControlLeft);
        driver.tap(key);
        driver.keyUp(xkey::ControlLeft);
        driver.sync();
    }

    QAction* editMenuUndo()
    {
        for (QAction* action : editor().window()->menuBar()->findChildren<QAction*>())
            if (action->shortcut() == QKeySequence(QKeySequence::Undo))
                return action;
        return nullptr;
    }

    // The window at its smallest, as the window system gives it.
    void resizeWindow(QSize size)
    {
        QMainWindow* window = editor().window();
        window->resize(size);
        ASSERT_TRUE(waitUntil([&] { return window->size() == size; }));
        QCoreApplication::processEvents();
    }

    XTestClient driver;
    std::unique_ptr<AppDelegate> delegate;
};

// The screen's picture of a widget of the editor window.
void screenshotOf(QWidget* widget, const QString& name)
{
    const QString folder = ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER));
    QDir().mkpath(folder);
    widget->repaint();
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    const QImage image = widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
    EXPECT_TRUE(image.save(folder + "/" + name + ".png"));
}

// Opening is not an edit: Undo is off until the first change, Ctrl+Z on a
// project just opened leaves its clip, its zoom and its look alone, and a
// save afterwards writes them back. Undoing an edit returns to exactly the
// state it opened with, and no further.
TEST_F(OpenedTabTest, UndoNeverGoesPastWhatTheTabOpenedWith)
{
    const Recording recording = storedProject("Stored", 2);
    const std::optional<ProjectState> stored = ProjectPackage::readState(*recording.projectPath);
    ASSERT_TRUE(stored && stored->clips && stored->zoomSegments);
    EditorView* view = openFocused(recording);
    ASSERT_NE(view, nullptr);
    EditorModel& model = *view->model();
    const ProjectState opened = model.captureProject();
    ASSERT_EQ(opened.clips, stored->clips);
    ASSERT_EQ(opened.zoomSegments, stored->zoomSegments);

    QAction* undo = editMenuUndo();
    ASSERT_NE(undo, nullptr);
    const auto undoOff = [&] {
        return !undo->isEnabled() && !view->toolbar()->undoHalf()->available();
    };
    EXPECT_TRUE(undoOff()) << "Undo is offered on a tab nobody has edited";

    for (int i = 0; i < 3; ++i)
        pressWithControl(xkey::Z);
    // The keys have reached the window once a later one has: Ctrl+E opens
    // the export sheet.
    pressWithControl(xkey::E);
    ASSERT_TRUE(waitUntil([&] { return view->exportSheet() && view->exportSheet()->isVisible(); }));
    view->exportSheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return !view->exportSheet() || !view->exportSheet()->isVisible(); }));
    EXPECT_EQ(model.captureProject(), opened);
    EXPECT_TRUE(undoOff());

    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == editor().window(); }));
    const QString stateFile = *recording.projectPath + "/" + ProjectPackage::projectMember;
    const QDateTime written = QFileInfo(stateFile).lastModified();
    pressWithControl(xkey::S);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(stateFile).lastModified() != written; })) << "Ctrl+S saved nothing";
    const std::optional<ProjectState> saved = ProjectPackage::readState(*recording.projectPath);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->clips, stored->clips);
    EXPECT_EQ(saved->zoomSegments, stored->zoomSegments);
    EXPECT_EQ(saved->settings.paddingFraction, stored->settings.paddingFraction);
    test::runEventsFor(300);
    EXPECT_TRUE(undoOff()) << "a save made an undo step";

    // An edit, then Undo as many times as a user might press it.
    model.setCustomAspectW(777);
    ASSERT_TRUE(waitUntil([&] { return undo->isEnabled() && view->toolbar()->undoHalf()->available(); }));
    for (int i = 0; i < 3; ++i)
        pressWithControl(xkey::Z);
    ASSERT_TRUE(waitUntil([&] { return undoOff(); }));
    EXPECT_EQ(model.captureProject(), opened);
}

// A first save moves a recording with sound into its package; the tab's
// sound then plays from there. That move is no edit: after Ctrl+S the
// history is what it was before it, here in the second of two tabs.
TEST_F(OpenedTabTest, ASaveLeavesTheUndoHistoryAsItWas)
{
    const Recording other = storedProject("Other", 2);
    ASSERT_NE(openFocused(other), nullptr);
    const Recording recording = unsavedRecording("Ostrel 2024-03-05 14.07.09", true);
    const QString microphone = RecordingStore::audioPath(recording.moviePath);
    ASSERT_TRUE(runFfmpeg({"-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac", microphone}));
    RecordingMetadata metadata;
    metadata.displayWidth = 320;
    metadata.displayHeight = 180;
    metadata.audioFile = QFileInfo(microphone).fileName().toStdString();
    metadata.audioOffset = 0;
    ASSERT_TRUE(metadata.write(recording.metadataPath()));
    EditorView* view = openTab(recording, QSize(1280, 800));
    ASSERT_NE(view, nullptr);
    driver.focus(xcb_window_t(editor().window()->winId()));
    EditorModel& model = *view->model();
    ASSERT_EQ(model.audioTracks().size(), 1u);
    ASSERT_EQ(model.audioTracks().front().path, microphone);

    QAction* undo = editMenuUndo();
    ASSERT_NE(undo, nullptr);
    const auto undoOff = [&] { return !undo->isEnabled() && !view->toolbar()->undoHalf()->available(); };
    EXPECT_TRUE(undoOff());
    const QString package = dir.file("Saved.ostrel");
    dialogs->paths.push_back(package);
    pressWithControl(xkey::S);
    ASSERT_TRUE(waitUntil([&] { return model.projectPath == package; })) << "Ctrl+S saved nothing";
    ASSERT_TRUE(waitUntil([&] { return model.audioTracks().front().path.startsWith(package + "/"); }));
    test::runEventsFor(300);
    EXPECT_TRUE(undoOff()) << "the save made an undo step";
    EXPECT_EQ(editor().activeUndoStack()->count(), 0);
    EXPECT_FALSE(EditorModelProject::hasUnsavedWork(model));

    // An edit after it is one step, and undoing it puts back what was saved.
    const ProjectState saved = model.captureProject();
    model.setCustomAspectW(777);
    ASSERT_TRUE(waitUntil([&] { return undo->isEnabled(); }));
    pressWithControl(xkey::Z);
    ASSERT_TRUE(waitUntil([&] { return undoOff(); }));
    EXPECT_EQ(model.captureProject(), saved);
}

// The tab strip lies outside the editor: a press there, on the strip's own
// empty part or on the other tab and back, leaves the tab's selection as it
// was. A press on the tab's own canvas still clears it.
TEST_F(OpenedTabTest, ASelectionOutlivesPressesOnTheTabStrip)
{
    const Recording first = storedProject("First", 2);
    const Recording second = storedProject("Second", 2);
    ASSERT_NE(openFocused(first), nullptr);
    EditorView* view = openFocused(second);
    ASSERT_NE(view, nullptr);
    EditorTabsModel& tabs = editor().tabsModel();
    const QUuid secondTab = *tabs.selectedID();
    TabStrip* strip = editor().root()->strip();
    ASSERT_EQ(strip->items().size(), 2);
    ASSERT_EQ(view->model()->zoomSegments().size(), 1u);
    view->state().selection.zoomSegmentID = view->model()->zoomSegments().front().id;
    view->state().touch();
    const ItemSelection selected = view->state().selection;
    const auto globalOf = [](QWidget* widget, QPoint at) { return widget->mapToGlobal(at); };

    EventCounter stripReleases(strip, QEvent::MouseButtonRelease);
    const TabItem* last = strip->items().constLast();
    const QPoint empty((last->geometry().right() + strip->width()) / 2, strip->height() / 2);
    ASSERT_LT(empty.x(), strip->width() - SettingsPanel::panelWidth) << "the strip's empty part, left of the inspector";
    ASSERT_TRUE(clickUntil(driver, [&] { return globalOf(strip, empty); },
                           [&] { return stripReleases.count > 0; }));
    EXPECT_EQ(view->state().selection, selected) << "a press on the strip's empty part";

    // The strip makes its items anew as the selection moves.
    const auto onItem = [&](int index) {
        TabItem* item = strip->items().value(index);
        return globalOf(item, QPoint(20, item->QWidget::height() / 2));
    };
    ASSERT_TRUE(clickUntil(driver, [&] { return onItem(0); }, [&] { return tabs.selectedID() != secondTab; }));
    ASSERT_TRUE(clickUntil(driver, [&] { return onItem(1); }, [&] { return tabs.selectedID() == secondTab; }));
    EXPECT_EQ(view->state().selection, selected) << "a switch of tabs and back";
    screenshotOf(editor().window(), "selection-after-tab-switch");

    // The canvas's empty border is the tab's own: a press there deselects.
    EventCounter viewReleases(view, QEvent::MouseButtonRelease);
    ASSERT_TRUE(clickUntil(driver, [&] { return globalOf(view, QPoint(view->width() / 4, 60)); },
                           [&] { return viewReleases.count > 0; }));
    EXPECT_FALSE(view->state().hasSelection());
}

// Ctrl+S on a full disk used to put an empty project.json in place of the
// saved one, say nothing and let the tab close without asking. Now the
// user is told, the saved project stays byte for byte, and the tab still
// holds unsaved work; with room again, the save goes through.
TEST_F(OpenedTabTest, ASaveTheDiskHasNoRoomForSaysSoAndKeepsTheSavedProject)
{
    SmallFilesystem disk(16 * 1024 * 1024);
    SCOPED_TRACE(disk.isMounted() ? "on a full tmpfs" : "under a file-size limit");
    const Recording made = storedProject("Full", 2);
    const QString package = disk.path() + "/Full.ostrel";
    ASSERT_TRUE(QDir().mkpath(package));
    for (const QString& member : {ProjectPackage::videoMember, ProjectPackage::projectMember})
        ASSERT_TRUE(QFile::copy(*made.projectPath + "/" + member, package + "/" + member));
    const Recording recording = ProjectPackage::recording(package);
    EditorView* view = openFocused(recording);
    ASSERT_NE(view, nullptr);
    EditorModel& model = *view->model();
    model.setCustomAspectW(777);
    const QString stateFile = package + "/" + ProjectPackage::projectMember;
    const QByteArray saved = readAll(stateFile);
    ASSERT_FALSE(saved.isEmpty());

    disk.fill();
    pressWithControl(xkey::S);
    const bool told = waitUntil([&] { return !dialogs->told.isEmpty(); });
    disk.empty();
    ASSERT_TRUE(told) << "the failed save said nothing";
    EXPECT_EQ(dialogs->told[0],
              QString::fromUtf8("Could not save the project: Could not write \u201Cproject.json\u201D: ") + disk.fullMessage());
    EXPECT_EQ(dialogs->toldInformative[0], "The project on disk is still as it was last saved.");
    EXPECT_EQ(readAll(stateFile), saved);
    EXPECT_EQ(QDir(package).entryList(QDir::Files | QDir::Hidden), (QStringList{"project.json", "video.mov"}))
        << "the unfinished file stayed behind";
    EXPECT_TRUE(EditorModelProject::hasUnsavedWork(model));

    dialogs->answers = {1}; // Cancel
    EXPECT_FALSE(editor().requestClose(editor().tabsModel().tabShowing(recording.id())->id))
        << "the tab closed without asking";
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked[0].message, QString::fromUtf8("Do you want to save the changes to \u201CFull\u201D?"));

    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == editor().window(); }));
    pressWithControl(xkey::S);
    ASSERT_TRUE(waitUntil([&] { return !EditorModelProject::hasUnsavedWork(model); })) << "Ctrl+S saved nothing";
    EXPECT_EQ(dialogs->told.size(), 1);
    EXPECT_EQ(ProjectPackage::readState(package)->settings.customAspectW, 777.0);
}

// At every width the window allows, the transport row's controls lie apart,
// and "Jump to end" takes a click at the smallest.
// A project whose clips run far past its movie (crafted times, held to a
// day when read) opens with them settled on the movie's length, as a
// recording's clips are, and says so with the times as read.
TEST_F(OpenedTabTest, ClipsPastTheMovieSettleOnItsLengthWhenTheProjectOpens)
{
    const Recording recording = storedProject("Far", 2);
    std::optional<ProjectState> state = ProjectPackage::readState(*recording.projectPath);
    ASSERT_TRUE(state);
    Clip whole;
    whole.end = 1e300;
    Clip doubled = whole;
    doubled.id = QUuid::createUuid();
    doubled.speed = 2;
    state->clips = std::vector<Clip>{whole, doubled};
    ProjectPackage::save(*state, *recording.projectPath);

    EditorView* view = openFocused(recording);
    ASSERT_NE(view, nullptr);
    const double movie = view->duration();
    ASSERT_GT(movie, 1.5);
    ASSERT_LT(movie, 2.5);
    ASSERT_EQ(view->model()->clips().size(), 2u);
    for (const Clip& clip : view->model()->clips()) {
        EXPECT_EQ(clip.start, 0);
        EXPECT_LE(clip.end, movie);
    }
    EXPECT_LE(view->model()->trimEnd(), movie);
    // The user hears of it in words, with the times the tab read.
    ASSERT_TRUE(waitUntil([&] { return !dialogs->toldInformative.isEmpty(); }));
    EXPECT_TRUE(dialogs->toldInformative.last().contains(QStringLiteral("the edits reach 86400.0 s")))
        << dialogs->toldInformative.last().toStdString();
}

TEST_F(OpenedTabTest, TheTransportRowNeverOverlapsAtAnyAllowedSize)
{
    EditorView* view = openFocused(storedProject("Narrow", 2));
    ASSERT_NE(view, nullptr);
    TimelineToolbar& row = *view->timeline()->toolbar();
    const QSize smallest = editor().window()->minimumSize();
    ASSERT_EQ(smallest, QSize(1000, 640));

    for (const int width : {1000, 1040, 1100, 1200, 1400, 1700}) {
        SCOPED_TRACE(width);
        resizeWindow(QSize(width, smallest.height()));
        std::vector<QWidget*> controls{row.loopCard(),  row.jumpToStartCard(), row.playButton(),
                                       row.jumpToEndCard(), row.resolutionControl(), row.splitCard(),
                                       row.pauseCard(), row.cropCard()};
        std::erase_if(controls, [&](QWidget* control) { return !control->isVisibleTo(&row); });
        EXPECT_GE(controls.size(), 7u);
        for (std::size_t a = 0; a < controls.size(); ++a) {
            EXPECT_TRUE(row.rect().contains(controls[a]->geometry())) << controls[a]->accessibleName().toStdString();
            for (std::size_t b = a + 1; b < controls.size(); ++b)
                EXPECT_FALSE(controls[a]->geometry().intersects(controls[b]->geometry()))
                    << controls[a]->accessibleName().toStdString() << " and "
                    << controls[b]->accessibleName().toStdString();
        }
    }

    resizeWindow(smallest);
    EXPECT_TRUE(row.resolutionControl()->isVisible()) << "the smallest window keeps the zoom slider";
    screenshotOf(&row, "transport-row-smallest-window");
    FButton* jumpToEnd = row.jumpToEndCard();
    driver.click(jumpToEnd->mapToGlobal(jumpToEnd->rect().center()));
    const double end = view->model()->clips().back().end;
    EXPECT_TRUE(waitUntil([&] { return std::abs(view->transport().current() - end) < 0.05; }))
        << "a click on Jump to end did not reach it";
}

// The ruler of a one-second recording, in the smallest window and a wide
// one: every label reads differently, in hundredths where the ticks lie
// closer than a tenth.
TEST_F(OpenedTabTest, AShortRecordingsRulerNeverRepeatsALabel)
{
    EditorView* view = openFocused(storedProject("Short", 1, 0));
    ASSERT_NE(view, nullptr);
    TimelineCanvas& rows = *view->timeline()->canvas();
    for (const QSize size : {QSize(1000, 640), QSize(1700, 900)}) {
        SCOPED_TRACE(size.width());
        resizeWindow(size);
        const auto labels = TimelinePainter::rulerLabels(rows.rowWidth(),
                                                         view->timeline()->controller()->layout().total(), QRectF());
        ASSERT_GE(labels.size(), 3u);
        QSet<QString> texts;
        for (const TimelinePainter::RulerLabel& label : labels) {
            EXPECT_FALSE(texts.contains(label.text)) << label.text.toStdString() << " twice";
            texts.insert(label.text);
        }
        EXPECT_EQ(texts.size(), qsizetype(labels.size()));
    }
    screenshotOf(view->timeline(), "short-recording-ruler");
}

} // namespace
} // namespace ostrel::test
