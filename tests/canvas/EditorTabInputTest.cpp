// The editor tab worked as a person works it: the pointer and the keys go
// through the X server (XTest) to a tab opened the way the app opens it;
// what a test sets by hand is only the project a user would have made
// before (segments, holds), never what the tab wires.

#include "EditorViewFixture.h"

#include "canvas/PlaybackTransport.h"
#include "chrome/EditorToolbar.h"
#include "chrome/ExportPanel.h"
#include "chrome/ToolbarButton.h"
#include "common/BuildFolder.h"
#include "common/CpuContention.h"
#include "platform/media/player/MediaPlayer.h"
#include "timeline/TimelineRows.h"
#include "timeline/TimelineToolbar.h"
#include "uikit/FButton.h"
#include "uikit/FDropdown.h"
#include "uikit/FSegmented.h"
#include "xdisplay/XTestClient.h"
#include "common/HangLimit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <functional>

namespace ostrel::test {
namespace {

// A sheet as the display shows it, over its tab, kept with the chrome's
// pictures.
void saveScreenOfSheet(QWidget& sheet, const QString& name)
{
    const QString folder = ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/chrome"));
    QDir().mkpath(folder);
    sheet.repaint();
    const QRect frame = sheet.frameGeometry();
    const QImage image =
        sheet.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    EXPECT_TRUE(image.save(folder + "/" + name + ".png"));
}

class EditorTabInputTest : public EditorViewFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "input through the X server needs the test display";
        AppSettings::registerDefaults();
        AppSettings::setValue("autoZoomDefault", true);
        EditorViewFixture::SetUp();
        ASSERT_TRUE(driver.ok());
    }

    std::unique_ptr<EditorView> openShown(const Recording& recording)
    {
        auto view = open(recording);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::hangLimitMs()));
        return view;
    }

    // A movie of `seconds` with four seconds of pointer movement beside it.
    Recording longRecording(double seconds)
    {
        const QString path = makeMovie(dir.path(), "long.mov", seconds);
        EXPECT_FALSE(path.isEmpty());
        writePointerMetadata(dir.path() + "/long.json", {}, false);
        return Recording{path, std::nullopt};
    }

    static TimelineCanvas& rows(EditorView& view) { return *view.timeline()->canvas(); }

    void click(QWidget& widget, QPoint at) { driver.click(widget.mapToGlobal(at)); }
    void click(QWidget& widget) { click(widget, widget.rect().center()); }

    // Puts the playhead with a click on the ruler and waits for it there.
    void clickRuler(EditorView& view, double seconds)
    {
        click(rows(view), rowPoint(view, TimelineRow::Ruler, seconds, 10));
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(view.transport().current() - seconds) < 0.05; },
            test::hangLimitMs()))
            << "the playhead is at " << view.transport().current();
    }

    // The pointer away from the rows: no hover line and no hovered block.
    void pointerAway(EditorView& view)
    {
        driver.moveTo(view.mapToGlobal(QPoint(view.width() / 2, 20)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.timeline()->controller()->hoverX(); }, test::hangLimitMs()));
    }

    // The tab lays itself out again after a change of the project: the
    // lane is waited for where the pointer can reach it.
    static void waitForLaneInWindow(EditorView& view)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!view.timeline()->controller()->rows().shown(TimelineRow::ZoomLane))
                    return false;
                const QPoint bottom = rowPoint(view, TimelineRow::ZoomLane, 0, TimelineLayout::trackHeight - 1);
                return view.rect().contains(rows(view).mapTo(&view, bottom));
            }, test::hangLimitMs()));
    }

    static ZoomSegment segment(double start, double end)
    {
        ZoomSegment zoom;
        zoom.start = start;
        zoom.end = end;
        zoom.level = 2.0;
        zoom.mode = ZoomMode::Manual;
        return zoom;
    }

    // How much the lane's picture at a source time differs from the empty
    // lane's (the sum of the three channels' steps).
    static int laneInk(EditorView& view, const QImage& picture, double seconds, QRgb empty)
    {
        const QPoint at = rowPoint(view, TimelineRow::ZoomLane, seconds, 5);
        const QRgb seen = picture.pixel(at);
        return std::abs(qRed(seen) - qRed(empty)) + std::abs(qGreen(seen) - qGreen(empty))
            + std::abs(qBlue(seen) - qBlue(empty));
    }

    XTestClient driver;
};

// A zoom segment split by a cut stays on the lane on both sides of it, over
// a faster clip and a pause too: wherever the composed picture (what the
// preview and the export draw) is zoomed the lane shows a block, and where
// it is not the lane is empty.
TEST_F(EditorTabInputTest, TheZoomLaneShowsTheZoomOnBothSidesOfASplit)
{
    auto view = openShown(longRecording(10));
    EditorModel& model = *view->model();
    ASSERT_TRUE(view->timeline()->controller()->rows().shown(TimelineRow::ZoomLane));
    model.setZoomSegments({segment(4, 8)});
    const QUuid id = model.zoomSegments()[0].id;
    waitForLaneInWindow(*view);

    // The split tool, then a click on the clip at 5.9 s.
    click(*view->timeline()->toolbar()->splitCard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->timelineState().cutMode(); }, test::hangLimitMs()));
    click(rows(*view), rowPoint(*view, TimelineRow::Track, 5.9));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.clips().size() == 2; }, test::hangLimitMs()));
    EXPECT_NEAR(model.clips()[0].end, 5.9, 0.05);
    if (view->timelineState().cutMode())
        click(*view->timeline()->toolbar()->splitCard());
    clickRuler(*view, 7.07);
    pointerAway(*view);
    saveScreenshot(*view, "zoom-lane-after-split");

    // The composer's camera, as the preview and the export evaluate it.
    const auto zoomAt = [&](double t) {
        const FrameComposer composer = model.makeComposer(QSizeF(1280, 720), QSizeF(320, 180));
        return composer.cameraTrack ? composer.cameraTrack->evaluate(t).zoom : 1.0;
    };
    ASSERT_GT(zoomAt(7.07), 1.5) << "the picture is zoomed after the split";

    const auto laneMatchesThePicture = [&](const char* what) {
        SCOPED_TRACE(what);
        const QImage picture = rows(*view).grab().toImage();
        const QRgb empty = picture.pixel(rowPoint(*view, TimelineRow::ZoomLane, 1.0, 5));
        // 1 plain, 2 zoomed, 0 on a ramp between.
        const auto look = [&](double t) {
            const double zoom = zoomAt(t);
            return zoom >= 1.9 ? 2 : zoom <= 1.01 ? 1 : 0;
        };
        int compared = 0;
        for (double t = 0.5; t < 9.6; t += 0.25) {
            // Away from the playhead's line, the zoom's ramps and its ends.
            const int here = look(t);
            if (std::abs(t - view->transport().current()) < 0.2 || here == 0 || look(t - 0.15) != here
                || look(t + 0.15) != here)
                continue;
            const int ink = laneInk(*view, picture, t, empty);
            EXPECT_EQ(ink > 30, here == 2) << "at " << t << " s the picture's zoom is " << zoomAt(t)
                                           << ", the lane's ink " << ink;
            ++compared;
        }
        EXPECT_GT(compared, 20);
    };
    laneMatchesThePicture("split");

    // The block is there to take the pointer: a click on it at the playhead
    // selects it.
    click(rows(*view), rowPoint(*view, TimelineRow::ZoomLane, 7.07));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->state().selection.zoomSegmentID == id; }, test::hangLimitMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->timelineState().selectedSegmentID() == id; }, test::hangLimitMs()));
    const std::vector<ZoomSegment> before = model.zoomSegments();
    // A double click there adds nothing: a zoom applies.
    const QPoint inside = rows(*view).mapToGlobal(rowPoint(*view, TimelineRow::ZoomLane, 6.5));
    driver.click(inside);
    driver.click(inside);
    clickRuler(*view, 7.07);
    EXPECT_EQ(model.zoomSegments(), before);

    // The second clip twice as fast, a pause inside the zoom on the first.
    std::vector<Clip> clips = model.clips();
    clips[1].speed = 2.0;
    model.setClips(clips);
    model.setDwells({Dwell{QUuid::createUuid(), 5.0, 1.0}});
    laneMatchesThePicture("a faster clip and a pause");
}

// A project longer than its movie keeps its zoom segments past the movie's
// end: they play nowhere, so the lane draws none of them, not even a sliver
// past the lane's end, and no click lands on one there.
TEST_F(EditorTabInputTest, ZoomsPastAShortMoviesEndAreNotDrawnOutsideTheLane)
{
    const QString package = storedPackage("Long project.ostrel", {{0, 8}}, true);
    auto view = openShown(Recording{package + "/" + ProjectPackage::videoMember, package});
    EditorModel& model = *view->model();
    ASSERT_NEAR(model.trimEnd(), 4.0, 0.05) << "the clips settle on the movie";
    model.setExitHold(true);
    model.setExitAnimation(CardAnimationType::Fade);
    model.setExitDuration(1.0);
    model.setZoomSegments({segment(1, 2), segment(5, 7)});
    waitForLaneInWindow(*view);
    pointerAway(*view);

    // Just past the lane's end (the last clip's end), where the outro hold
    // stands: the same picture as the gap between the clip track and the lane.
    const QImage picture = rows(*view).grab().toImage();
    saveScreenshot(*view, "zoom-lane-short-movie");
    const QPoint laneEnd = rowPoint(*view, TimelineRow::ZoomLane, 4.0, 15);
    const QPoint gapEnd = rowPoint(*view, TimelineRow::ZoomLane, 4.0, -4);
    for (int dx = 2; dx <= 12; dx += 2) {
        EXPECT_EQ(picture.pixel(laneEnd + QPoint(dx, 0)), picture.pixel(gapEnd + QPoint(dx, 0)))
            << dx << " points past the lane's end";
    }

    // A click there takes nothing: the first segment stays selected (the
    // pointer's move after the click is seen once both have been handled).
    const QUuid first = model.zoomSegments()[0].id;
    click(rows(*view), rowPoint(*view, TimelineRow::ZoomLane, 1.5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->state().selection.zoomSegmentID == first; }, test::hangLimitMs()));
    click(rows(*view), laneEnd + QPoint(6, 0));
    const QPoint over = rowPoint(*view, TimelineRow::Ruler, 2.5, 10);
    driver.moveTo(rows(*view).mapToGlobal(over));
    const double overX = view->timeline()->controller()->layout().pos(2.5, rows(*view).rowWidth());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<double> hover = view->timeline()->controller()->hoverX();
            return hover && std::abs(*hover - overX) < 3;
        }, test::hangLimitMs()));
    EXPECT_EQ(view->state().selection.zoomSegmentID, first);
}

// With an outro hold, an intro hold and looping, the video stands still at
// the trim start during the intro after the loop, as it does at a start.
TEST_F(EditorTabInputTest, AfterALoopTheIntroHoldsTheVideoStill)
{
    auto view = openShown(Recording{movie, std::nullopt});
    EditorModel& model = *view->model();
    model.setEnterHold(true);
    model.setEnterAnimation(CardAnimationType::Fade);
    model.setEnterDuration(1.5);
    model.setExitHold(true);
    model.setExitAnimation(CardAnimationType::Fade);
    model.setExitDuration(0.5);
    PlaybackTransport& transport = view->transport();
    const auto playerSeconds = [&] { return view->mainPlayer()->currentTimeSeconds(); };

    click(*view->timeline()->toolbar()->loopCard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.loopPlayback(); }, test::hangLimitMs()));
    clickRuler(*view, 3.3);
    click(*view->timeline()->toolbar()->playButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.isPlaying(); }, test::hangLimitMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.exitHolding(); }, test::hangLimitMs()))
        << "the outro was reached";

    // The intro after the loop: its hold runs with the playhead in the lead.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !transport.exitHolding() && transport.holdRuns() && transport.holdOffset() < 0; },
            test::hangLimitMs()));
    const double trimStart = model.trimStart();
    double furthest = playerSeconds();
    double furthestPlayhead = transport.current();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (transport.holdRuns() && transport.holdOffset() < 0) {
                furthest = std::max(furthest, playerSeconds());
                furthestPlayhead = std::max(furthestPlayhead, transport.current());
            }
            return !transport.holdRuns() || transport.holdOffset() >= 0;
        }, test::hangLimitMs()));
    // Running on under the 1.5 s hold, it would be a second or more along.
    EXPECT_LT(furthest, trimStart + 0.3) << "the video ran under the intro hold";
    EXPECT_LT(furthestPlayhead, trimStart + 0.3) << "the playhead ran under the intro hold";

    // Then it plays from the trim start: the playhead follows the player.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.current() > trimStart + 0.5; }, test::hangLimitMs()));
    EXPECT_NEAR(transport.current(), playerSeconds(), 0.25);
    click(*view->timeline()->toolbar()->playButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transport.isPlaying(); }, test::hangLimitMs()));
}

// A recording with generated zooms, split in three, played with Space right
// after a click on the timeline, the pointer still over it (it previews the
// frame under it while stopped), on a busy CPU: at every report of the
// player the playhead stands where the picture is, never going back, and it
// ends at the end. How many reports come, and on which clips, depends on how
// often a busy machine lets the main thread run.
TEST_F(EditorTabInputTest, ThePlayheadFollowsPlaybackStartedAfterAClickOnTheTimeline)
{
    const QString path = makeMovie(dir.path(), "clips.mov", 6);
    ASSERT_FALSE(path.isEmpty());
    writePointerMetadata(dir.path() + "/clips.json", {0.5, 2.0, 3.5});
    auto view = openShown(Recording{path, std::nullopt});
    EditorModel& model = *view->model();
    ASSERT_FALSE(model.zoomSegments().empty()) << "the clicks gave zooms";
    TimelineState& timeline = view->timelineState();
    for (const double at : {2.0, 4.0}) {
        if (!timeline.cutMode())
            click(*view->timeline()->toolbar()->splitCard());
        ASSERT_TRUE(QTest::qWaitFor([&] { return timeline.cutMode(); }, test::hangLimitMs()));
        const size_t before = model.clips().size();
        click(rows(*view), rowPoint(*view, TimelineRow::Track, at));
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.clips().size() == before + 1; }, test::hangLimitMs()));
    }
    if (timeline.cutMode())
        click(*view->timeline()->toolbar()->splitCard());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timeline.cutMode(); }, test::hangLimitMs()));

    PlaybackTransport& transport = view->transport();
    // Each report's time on the clips beside the playhead the timeline draws
    // right after the transport has heard it.
    std::vector<std::pair<double, double>> seen;
    QObject observer;
    QObject::connect(view->mainPlayer(), &player::TransportPlayer::timeReported, &observer, [&](double t) {
        if (transport.isPlaying() && !transport.dwellRuns())
            seen.emplace_back(model.clampToClips(t), timeline.current());
    });

    CpuContention busy(2);
    clickRuler(*view, 0.6);
    // A click on the first clip selects it; the pointer stays on the track.
    click(rows(*view), rowPoint(*view, TimelineRow::Track, 0.8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->state().selection.clipIDs.isEmpty(); }, test::hangLimitMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == view->window(); }, test::hangLimitMs()));
    driver.tap(xkey::Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.isPlaying(); }, test::hangLimitMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transport.isPlaying(); }, test::hangLimitMs())) << "playback reached the end";

    ASSERT_FALSE(seen.empty()) << "the player never reported while playing";
    double last = 0;
    for (const auto& [expected, playhead] : seen) {
        ASSERT_DOUBLE_EQ(playhead, expected) << "the playhead stayed behind the picture";
        ASSERT_GE(playhead, last);
        last = playhead;
    }
    EXPECT_DOUBLE_EQ(timeline.current(), model.trimEnd());
}

// Every control of the export sheet is reached with Tab, in reading order,
// and changed from the keyboard.
TEST_F(EditorTabInputTest, TheExportSheetIsWorkedWithTheKeyboard)
{
    for (const char* key : {"exportContainer", "exportFps", "exportResolution", "exportQuality", "exportDestination"})
        AppSettings::remove(key);
    auto view = openShown(Recording{movie, std::nullopt});
    click(*view->toolbar()->exportButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->exportSheet() && view->exportSheet()->isVisible(); },
        test::hangLimitMs()));
    ExportPanel& sheet = *view->exportSheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, test::hangLimitMs()));
    driver.focus(xcb_window_t(sheet.winId()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &sheet; }, test::hangLimitMs()));
    ASSERT_EQ(sheet.choices().container, ExportContainer::Mp4);

    const auto dropdownWith = [&](const QString& label) -> QWidget* {
        for (FDropdown* dropdown : sheet.findChildren<FDropdown*>())
            for (const auto& section : dropdown->sections())
                for (const auto& [value, text] : section)
                    if (text == label)
                        return dropdown;
        return nullptr;
    };
    const auto segmentedWith = [&](const QString& label) -> QWidget* {
        for (FSegmented* control : sheet.findChildren<FSegmented*>())
            for (const FSegmented::Option& option : control->options())
                if (option.label == label)
                    return control;
        return nullptr;
    };
    const auto buttonTitled = [&](const QString& title) -> QWidget* {
        for (FButton* button : sheet.findChildren<FButton*>())
            if (button->text() == title)
                return button;
        return nullptr;
    };
    // One Tab, and the widget it moved the focus to.
    const auto tab = [&]() -> QWidget* {
        QWidget* from = QApplication::focusWidget();
        driver.tap(xkey::Tab);
        (void)QTest::qWaitFor([&] { return QApplication::focusWidget() != from; }, test::hangLimitMs());
        return QApplication::focusWidget();
    };
    const auto press = [&](uint8_t key, const std::function<bool()>& done) {
        driver.tap(key);
        return QTest::qWaitFor(done, test::hangLimitMs());
    };

    // The sheet keeps its width whatever its rows would ask for: the format
    // and the frame rate share the row inside the padding.
    const auto expectFullWidth = [&](const char* when) {
        EXPECT_EQ(sheet.width(), 560) << when;
        const QWidget* format = dropdownWith("MP4");
        const QWidget* rate = dropdownWith("60 FPS");
        ASSERT_TRUE(format && rate);
        EXPECT_EQ(format->mapTo(&sheet, QPoint(0, 0)).x(), 25) << when;
        EXPECT_EQ(rate->mapTo(&sheet, QPoint(rate->width(), 0)).x(), 535) << when;
        EXPECT_NEAR(format->width(), rate->width(), 1) << when;
    };
    expectFullWidth("as it opens");
    saveScreenOfSheet(sheet, "export-sheet-in-tab");

    ASSERT_EQ(QApplication::focusWidget(), buttonTitled("Export…")) << "the keyboard starts on Export…";

    ASSERT_EQ(tab(), dropdownWith("MP4")) << "Tab reaches the format";
    EXPECT_TRUE(press(xkey::Down, [&] { return sheet.choices().container == ExportContainer::Mov; }));
    // Space opens the list; Down and Return choose in it.
    EXPECT_TRUE(press(xkey::Space, [&] { return !sheet.findChildren<FDropdownPopup*>().isEmpty(); }));
    driver.tap(xkey::Down);
    EXPECT_TRUE(press(xkey::Return, [&] { return sheet.choices().container == ExportContainer::Gif; }));
    EXPECT_EQ(sheet.choices().fps, 15);
    EXPECT_TRUE(press(xkey::Up, [&] { return sheet.choices().container == ExportContainer::Mov; }));
    EXPECT_EQ(sheet.choices().fps, 60);

    ASSERT_EQ(tab(), dropdownWith("60 FPS")) << "Tab reaches the frame rate";
    EXPECT_TRUE(press(xkey::Up, [&] { return sheet.choices().fps == 30; }));

    ASSERT_EQ(tab(), segmentedWith("720p")) << "Tab reaches the resolution";
    EXPECT_TRUE(press(xkey::Right, [&] { return sheet.choices().resolution == 1440; }));
    EXPECT_TRUE(press(xkey::Left, [&] { return sheet.choices().resolution == 1080; }));

    ASSERT_EQ(tab(), segmentedWith("Studio")) << "Tab reaches the quality";
    EXPECT_TRUE(press(xkey::Right, [&] { return sheet.choices().quality == ExportQuality::Social; }));

    ASSERT_EQ(tab(), segmentedWith("Clipboard")) << "Tab reaches the destination";
    EXPECT_TRUE(press(xkey::Right, [&] { return sheet.primaryTitle() == "Copy"; }));
    EXPECT_EQ(sheet.choices().destination, ExportDestination::Clipboard);

    QTest::qWait(50);
    saveScreenshot(sheet, "export-sheet-keyboard");
    expectFullWidth("after the choices changed its rows");
    ASSERT_EQ(tab(), buttonTitled("Cancel"));
    ASSERT_EQ(tab(), buttonTitled("Copy"));
    EXPECT_EQ(tab(), dropdownWith("MP4")) << "and round again";
    EXPECT_TRUE(press(xkey::Escape, [&] { return !view->exportSheet(); }));
}

} // namespace
} // namespace ostrel::test
