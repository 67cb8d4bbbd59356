/*
 * These tests put a real timeline view in a shown window and drive it with mouse and key events,
 * then compare what the toolbar, canvas and rows show with the shared model and state. State
 * changes made through the widgets are read back from the state or the view's controller, and
 * requests to the outside are caught with signal spies. Label placement is checked without a
 * window, by passing rectangles straight to the painter's static functions. The screenshot tests
 * build their own model and state instead of using the fixture, and run the event loop before
 * saving so that pending layout changes are in the picture.
 */
#include "common/BuildFolder.h"
#include "timeline/TimelineBlocks.h"
#include "timeline/TimelineCanvas.h"
#include "timeline/TimelineLabels.h"
#include "timeline/TimelinePainter.h"
#include "timeline/TimelineToolbar.h"
#include "timeline/TimelineView.h"
#include "uikit/FButton.h"
#include "uikit/Theme.h"

#include "TimelineFixture.h"
#include "common/HangLimit.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// A window holding the timeline (and a text field), shown and active.
class TimelineWindow : public QWidget {
public:
    // The model and state are borrowed, so they must outlive the window. The field and the view
    // are children of the window and are deleted with it.
    TimelineWindow(EditorModel* model, TimelineState* state)
    {
        auto* column = new QVBoxLayout(this);
        field = new QLineEdit(this);
        column->addWidget(field);
        view = new TimelineView(model, state, this);
        column->addWidget(view);
        resize(900, 260);
        show();
        activateWindow();
        // Keyboard focus needs an active window, so the tests that call setFocus rely on this. The
        // result of the wait for exposure is dropped on purpose: a late window does not fail the
        // test here.
        QApplication::setActiveWindow(this);
        (void)QTest::qWaitForWindowExposed(this, test::hangLimitMs());
    }
    QLineEdit* field;
    TimelineView* view;
};

// Returns false when the image can't be written. The result of mkpath isn't looked at, so a folder
// that could not be made also shows up as a failed save.
bool saveShot(QWidget* widget, const QString& name)
{
    const QString folder = ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER));
    QDir().mkpath(folder);
    // The image has twice the widget's size in pixels and a pixel ratio of 2, so painting still
    // uses the widget's own coordinates: a 900 by 260 widget gives 1800 by 520 pixels.
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so it is filled before rendering; whatever the widget
    // leaves unpainted then shows the theme's background.
    image.fill(Theme::windowBackground());
    widget->render(&image);
    return image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Gives each lane something to draw. The clips leave out source 8–9 and 16–17, and the middle one
// runs at double speed, so its 7 s of source take 3.5 s. The two notes overlap from 5 to 7, which
// makes the lane deal with items that share time.
void fillDocument(EditorModel& model, TimelineState& state)
{
    state.setDuration(30);
    model.setClips({makeClip(0, 8), makeClip(9, 16, 2.0), makeClip(17, 30)});
    model.setDwells({makeDwell(4, 1.5), makeDwell(22, 1)});
    ZoomSegment manual = makeSegment(1, 4);
    manual.level = 2;
    manual.mode = ZoomSegment::Mode::Manual;
    model.setZoomSegments({manual, makeSegment(10, 14), makeSegment(20, 26)});
    Annotation first;
    first.start = 2;
    first.end = 7;
    first.text = "Click Export to finish";
    Annotation second;
    second.start = 5;
    second.end = 9;
    second.text = "Overlapping note";
    model.setAnnotations({first, second});
    MaskRegion blur;
    blur.mode = MaskMode::Blur;
    blur.start = 18;
    blur.end = 27;
    MaskRegion highlight;
    highlight.start = 3;
    highlight.end = 6;
    model.setMasks({blur, highlight});
    model.setEnterAnimation(CardAnimationType::Fade);
    model.setEnterDuration(1.5);
    model.setEnterHold(true);
    model.setExitAnimation(CardAnimationType::Slide);
    model.setExitDuration(1);
    state.setCurrent(11);
}

} // namespace

// A tab's timeline is hidden while another tab shows; the window may change
// size meanwhile. Shown again, it spans its new width at once.
TEST_F(TimelineFixture, ShownAgainAfterAResizeItSpansTheNewWidthAtOnce)
{
    TimelineWindow window(&model, &state);
    ASSERT_EQ(window.view->canvas()->width(), window.view->width());
    window.view->hide();
    window.resize(1300, 260);
    // A layout passes over hidden widgets, so the view still has its old width after these events.
    // Only the show below brings it to the new one.
    QCoreApplication::processEvents();
    window.view->show();
    QCoreApplication::processEvents();
    // Shows that the view itself has grown, the layout's margins taking only a little of the 1300
    // points. Without this the next check would also pass with view and canvas both at the old
    // width.
    EXPECT_GT(window.view->width(), 1200);
    EXPECT_EQ(window.view->canvas()->width(), window.view->width());
}

// The count follows three inputs: a space on the canvas raises it to 1, a space in the text field
// leaves it there, and the play button raises it to 2.
TEST_F(TimelineFixture, SpaceTogglesPlaybackUnlessATextFieldHasFocus)
{
    TimelineWindow window(&model, &state);
    QSignalSpy requests(window.view, &TimelineView::togglePlayRequested);
    window.view->canvas()->setFocus();
    QTest::keyClick(window.view->canvas(), Qt::Key_Space);
    EXPECT_EQ(requests.count(), 1);
    window.field->setFocus();
    QTest::keyClick(window.field, Qt::Key_Space);
    EXPECT_EQ(requests.count(), 1);
    // The space must also arrive as text; a view that swallowed the key without asking for
    // playback would pass the count alone.
    EXPECT_EQ(window.field->text(), " ");
    QTest::mouseClick(window.view->toolbar()->playButton(), Qt::LeftButton);
    EXPECT_EQ(requests.count(), 2);
}

TEST_F(TimelineFixture, ToolbarTogglesToolsAndEscapeEndsThePauseTool)
{
    TimelineWindow window(&model, &state);
    TimelineToolbar* toolbar = window.view->toolbar();
    QTest::mouseClick(toolbar->pauseCard(), Qt::LeftButton);
    EXPECT_TRUE(state.dwellMode());
    // The card's look follows this property. Reading a property that doesn't exist gives false, so
    // this check for true is what gives the later check for false its meaning.
    EXPECT_TRUE(toolbar->pauseCard()->property("active").toBool());
    window.view->canvas()->setFocus();
    QTest::keyClick(window.view->canvas(), Qt::Key_Escape);
    EXPECT_FALSE(state.dwellMode());
    EXPECT_FALSE(toolbar->pauseCard()->property("active").toBool());

    QTest::mouseClick(toolbar->splitCard(), Qt::LeftButton);
    EXPECT_TRUE(state.cutMode());
    QTest::mouseClick(toolbar->loopCard(), Qt::LeftButton);
    EXPECT_TRUE(state.loopEnabled());
    EXPECT_FALSE(toolbar->autoButton()->isEnabled()); // at 1×
    // isHidden tells whether the card itself was hidden, whatever its parents do. The card stays
    // hidden until the view is told that cropping is available.
    EXPECT_TRUE(toolbar->cropCard()->isHidden());
    window.view->setCropAvailable(true);
    EXPECT_FALSE(toolbar->cropCard()->isHidden());

    // A selection has to exist first, or the click on the bare toolbar would have nothing to
    // clear.
    state.setSelectedClipIDs({model.clips()[0].id});
    QTest::mouseClick(toolbar, Qt::LeftButton, {}, QPoint(200, 10)); // outside its buttons
    EXPECT_TRUE(state.selectedClipIDs().isEmpty());

    controller.setTimelineZoom(9); // the view's own controller is separate
    // The zoom stops at 4, so asking for 9 gives 4. The view's zoom is still 1× afterwards, as
    // this is the fixture's controller.
    EXPECT_EQ(controller.timelineZoom(), 4);
    window.view->controller()->setTimelineZoom(3);
    EXPECT_TRUE(toolbar->autoButton()->isEnabled());
    // The canvas grows to zoom times the width of its parent, here three times, rather than
    // scaling what it draws.
    EXPECT_EQ(window.view->canvas()->width(), window.view->canvas()->parentWidget()->width() * 3);
    QTest::mouseClick(toolbar->autoButton(), Qt::LeftButton);
    // The return to 1× is waited for with the event loop running, so it need not be complete when
    // the click returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.view->controller()->timelineZoom() == 1; }, test::hangLimitMs()));
}

TEST_F(TimelineFixture, LanesShowWithTheirItems)
{
    TimelineWindow window(&model, &state);
    // Asks the controller again on each call, so every check sees the lanes as they are after the
    // latest model change.
    const auto rows = [&] { return window.view->controller()->rows(); };
    model.setAutoZoomEnabled(false);
    EXPECT_FALSE(rows().showZoomLane);
    EXPECT_FALSE(rows().showAnnotationLane);
    model.setAutoZoomEnabled(true);
    EXPECT_TRUE(rows().showZoomLane);
    Annotation note;
    note.start = 1;
    note.end = 2;
    model.setAnnotations({note});
    MaskRegion mask;
    // A mask with default values is enough to give its lane a place; the checks below look at
    // where that lane sits.
    model.setMasks({mask});
    EXPECT_TRUE(rows().showAnnotationLane);
    EXPECT_EQ(rows().top(TimelineRow::MaskLane), rows().top(TimelineRow::AnnotationLane) + 38);
    const int tall = window.view->canvas()->height();
    // The model's copy of the note carries the same id, so the local note can name the one to
    // delete.
    window.view->controller()->deleteAnnotation(note.id);
    EXPECT_FALSE(rows().showAnnotationLane);
    EXPECT_EQ(rows().top(TimelineRow::MaskLane), rows().top(TimelineRow::ZoomLane) + 38); // the mask lane moves up
    // Only growth is ruled out: the canvas may keep its height when a lane goes.
    EXPECT_LE(window.view->canvas()->height(), tall);
}

TEST_F(TimelineFixture, PointerOnTheCanvasDrivesTheRows)
{
    TimelineWindow window(&model, &state);
    TimelineCanvas* canvas = window.view->canvas();
    QSignalSpy viewSeeks(window.view, &TimelineView::seekRequested);
    QSignalSpy previews(window.view, &TimelineView::previewFrameRequested);
    const TimelineController* c = window.view->controller();
    const double rowW = canvas->rowWidth();
    // Turns a point inside the track row into canvas coordinates, so the test does not depend on
    // where the row lies. Half the row's width stands for 5 s, the time expected below.
    const QPointF middle = canvas->toContent(TimelineRow::Track, {rowW / 2, 15});
    QTest::mouseMove(canvas, middle.toPoint());
    EXPECT_TRUE(c->hoverX());
    // At least one, not exactly one, since a single move can reach the canvas as more than one
    // event.
    EXPECT_GE(previews.count(), 1);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, middle.toPoint());
    EXPECT_EQ(state.selectedClipIDs().size(), 1);
    ASSERT_GE(viewSeeks.count(), 1);
    // The pointer position is rounded to whole points. On an 800-point row of 10 s half a point is
    // about 0.006 s, well within the tolerance.
    EXPECT_NEAR(viewSeeks.last()[0].toDouble(), 5, 0.05);
}

TEST(TimelineScreenshots, EveryLaneInBothAppearances)
{
    AppSettings::registerDefaults();
    for (bool dark : {true, false}) {
        Theme::setManualDark(dark);
        EditorModel model;
        TimelineState state;
        fillDocument(model, state);
        TimelineWindow window(&model, &state);
        TimelineController* c = window.view->controller();
        // Selects an item in three lanes at once, so one picture shows the selected look of a
        // note, a zoom segment and a pause.
        state.setSelectedAnnotationID(model.annotations()[0].id);
        state.setSelectedSegmentID(model.zoomSegments()[0].id);
        state.setSelectedDwellID(model.dwells()[0].id);
        const QPointF hover = window.view->canvas()->toContent(TimelineRow::Track, {600, 15});
        QTest::mouseMove(window.view->canvas(), hover.toPoint());
        // The height comes from the view's size hint, which depends on the lanes shown; the extra
        // 80 points leave room for the text field and the margins.
        window.resize(900, window.view->sizeHint().height() + 80);
        QApplication::processEvents();
        EXPECT_TRUE(saveShot(window.view, dark ? "timeline-dark" : "timeline-light"));

        // An edge trim in progress: the range outline and the trim chip.
        const double w = window.view->canvas()->rowWidth();
        // This is a copy from before the trim. Press, move and release all take their positions
        // from it, so they stay put while the clip's edge moves.
        const TimelineLayout layout = c->layout();
        const auto spans = layout.clipSpans(w);
        // Takes the second clip 4 points inside its right end, which grabs the trailing edge, and
        // pulls it 56 points to the left.
        c->press(TimelineRow::Track, {spans[1].x2 - 4, 15}, w, Qt::NoModifier);
        c->move({spans[1].x2 - 60, 15}, w);
        QApplication::processEvents();
        EXPECT_TRUE(saveShot(window.view, dark ? "timeline-trim-dark" : "timeline-trim-light"));
        // Ends the trim at the point of the last move, so no drag is in progress when the tool and
        // zoom change below.
        c->release({spans[1].x2 - 60, 15}, w);

        c->toggleDwellMode();
        c->setTimelineZoom(2.5);
        // The canvas takes its zoomed width here. The row width read next must be the new one, or
        // the hover position would be worked out for the wrong scale.
        QApplication::processEvents();
        const double zoomedW = window.view->canvas()->rowWidth();
        // The layout is fetched again because the trim has changed the second clip since the first
        // copy.
        const TimelineLayout zoomed = c->layout();
        c->hover(TimelineRow::Track, {zoomed.playheadX(zoomed.clipSpans(zoomedW), zoomedW) + 120, 15}, zoomedW);
        QApplication::processEvents();
        EXPECT_TRUE(saveShot(window.view, dark ? "timeline-pause-tool-zoomed-dark" : "timeline-pause-tool-zoomed-light"));
    }
    // The appearance is global to the process and the last pass leaves it light, so it is set to
    // dark again for the tests that follow.
    Theme::setManualDark(true);
}

TEST_F(TimelineFixture, PlayheadLabelHidesTheRulerLabelsItWouldCover)
{
    // Playheads on a ruler label, half over one, between two and at both ends.
    const std::vector<ClipSpan> spans = controller.layout().clipSpans(w);
    const double total = controller.layout().total();
    // An empty rectangle covers nothing, so this is the full set of labels to compare each drawn
    // set with.
    const auto everyLabel = TimelinePainter::rulerLabels(w, total, QRectF());
    ASSERT_GE(everyLabel.size(), 3u);
    bool hidSome = false;
    for (double t : {0.0, 0.45, 1.0, 1.55, 4.9, 5.0, 9.7, 10.0}) {
        // The playhead's label and position below are both read from this time, so it has to be
        // set first. The clip spans don't depend on it and are worked out once.
        state.setCurrent(t);
        const QRectF pill =
            TimelinePainter::playheadLabelRect(controller.playheadLabel(), controller.layout().playheadX(spans, w), w);
        // The label stays on the ruler at both ends.
        EXPECT_GE(pill.left(), 0) << "at " << t;
        EXPECT_LE(pill.right(), w) << "at " << t;
        const auto drawn = TimelinePainter::rulerLabels(w, total, pill);
        for (const TimelinePainter::RulerLabel& label : drawn)
            EXPECT_FALSE(label.rect.intersects(pill)) << "at " << t << " s the playhead covers " << label.text.toStdString();
        // Only the covered labels go: the others keep their places.
        for (const TimelinePainter::RulerLabel& label : everyLabel) {
            // Text and rectangle must both match exactly, so a label that was shifted to make room
            // counts as gone.
            const bool kept = std::any_of(drawn.begin(), drawn.end(), [&](const TimelinePainter::RulerLabel& d) {
                return d.text == label.text && d.rect == label.rect;
            });
            // A label goes exactly when it comes within 4 points of the pill sideways. With a pill
            // from 100 to 140, a label ending at 97 goes and one ending at 95 stays.
            EXPECT_EQ(kept, !label.rect.intersects(pill.adjusted(-4, 0, 4, 0))) << label.text.toStdString();
        }
        hidSome = hidSome || drawn.size() < everyLabel.size();
    }
    // If no playhead ever touched a label, the checks in the loop would hold without testing any
    // hiding.
    EXPECT_TRUE(hidSome);
}

TEST(TimelineScreenshots, PlayheadOverARulerLabel)
{
    AppSettings::registerDefaults();
    EditorModel model;
    TimelineState state;
    fillDocument(model, state);
    TimelineWindow window(&model, &state);
    window.resize(900, window.view->sizeHint().height() + 80);
    QApplication::processEvents();
    // Just past the third ruler label, where the pill would cover half of it.
    const double w = window.view->canvas()->rowWidth();
    const TimelineLayout layout = window.view->controller()->layout();
    const auto labels = TimelinePainter::rulerLabels(w, layout.total(), QRectF());
    ASSERT_GE(labels.size(), 3u);
    const double labelX = labels[2].rect.center().x();
    // displayHit turns a position on the row back into a time, so the playhead lands 12 points
    // right of the label's centre whatever the row's width is.
    state.setCurrent(layout.displayHit(labelX + 12, w).time);
    QApplication::processEvents();
    EXPECT_TRUE(saveShot(window.view, "timeline-playhead-over-label"));
}

TEST(ClipLengthLabel, StepsAsideFromPauseMarkersOrHides)
{
    // A 300-point clip centred at x = 150 on a 30-point row; markers are
    // 20-point blocks inside the row unless a case says otherwise.
    const QRectF block(0, 0, 300, 30);
    const auto marker = [](double left, double width = 20, double top = 4) { return QRectF(left, top, width, 22); };
    const QString text = QStringLiteral("8s");
    // The label's width depends on the font, so it is measured here with no markers about, and the
    // expected centres are written in terms of its half width.
    const std::optional<QRectF> free = TimelinePainter::clipLengthLabelRect(block, text, {});
    ASSERT_TRUE(free);
    EXPECT_DOUBLE_EQ(free->center().x(), 150);
    const double half = free->width() / 2;

    struct Case {
        const char* name;
        std::vector<QRectF> pauses;
        std::optional<double> centreX; // nothing: hidden
    };
    // The label keeps 4 points of air and moves to the nearer side. A marker at 142–162 has its
    // left edge nearer to 150, so the label ends at 138. One that ends 2 points before the label
    // pushes it right by the missing 2, to a centre of 152. Between 130–150 and 155–175 only 5
    // points are free, so the label goes left of both. Gaps of 10 points at the edges or between
    // markers are too narrow, and the label hides.
    const std::vector<Case> cases = {
        {"far from the centre", {marker(20), marker(260)}, 150},
        {"in another row", {marker(140, 20, 40)}, 150},
        {"on the centre, nearer its left", {marker(142)}, 142 - 4 - half},
        {"left of the centre, within the air", {marker(150 - half - 22)}, 150 - half - 2 + 4 + half},
        {"both sides near, the gap between too narrow", {marker(130), marker(155)}, 130 - 4 - half},
        {"covering all but the edges", {marker(0, 290)}, std::nullopt},
        {"a wide marker at each end and one at the centre", {marker(0, 120), marker(130, 40), marker(180, 120)},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRectF> label = TimelinePainter::clipLengthLabelRect(block, text, c.pauses);
        // Has to stop the test on a mismatch, since the checks below read both optionals.
        ASSERT_EQ(label.has_value(), c.centreX.has_value());
        if (!label)
            continue;
        EXPECT_NEAR(label->center().x(), *c.centreX, 1e-9);
        // The label may move but not shrink to fit a gap.
        EXPECT_EQ(label->size(), free->size());
        EXPECT_TRUE(block.contains(*label));
        for (const QRectF& pause : c.pauses)
            EXPECT_FALSE(label->intersects(pause));
    }
}

TEST_F(TimelineFixture, ClipLengthLabelsKeepClearOfPauseMarkers)
{
    // Pauses at the middle of the first clip, at the edge of a label and
    // near the second clip's centre, as the painter lays them out.
    model.setClips({makeClip(0, 8), makeClip(8.5, 10)});
    // The first pause sits at the middle of the 0–8 clip, where its label would be centred.
    model.setDwells({makeDwell(4, 0.4), makeDwell(8.9, 0.3)});
    const TimelineLayout layout = controller.layout();
    const std::vector<ClipSpan> spans = layout.clipSpans(w);
    std::vector<QRectF> pauses;
    for (const Dwell& dwell : layout.activeDwells())
        pauses.push_back(TimelineBlocks::dwell(layout, dwell, w));
    // Both pauses fall inside a clip and so both count as active; with one missing the loop below
    // would test less than it seems to.
    ASSERT_EQ(pauses.size(), 2u);
    int moved = 0;
    for (const ClipSpan& span : spans) {
        const QRectF block = TimelineBlocks::clip(span, spans.size(), w);
        const QString text = TimelineLabels::clipLength(TimelineLayout::outputLength(span.clip));
        const std::optional<QRectF> label = TimelinePainter::clipLengthLabelRect(block, text, pauses);
        // A hidden label is a valid outcome for a clip too short to hold it beside a pause.
        if (!label)
            continue;
        EXPECT_TRUE(block.contains(*label));
        for (const QRectF& pause : pauses)
            EXPECT_FALSE(label->intersects(pause)) << text.toStdString();
        // Adds 1 for a label more than half a point off its clip's centre, so rounding does not
        // count as a move.
        moved += std::abs(label->center().x() - block.center().x()) > 0.5;
    }
    // At least one label must have been pushed aside, or the pauses were never in the way.
    EXPECT_GE(moved, 1);
}

TEST(TimelineScreenshots, ClipLengthLabelBesideAPause)
{
    AppSettings::registerDefaults();
    EditorModel model;
    TimelineState state;
    state.setDuration(12);
    model.setClips({makeClip(0, 8), makeClip(8, 12)});
    // The pause is at the middle of the first clip, so that clip's label has to step aside, while
    // the second clip has no pause and shows the usual place.
    model.setDwells({makeDwell(4, 0.6)});
    TimelineWindow window(&model, &state);
    window.resize(900, window.view->sizeHint().height() + 80);
    QApplication::processEvents();
    EXPECT_TRUE(saveShot(window.view, "timeline-clip-label-beside-pause"));
}
