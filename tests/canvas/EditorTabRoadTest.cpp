// The editor tab as a user meets it: a recording opened the way the app
// opens it, then driven only through the widgets with mouse and key events
// (the timeline's rows and play button, the toolbar's tools, the canvas, the
// inspector's fields). What the tab wires (the timeline's length, the
// transport, the overlay, the panel) is never set by hand here.

#include "ExportRoadFixture.h"
#include "common/BuildFolder.h"
#include "export/MediaFixtures.h"

#include "canvas/CanvasEditing.h"
#include "canvas/CanvasOverlay.h"
#include "canvas/PlaybackTransport.h"
#include "chrome/EditorToolbar.h"
#include "chrome/ExportPanel.h"
#include "chrome/ExportRun.h"
#include "chrome/ToolbarButton.h"
#include "settingspanel/LayoutGroup.h"
#include "settingspanel/MaskEditor.h"
#include "platform/media/player/MediaPlayer.h"
#include "preview/GlPreviewView.h"
#include "timeline/TimelineBlocks.h"
#include "timeline/TimelineRows.h"
#include "timeline/TimelineState.h"
#include "timeline/TimelineToolbar.h"
#include "uikit/FButton.h"
#include "uikit/FScrubField.h"
#include "uikit/FSegmented.h"
#include "uikit/NoInsetTextField.h"
#include "uikit/NumberEntryBox.h"
#include "common/HangLimit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace ostrel::test {
namespace {

class EditorTabRoadTest : public ExportRoadFixture {
protected:
    // A fresh recording with its metadata beside it: four seconds of pointer
    // movement with two clicks, as a screen recording made in the app has.
    Recording recordingWithPointer()
    {
        writePointerMetadata(dir.path() + "/rec.json", {1.0, 2.5});
        return Recording{movie, std::nullopt};
    }

    static TimelineCanvas& rows(EditorView& view) { return *view.timeline()->canvas(); }
    static double playerSeconds(EditorView& view) { return view.mainPlayer()->currentTimeSeconds(); }
    static bool nearly(double a, double b, double within = 0.05) { return std::abs(a - b) < within; }

    // Clicks on the ruler at a source time: the way a user puts the playhead.
    static void clickRuler(EditorView& view, double seconds)
    {
        QTest::mouseClick(&rows(view), Qt::LeftButton, {}, rowPoint(view, TimelineRow::Ruler, seconds, 10));
        ASSERT_TRUE(QTest::qWaitFor([&] { return nearly(playerSeconds(view), view.transport().current()); },
            test::hangLimitMs()));
    }

    // Just inside a block's right edge, where a trim starts.
    static QPoint rightEdge(EditorView& view, double seconds, TimelineRow row = TimelineRow::Track)
    {
        return rowPoint(view, row, seconds) - QPoint(int(TimelineBlocks::edgeZone / 2), 0);
    }

    static void activate(EditorView& view)
    {
        view.activateWindow();
        QApplication::setActiveWindow(&view);
    }

    // The inspector's group of this kind that shows (the inspector rebuilds
    // its page as the load lands and as the selection changes).
    template <class Group>
    static Group* shownGroup(EditorView& view)
    {
        Group* shown = nullptr;
        (void)QTest::qWaitFor([&] {
            for (Group* group : view.inspector()->findChildren<Group*>())
                if (group->isVisible())
                    shown = group;
            return shown != nullptr;
        }, test::hangLimitMs());
        return shown;
    }

    // A click on a segment, landing on the widget under the pointer as a
    // real one does.
    static void clickSegment(FSegmented& control, int index)
    {
        const QPoint at = control.segmentRect(index).center();
        QWidget* segment = control.childAt(at);
        ASSERT_TRUE(segment);
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->mapFrom(&control, at));
    }

    // Draws a mask with the toolbar's tool over these fractions of the
    // canvas; returns the drawn rectangle in the overlay's (and the
    // preview's) pixels.
    static QRect drawMask(EditorView& view, QRectF fractions)
    {
        CanvasOverlay& overlay = *view.overlay();
        const QSizeF size = overlay.viewSize();
        QTest::mouseClick(view.toolbar()->maskButton(), Qt::LeftButton);
        EXPECT_TRUE(view.state().maskDrawMode);
        const QPoint from(int(size.width() * fractions.left()), int(size.height() * fractions.top()));
        const QPoint to(int(size.width() * fractions.right()), int(size.height() * fractions.bottom()));
        QTest::mousePress(&overlay, Qt::LeftButton, {}, from);
        QTest::mouseMove(&overlay, (from + to) / 2);
        QTest::mouseMove(&overlay, to);
        QTest::mouseRelease(&overlay, Qt::LeftButton, {}, to);
        return QRect(from, to);
    }

    // The preview's picture once it has drawn the model as it is now.
    static QImage previewPicture(EditorView& view)
    {
        GlPreviewView* preview = view.preview();
        if (!preview)
            return {};
        if (!QTest::qWaitFor([&] { return preview->coordinator() != nullptr; }, test::hangLimitMs()))
            return {};
        if (!QTest::qWaitFor([&] { return preview->coordinator()->frameCount() > 0 && !preview->isWatching(); },
            test::hangLimitMs()))
            return {};
        return preview->grabFramebuffer();
    }

    // Mean step between neighbouring pixels' grey levels inside an area:
    // high over the test picture's detail, low where it is blurred.
    static double localContrast(const QImage& picture, QRect area)
    {
        double steps = 0;
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x < area.right(); ++x) {
                steps += std::abs(qGray(picture.pixel(x, y)) - qGray(picture.pixel(x + 1, y)));
                ++count;
            }
        }
        return count ? steps / count : 0;
    }
};

// The timeline is as long as the movie once it has loaded: the zoom lane
// shows the generated segments, and a press on the last clip's right edge
// leaves the recording whole.
TEST_F(EditorTabRoadTest, TimelineIsAsLongAsTheMovieAndShowsTheZoomLane)
{
    AppSettings::setValue("autoZoomDefault", true);
    auto view = open(recordingWithPointer());
    EditorModel& model = *view->model();
    EXPECT_DOUBLE_EQ(view->timelineState().duration(), view->duration());
    EXPECT_DOUBLE_EQ(view->duration(), 4.0);
    ASSERT_TRUE(model.autoZoomEnabled());
    ASSERT_FALSE(model.zoomSegments().empty());
    EXPECT_TRUE(view->timeline()->controller()->rows().shown(TimelineRow::ZoomLane));
    QTest::qWait(200);
    saveScreenshot(*view, "zoom-lane");

    // A zoom segment is selected with a click on its block.
    const ZoomSegment first = model.zoomSegments().front();
    QTest::mouseClick(&rows(*view), Qt::LeftButton, {},
                      rowPoint(*view, TimelineRow::ZoomLane, (first.start + first.end) / 2));
    EXPECT_EQ(view->state().selection.zoomSegmentID, first.id);

    // Pressing the clip's right edge, and letting go, trims nothing.
    QTest::mousePress(&rows(*view), Qt::LeftButton, {}, rightEdge(*view, 4.0));
    QTest::mouseRelease(&rows(*view), Qt::LeftButton, {}, rightEdge(*view, 4.0));
    ASSERT_EQ(model.clips().size(), 1u);
    EXPECT_NEAR(model.clips()[0].end, 4.0, 0.05);
}

// An annotation placed with the toolbar's tool lasts three seconds centred
// on the playhead, and its block on the timeline is that long.
TEST_F(EditorTabRoadTest, AnAnnotationPlacedOnTheCanvasGetsItsFullLength)
{
    auto view = open(Recording{movie, std::nullopt});
    EditorModel& model = *view->model();
    clickRuler(*view, 2.0);
    QTest::mouseClick(view->toolbar()->annotateButton(), Qt::LeftButton);
    ASSERT_TRUE(view->state().annotateMode);
    CanvasOverlay& overlay = *view->overlay();
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, overlay.rect().center());
    ASSERT_EQ(model.annotations().size(), 1u);
    const Annotation& note = model.annotations()[0];
    EXPECT_NEAR(note.start, 0.5, 0.05);
    EXPECT_NEAR(note.end, 3.5, 0.05);
    ASSERT_TRUE(view->timeline()->controller()->rows().shown(TimelineRow::AnnotationLane));
    QTest::qWait(200);
    saveScreenshot(*view, "annotation-full-length");

    // Its block's right edge is within reach: dragging it lengthens it.
    const QPoint edge = rightEdge(*view, 3.5, TimelineRow::AnnotationLane);
    const QPoint dragged = rowPoint(*view, TimelineRow::AnnotationLane, 3.8);
    QTest::mousePress(&rows(*view), Qt::LeftButton, {}, edge);
    QTest::mouseMove(&rows(*view), (edge + dragged) / 2);
    QTest::mouseMove(&rows(*view), dragged);
    QTest::mouseRelease(&rows(*view), Qt::LeftButton, {}, dragged);
    EXPECT_NEAR(model.annotations()[0].start, 0.5, 0.05);
    EXPECT_NEAR(model.annotations()[0].end, 3.8, 0.1);
}

// An annotation placed on the canvas is in the exported movie for the whole
// of its three seconds, fading in and out only at its ends.
TEST_F(EditorTabRoadTest, AnAnnotationPlacedOnTheCanvasExportsAtItsFullLength)
{
    // A plain picture, so the chip is all that changes in the frames, just
    // longer than the annotation.
    const QString plain = dir.path() + "/plain.mp4";
    ASSERT_TRUE(makeColourMovie(plain, {"teal"}, 320, 180, 30, 3.6));
    auto delivery = std::make_shared<FakeExportDelivery>();
    delivery->target = dir.path() + "/annotated.mp4";
    EditorView::installExportDelivery(delivery);
    auto view = open(Recording{plain, std::nullopt});
    if (!view->preview())
        GTEST_SKIP() << "exports compose with GL on the test display";
    clickRuler(*view, 1.8);
    QTest::mouseClick(view->toolbar()->annotateButton(), Qt::LeftButton);
    CanvasOverlay& overlay = *view->overlay();
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, overlay.rect().center());
    ASSERT_EQ(view->model()->annotations().size(), 1u);
    // Three seconds centred on the playhead.
    constexpr double start = 0.3;
    constexpr double end = 3.3;

    ASSERT_NO_FATAL_FAILURE(exportThroughSheet(*view, 30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->exportRun().busy(); }, test::hangLimitMs()));
    ASSERT_FALSE(view->exportRun().errorMessage()) << view->exportRun().errorMessage()->toStdString();
    ASSERT_EQ(delivery->revealed, std::vector<QString>{*delivery->target});

    // The chip sits at the middle of the picture: in each frame, the pixels
    // there far from the first frame's (from before the annotation) count;
    // the encoder's own noise stays well below that.
    const auto frames = decodeVideo(*delivery->target);
    ASSERT_GE(frames.size(), 105u);
    const QImage first = frames.front().second;
    const QRect middle(first.width() * 2 / 5, first.height() * 2 / 5, first.width() / 5, first.height() / 5);
    std::vector<std::pair<double, double>> changes;
    double strongest = 0;
    for (const auto& [time, image] : frames) {
        double total = 0;
        for (int y = middle.top(); y <= middle.bottom(); y += 2)
            for (int x = middle.left(); x <= middle.right(); x += 2)
                total += std::abs(qGray(image.pixel(x, y)) - qGray(first.pixel(x, y))) > 24 ? 1 : 0;
        changes.emplace_back(time, total);
        strongest = std::max(strongest, total);
    }
    ASSERT_GT(strongest, 0);
    // Shown from within its fade in to within its fade out (a quarter of a
    // second each), with no gap between.
    std::optional<double> from;
    double to = 0;
    for (const auto& [time, change] : changes) {
        if (change > strongest / 2) {
            if (from) {
                EXPECT_NEAR(time, to, 1.5 / 30) << "the annotation is missing before " << time << " s";
            }
            from = from.value_or(time);
            to = time;
        }
    }
    ASSERT_TRUE(from);
    const double frame = 1.0 / 30;
    EXPECT_GE(*from, start - frame);
    EXPECT_LE(*from, start + 0.25);
    EXPECT_GE(to, end - 0.25);
    EXPECT_LE(to, end + frame);
}

// Pause stops the playhead and the picture where they are, from the
// timeline's button and from the space key.
TEST_F(EditorTabRoadTest, PauseStopsThePlayheadAndThePicture)
{
    auto view = open(Recording{movie, std::nullopt});
    activate(*view);
    FButton* play = view->timeline()->toolbar()->playButton();
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"button", [&] { QTest::mouseClick(play, Qt::LeftButton); }},
        {"space", [&] { QTest::keyClick(view->windowHandle(), Qt::Key_Space); }},
    };
    for (const auto& [name, press] : ways) {
        SCOPED_TRACE(name);
        clickRuler(*view, 0.2);
        press();
        ASSERT_TRUE(view->transport().isPlaying());
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->transport().current() > 0.8; }, test::hangLimitMs()));
        press();
        EXPECT_FALSE(view->transport().isPlaying());
        const double playhead = view->transport().current();
        const double picture = playerSeconds(*view);
        // Were it running on, it would be this far along in a second.
        EXPECT_FALSE(QTest::qWaitFor(
            [&] { return view->transport().current() > playhead + 0.3 || playerSeconds(*view) > picture + 0.3; },
            1200));
        EXPECT_NEAR(view->transport().current(), playhead, 0.05);
        EXPECT_NEAR(playerSeconds(*view), view->transport().current(), 0.05);
        EXPECT_FALSE(view->timelineState().isPlaying());
    }
}

// With loop off, Play after the outro hold replays the recording with the
// card showing, not faded out by the last outro.
TEST_F(EditorTabRoadTest, PlayAfterTheOutroShowsTheCardAgain)
{
    auto view = open(Recording{movie, std::nullopt});
    EditorModel& model = *view->model();
    model.setExitHold(true);
    model.setExitAnimation(CardAnimationType::Fade);
    model.setExitDuration(0.3);
    FButton* play = view->timeline()->toolbar()->playButton();
    clickRuler(*view, 3.5);
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->transport().isPlaying(); }, test::hangLimitMs()));
    EXPECT_EQ(model.exitProgressOverride(), std::optional<double>(0.0)) << "the outro ended faded out";

    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(view->transport().isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->transport().current() > 0.3; }, test::hangLimitMs()));
    EXPECT_FALSE(model.exitProgressOverride()) << "the replay keeps the outro's end state";
    QTest::mouseClick(play, Qt::LeftButton);
}

// Dragging a clip's edge shows the frame under it without moving the
// playhead; letting go returns the picture to the playhead. A trim that
// leaves the playhead outside the clips takes it, and the picture, back in.
TEST_F(EditorTabRoadTest, DraggingAClipEdgePreviewsTheFrameUnderIt)
{
    auto view = open(Recording{movie, std::nullopt});
    clickRuler(*view, 3.5);
    // The points as the pointer finds them before the drag: the rows
    // rescale as the recording gets shorter.
    const QPoint edge = rightEdge(*view, 4.0);
    const QPoint past = rowPoint(*view, TimelineRow::Track, 3.4);
    const QPoint dropped = rowPoint(*view, TimelineRow::Track, 3.0);
    QTest::mousePress(&rows(*view), Qt::LeftButton, {}, edge);
    QTest::mouseMove(&rows(*view), past);
    QTest::mouseMove(&rows(*view), dropped);
    ASSERT_TRUE(view->transport().isPreviewingCut());
    ASSERT_TRUE(QTest::qWaitFor([&] { return nearly(playerSeconds(*view), view->model()->clips()[0].end, 0.1); },
        test::hangLimitMs()));
    EXPECT_NEAR(view->transport().current(), 3.5, 0.05);
    QTest::mouseRelease(&rows(*view), Qt::LeftButton, {}, dropped);
    EXPECT_FALSE(view->transport().isPreviewingCut());

    const double end = view->model()->trimEnd();
    ASSERT_LT(end, 3.3);
    EXPECT_LE(view->transport().current(), end + 1e-9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return nearly(playerSeconds(*view), view->transport().current()); },
        test::hangLimitMs()));
}

// A custom aspect typed into the Layout group reshapes the picture at once.
TEST_F(EditorTabRoadTest, ACustomAspectReshapesThePreview)
{
    auto view = open(Recording{movie, std::nullopt});
    LayoutGroup* layout = shownGroup<LayoutGroup>(*view);
    ASSERT_TRUE(layout) << view->inspector()->findChildren<LayoutGroup*>().size() << " groups, none shown";
    clickSegment(*layout->aspectControl(), 5);
    ASSERT_EQ(view->model()->outputAspect(), OutputAspect::Custom);
    NumberEntryBox* height = layout->customHeight()->box();
    height->beginEditing();
    height->textField()->selectAll();
    QTest::keyClicks(height->textField(), "16");
    QTest::keyClick(height->textField(), Qt::Key_Return);
    ASSERT_DOUBLE_EQ(view->model()->customAspectH(), 16);
    const QSize shown = view->overlay()->size();
    EXPECT_NEAR(double(shown.width()) / shown.height(), view->model()->customAspectRatio(), 0.02);
}

// The mask tool draws the rectangle that was dragged; the selected mask's
// handles resize it and its middle moves it.
TEST_F(EditorTabRoadTest, MasksAreDrawnAndResizedOnTheCanvas)
{
    auto view = open(Recording{movie, std::nullopt});
    EditorModel& model = *view->model();
    CanvasOverlay& overlay = *view->overlay();
    const QSizeF size = overlay.viewSize();
    clickRuler(*view, 2.0);
    const QRect dragged = drawMask(*view, QRectF(QPointF(0.4, 0.4), QPointF(0.6, 0.55)));
    const QPoint from = dragged.topLeft();
    const QPoint to = dragged.bottomRight();
    ASSERT_EQ(model.masks().size(), 1u);
    const QUuid id = model.masks()[0].id;
    ASSERT_EQ(view->state().selection.maskID, id);
    const auto drawn = view->canvas().maskFrame(id, size);
    ASSERT_TRUE(drawn);
    EXPECT_NEAR(drawn->rect.left(), from.x(), 3);
    EXPECT_NEAR(drawn->rect.right(), to.x(), 3);
    EXPECT_NEAR(drawn->rect.top(), from.y(), 3);
    EXPECT_NEAR(drawn->rect.bottom(), to.y(), 3);

    // The bottom right handle, dragged out, grows the mask there only.
    const QPoint corner = drawn->rect.bottomRight().toPoint();
    const QPoint pulled = corner + QPoint(40, 30);
    QTest::mousePress(&overlay, Qt::LeftButton, {}, corner);
    QTest::mouseMove(&overlay, corner + QPoint(20, 15));
    QTest::mouseMove(&overlay, pulled);
    ASSERT_EQ(view->state().selection.maskID, id);
    QTest::qWait(200);
    saveScreenshot(*view, "mask-resized");
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, pulled);
    const auto resized = view->canvas().maskFrame(id, size);
    ASSERT_TRUE(resized);
    EXPECT_NEAR(resized->rect.left(), drawn->rect.left(), 3);
    EXPECT_NEAR(resized->rect.top(), drawn->rect.top(), 3);
    EXPECT_NEAR(resized->rect.right(), pulled.x(), 3);
    EXPECT_NEAR(resized->rect.bottom(), pulled.y(), 3);
    EXPECT_EQ(view->state().selection.maskID, id);
}

// A mask turned to Blur in its editor blurs the preview's picture inside
// it, and only there.
TEST_F(EditorTabRoadTest, ABlurMaskBlursThePreview)
{
    auto view = open(Recording{movie, std::nullopt});
    if (!view->preview())
        GTEST_SKIP() << "no OpenGL preview on this platform";
    clickRuler(*view, 2.0);
    const QImage plain = previewPicture(*view);
    ASSERT_FALSE(plain.isNull());
    // Over the time code's digits: the most detail of the test picture.
    const QRect mask = drawMask(*view, QRectF(QPointF(0.1, 0.1), QPointF(0.45, 0.35)));
    ASSERT_EQ(view->model()->masks().size(), 1u);
    MaskEditor* editor = shownGroup<MaskEditor>(*view);
    ASSERT_TRUE(editor);
    clickSegment(*editor->kind(), 1);
    ASSERT_EQ(view->model()->masks()[0].mode, MaskMode::Blur);
    const QImage blurred = previewPicture(*view);
    saveScreenshot(*view, "blur-mask");

    // Well inside the mask, clear of its edge; and a strip below it.
    const QRect inside = mask.adjusted(mask.width() / 4, mask.height() / 4, -mask.width() / 4, -mask.height() / 4);
    const QRect outside(mask.left(), mask.bottom() + 10, mask.width(), mask.height() / 4);
    const double sharp = localContrast(plain, inside);
    ASSERT_GT(sharp, 2) << "the test picture has no detail there";
    EXPECT_LT(localContrast(blurred, inside), sharp * 0.4);
    EXPECT_NEAR(localContrast(blurred, outside), localContrast(plain, outside), 1.5);
}

// The second click of a double click on the timeline keeps its keys: a
// Shift double click on a clip adds to the selection rather than replacing it.
TEST_F(EditorTabRoadTest, TimelineDoubleClicksKeepTheirModifiers)
{
    const QString package = storedPackage("Two.ostrel", {{0, 2}, {2, 4}});
    auto view = open(Recording{package + "/" + ProjectPackage::videoMember, package});
    const std::vector<Clip> clips = view->model()->clips();
    ASSERT_EQ(clips.size(), 2u);
    QTest::mouseClick(&rows(*view), Qt::LeftButton, {}, rowPoint(*view, TimelineRow::Track, 1.0));
    ASSERT_EQ(view->state().selection.clipIDs, QSet<QUuid>{clips[0].id});
    QTest::mouseDClick(&rows(*view), Qt::LeftButton, Qt::ShiftModifier, rowPoint(*view, TimelineRow::Track, 3.0));
    QTest::mouseRelease(&rows(*view), Qt::LeftButton, Qt::ShiftModifier, rowPoint(*view, TimelineRow::Track, 3.0));
    EXPECT_TRUE(view->state().selection.clipIDs.contains(clips[0].id));
}

// Runs ffmpeg or ffprobe with the arguments; what it wrote to its output
// and to its error stream.
std::pair<QByteArray, QByteArray> runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(test::hangLimitMs()) || tool.exitCode() != 0)
        return {{}, "did not finish"};
    return {tool.readAllStandardOutput(), tool.readAllStandardError()};
}

// A pause whose time lies between two pictures of a 60 fps recording, after
// a trim and before a cut and a clip at twice the speed, exported at 60 fps
// through the tab's sheet: every picture comes at least a frame interval
// (less 0.5 ms) after the one before it, so FFmpeg decodes the file without
// a word. Every container takes its pictures' times from the same frame
// loop, so one export, the quicker MP4, shows it.
TEST_F(EditorTabRoadTest, APauseBetweenTwoPicturesKeepsEveryPictureAFrameApart)
{
    // A few seconds of small pictures: enough for a trim, a pause, a cut and
    // a faster clip, in an export under a second and a half long.
    const QString sixty = dir.path() + "/sixty.mov";
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=60:duration=3.2", "-c:v", "libx264",
                           "-pix_fmt", "yuv420p", "-g", "30", sixty}));
    auto delivery = std::make_shared<FakeExportDelivery>();
    EditorView::installExportDelivery(delivery);
    auto view = open(Recording{sixty, std::nullopt});
    if (!view->preview())
        GTEST_SKIP() << "exports compose with GL on the test display";
    EditorModel& model = *view->model();
    // The pause at 1.9515 s lies between the pictures at 1.95 and 1.9667.
    model.setClips({Clip{QUuid::createUuid(), 1.5, 2.2, std::nullopt}, Clip{QUuid::createUuid(), 2.7, 3.2, 2.0}});
    model.setDwells({Dwell{QUuid::createUuid(), 1.9515, 0.5}});

    const QString target = dir.path() + "/paused.mp4";
    delivery->target = target;
    ASSERT_NO_FATAL_FAILURE(exportThroughSheet(*view, 60));
    ASSERT_NO_FATAL_FAILURE(waitForExportRevealed(*view, *delivery, target));

    const auto [times, probeErrors] = runTool(
        "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of", "csv=p=0",
                    target});
    ASSERT_TRUE(probeErrors.isEmpty()) << probeErrors.toStdString();
    std::vector<double> pictures;
    for (const QByteArray& line : times.split('\n'))
        if (!line.trimmed().isEmpty())
            pictures.push_back(line.trimmed().toDouble());
    // 0.7 s of the first clip, 0.5 s of pause, 0.25 s of the second.
    ASSERT_GE(pictures.size(), size_t(1.4 * 60));
    for (std::size_t i = 1; i < pictures.size(); ++i)
        EXPECT_GE(pictures[i] - pictures[i - 1], 1.0 / 60 - 0.0005 - 0.0001)
            << "picture " << i << " at " << pictures[i] << " s, the one before at " << pictures[i - 1] << " s";

    const auto [ignored, decodeWarnings] =
        runTool("ffmpeg", {"-v", "warning", "-nostdin", "-i", target, "-f", "null", "-"});
    EXPECT_TRUE(decodeWarnings.isEmpty()) << decodeWarnings.toStdString();
}

// With no background the preview shows, where the picture is transparent,
// the tab's colour with the checkerboard of 8-pixel squares at 0.16 over it:
// in the GL view's own picture, which a window system may well compose as
// opaque (black where it is clear), and on the screen as the user sees it.
TEST_F(EditorTabRoadTest, ATransparentBackgroundShowsTheCheckerboardBehindTheCard)
{
    auto view = open(Recording{movie, std::nullopt});
    GlPreviewView* preview = view->preview();
    if (!preview || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the test display";
    activate(*view);
    EditorModel& model = *view->model();
    model.setShadowOn(false);
    model.setPaddingFraction(0.2);
    model.setBgType(BackgroundType::None);
    const QImage drawn = previewPicture(*view);
    ASSERT_FALSE(drawn.isNull());
    QCoreApplication::processEvents();
    screenshotOnScreen(*view, "transparent-background");
    const QRect area(preview->mapToGlobal(QPoint(0, 0)), preview->size());
    const QImage shown = view->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    ASSERT_EQ(shown.size(), area.size());
    ASSERT_EQ(drawn.size(), area.size());
    shown.save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/canvas/transparent-background-preview.png")));

    const QColor ground = view->palette().color(QPalette::Window);
    const auto expected = [&](int x, int y) {
        const int check = (x / 8 + y / 8) % 2 == 0 ? 191 : 255; // black at 64/255 over white, or white
        const auto mix = [&](int channel) { return qRound(channel * (1 - 0.16) + check * 0.16); };
        return QColor(mix(ground.red()), mix(ground.green()), mix(ground.blue()));
    };
    const auto distance = [](QColor a, QColor b) {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
    };
    // The padding's outer half is transparent: checks there, pixel for pixel.
    const QRect card(area.width() / 10, area.height() / 10, area.width() * 8 / 10, area.height() * 8 / 10);
    for (const auto& [name, picture] : {std::pair("the view's picture", drawn), std::pair("the screen", shown)}) {
        const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
        int compared = 0;
        int wrong = 0;
        std::string first;
        for (int y = 0; y < opaque.height(); ++y) {
            for (int x = 0; x < opaque.width(); ++x) {
                if (card.contains(x, y))
                    continue;
                ++compared;
                if (distance(opaque.pixelColor(x, y), expected(x, y)) > 1 && ++wrong == 1)
                    first = QStringLiteral("%1,%2: %3, not %4")
                                .arg(x)
                                .arg(y)
                                .arg(opaque.pixelColor(x, y).name(), expected(x, y).name())
                                .toStdString();
            }
        }
        EXPECT_GT(compared, 10000) << name;
        EXPECT_EQ(wrong, 0) << name << ", first at " << first;
        // The card itself shows the recording, not the checks.
        const QPoint middle = opaque.rect().center();
        EXPECT_GT(distance(opaque.pixelColor(middle), expected(middle.x(), middle.y())), 20) << name;
    }
    EXPECT_TRUE(preview->isLayerOpaque());
}

} // namespace
} // namespace ostrel::test
