/*
 * Drives a canvas with hovers, drags, key presses and direct calls, then checks what reached the
 * editor's annotations, masks and camera and what the shared state says is selected, hovered or
 * edited. Points are canvas points in a view of 1000 by 500, while stored positions are fractions
 * of the video, so (500, 250) is (0.5, 0.5). The transport decides the time at which something is
 * visible, and the clock has to be advanced by hand for the camera glide to progress. Gestures run
 * as change calls followed by an end call, and several outcomes, such as the snap to an anchor,
 * come only with that end.
 */
#include "CanvasFixture.h"

namespace ostrel::test {
namespace {

using Canvas = CanvasFixture;

TEST_F(Canvas, EmptyTextMeasuresAsASpaceAndKeepsItsPadding)
{
    const QSizeF empty = CanvasEditing::chipSize("", AnnotationAlign::Center, 1, 59);
    const QSizeF space = CanvasEditing::chipSize(" ", AnnotationAlign::Center, 1, 59);
    EXPECT_EQ(empty, space);
    // Even with nothing typed the chip stays wider than 44 and taller than 24, so it keeps an area
    // that can be seen and hit.
    EXPECT_GT(empty.width(), 44);
    EXPECT_GT(empty.height(), 24);
    const QSizeF large = CanvasEditing::chipSize("Hi", AnnotationAlign::Left, 1.45, 59);
    const QSizeF medium = CanvasEditing::chipSize("Hi", AnnotationAlign::Left, 1.0, 59);
    // The full width has to scale by 1.45, padding included; padding of a fixed size would make
    // the ratio fall short.
    EXPECT_NEAR(large.width(), medium.width() * 1.45, 1e-9);
}

TEST_F(Canvas, AnnotationHitsTable)
{
    // The two chips share a place and meet in time: the first runs from 2 to 4, the second from 0
    // to 2. As both ends are inclusive, both are visible at exactly 2.0.
    const Annotation first = addAnnotation(0.5, 0.5, 2.0, 4.0);
    const Annotation second = addAnnotation(0.5, 0.5, 0, 2.0);
    // The edge cases below are built from half this size, so text, scale and font size (5% of the
    // view height, 25 points here) must agree with the chips being hit. The tolerance then lies
    // between 3.9 and 4.1 points beyond the edge.
    const QSizeF chip = CanvasEditing::chipSize("Hello", AnnotationAlign::Center, 1, view.height() * 0.05);
    const QPointF centre(500, 250);
    struct Case {
        double time;
        QPointF point;
        std::optional<QUuid> hit;
    };
    const Case cases[] = {
        {2.0, centre, second.id},                                               // both visible: the later wins
        {4.0, centre, first.id},                                                // at its end
        {4.001, centre, std::nullopt},                                          // just after
        {3.0, centre + QPointF(chip.width() / 2 + 3.9, 0), first.id},           // inside the tolerance
        {3.0, centre + QPointF(0, chip.height() / 2 + 4.1), std::nullopt},      // outside it
    };
    for (const Case& c : cases) {
        transport.setCurrent(c.time);
        EXPECT_EQ(canvas.hitAnnotation(c.point, view), c.hit) << c.time << " " << c.point.x();
    }
}

TEST_F(Canvas, MaskHitsTable)
{
    // The right edge lies at 0.6, or 600 points, so the cases at 604.9 and 605.1 bracket a
    // tolerance of 5 points. Unlike an annotation, a mask can't be hit at its exact end time.
    const MaskRegion m = addMask(0.5, 0.5, 0.2, 0.2, 1.0, 5.0);
    struct Case {
        double time;
        QPointF point;
        bool hit;
    };
    const Case cases[] = {
        {2.0, {500, 250}, true},
        {2.0, {(0.6 + 0.0049) * 1000, 250}, true},
        {2.0, {(0.6 + 0.0051) * 1000, 250}, false},
        {1.0, {500, 250}, false}, // the first instant: alpha 0
        {5.0, {500, 250}, false},
    };
    for (const Case& c : cases) {
        transport.setCurrent(c.time);
        EXPECT_EQ(canvas.hitMask(c.point, view).has_value(), c.hit) << c.time << " " << c.point.x();
    }
    // Past the mask's end at 5.0 there is no frame for it, although the mask is still in the
    // editor.
    transport.setCurrent(5.5);
    EXPECT_FALSE(canvas.maskFrame(m.id, view));
}

TEST_F(Canvas, AnnotationHidesTheMaskUnderItFromHover)
{
    addMask(0.5, 0.5, 0.6, 0.6);
    addAnnotation(0.5, 0.5);
    canvas.hover(QPointF(500, 250), view);
    EXPECT_TRUE(state.hoveredAnnotationID);
    EXPECT_FALSE(state.hoveredPreviewMaskID);
    EXPECT_EQ(canvas.viewerCursor(), Qt::OpenHandCursor);
    state.annotateMode = true;
    // No hover call comes between: the tool's cursor wins over the hovered chip still held in the
    // state.
    EXPECT_EQ(canvas.viewerCursor(), Qt::CrossCursor);
    // This point is inside the mask, which covers 200 to 800 by 100 to 400, but clear of the chip
    // in the middle.
    canvas.hover(QPointF(300, 150), view);
    EXPECT_FALSE(state.hoveredAnnotationID);
    EXPECT_TRUE(state.hoveredPreviewMaskID);
    canvas.hover(std::nullopt, view);
    EXPECT_FALSE(state.hoveredPreviewMaskID);
}

TEST_F(Canvas, AnnotateToolPlacesOnReleaseAndTurnsOff)
{
    state.annotateMode = true;
    editor.cameraPath = "/camera.mov"; // a press on the bubble does nothing with the tool on
    drag({850, 400}, {200, 100});
    ASSERT_EQ(editor.annotations().size(), 1u);
    const Annotation& a = editor.annotations()[0];
    // The release point alone decides the place: 200 / 1000 and 100 / 500 both give 0.2, wherever
    // the press was.
    EXPECT_DOUBLE_EQ(a.x, 0.2);
    EXPECT_DOUBLE_EQ(a.y, 0.2);
    EXPECT_EQ(a.text, "Text");
    EXPECT_DOUBLE_EQ(a.start, 0.5);
    EXPECT_DOUBLE_EQ(a.end, 3.5);
    EXPECT_EQ(state.selection.annotationID, a.id);
    EXPECT_FALSE(state.annotateMode);
    EXPECT_FALSE(editor.cameraDragCenter);
    // Placing the first chip turned the tool off, so it has to be armed again before the next
    // drag.
    state.annotateMode = true;
    drag({-100, 100}, {-100, 100}); // well outside the video
    EXPECT_EQ(editor.annotations().size(), 1u);
}

TEST_F(Canvas, MaskToolDrawsOrPlacesADefaultRegion)
{
    struct Case {
        QPointF from;
        QPointF to;
        bool shift;
        QRectF expected; // in video UV
    };
    // With Shift the longer side wins: 200 by 50 points becomes 200 by 200, which is 0.2 of the
    // width but 0.4 of the height. The 8-point drag instead gives a region of 0.3 by 0.2.
    const Case cases[] = {
        {{100, 100}, {300, 200}, false, {0.1, 0.2, 0.2, 0.2}},
        {{100, 100}, {300, 150}, true, {0.1, 0.2, 0.2, 0.4}},   // Shift: square on the canvas
        {{100, 100}, {108, 200}, false, {0.0, 0.3, 0.3, 0.2}},  // too thin: a default region at the release
    };
    for (const Case& c : cases) {
        // Emptying the list makes mask(0) the region drawn by this case; the tool is armed anew
        // because each drawing turns it off.
        editor.setMasks({});
        state.maskDrawMode = true;
        drag(c.from, c.to, c.shift);
        ASSERT_EQ(editor.masks().size(), 1u);
        const MaskRegion& m = mask(0);
        EXPECT_NEAR(m.x - m.w / 2, std::max(0.0, c.expected.x()), 1e-9);
        EXPECT_NEAR(m.w, c.expected.width(), 1e-9);
        EXPECT_NEAR(m.h, c.expected.height(), 1e-9);
        EXPECT_EQ(m.cornerRadiusPx, 24);
        EXPECT_FALSE(state.maskDrawMode);
        EXPECT_FALSE(state.maskDraft);
    }
    // The last case is still in place: released at x 0.108, a region 0.3 wide would start at
    // -0.042, so its centre is moved to 0.15.
    EXPECT_NEAR(mask(0).x, 0.15, 1e-9); // the default centre held inside the video
}

TEST_F(Canvas, CameraBubbleDragClampsAndGlidesToTheNearestAnchor)
{
    editor.cameraPath = "/camera.mov";
    // Start and current point are equal, so this is the press alone, which already takes hold of
    // the bubble.
    canvas.canvasChange({{850, 400}, {850, 400}}, view);
    ASSERT_TRUE(state.cameraGrab);
    canvas.canvasChange({{850, 400}, {-500, -500}}, view);
    ASSERT_TRUE(editor.cameraDragCenter);
    EXPECT_GE(editor.cameraDragCenter->x(), 0.02);
    EXPECT_DOUBLE_EQ(editor.cameraDragCenter->y(), 0.02);
    // The release opens the webcam settings and starts the glide; the anchor is checked only after
    // the clock has run on.
    canvas.canvasEnd({{850, 400}, {-500, -500}}, 1, view);
    EXPECT_EQ(state.settingsGroup, PanelGroup::Webcam);
    EXPECT_TRUE(canvas.glideRuns());
    clock.advance(0.1);
    // A second press stops the glide where it is.
    const QPointF during = *editor.cameraDragCenter;
    // The bubble's rectangle is moved to where the glide has brought it, turning fractions back
    // into points, so that the second press lands on it.
    bubble.moveCenter({during.x() * 1000, during.y() * 500});
    canvas.canvasChange({bubble.center(), bubble.center()}, view);
    EXPECT_FALSE(canvas.glideRuns());
    canvas.canvasEnd({bubble.center(), bubble.center()}, 1, view);
    // The second release has to start a new glide. Once it has finished, the anchor is set and the
    // temporary drag centre is gone.
    clock.advance(0.3);
    EXPECT_EQ(editor.cameraAnchor(), CameraAnchor::TopLeft);
    EXPECT_FALSE(editor.cameraDragCenter);
}

TEST_F(Canvas, HalfwayBetweenAnchorsPicksTheEarlierOne)
{
    editor.cameraPath = "/camera.mov";
    // Starting from a far anchor shows that the snap really chose one. The point at x 287.5 is
    // 212.5 points from both centres, and the tie goes to top left.
    editor.setCameraAnchor(CameraAnchor::BottomRight);
    // Half-way between the top-left and top centres.
    editor.cameraDragCenter = QPointF((75 + 500) / 2.0 / 1000, 50.0 / 500);
    canvas.snapCameraToNearestAnchor(view);
    clock.advance(0.3);
    EXPECT_EQ(editor.cameraAnchor(), CameraAnchor::TopLeft);
}

TEST_F(Canvas, ChipGesturesTable)
{
    const Annotation chip = addAnnotation(0.5, 0.5);
    addMask(0.5, 0.5, 0.5, 0.5);
    // A press on a chip over a region takes the chip; 3 points move nothing.
    drag({500, 250}, {503, 250});
    EXPECT_EQ(state.selection.annotationID, chip.id);
    EXPECT_FALSE(state.selection.maskID);
    EXPECT_DOUBLE_EQ(editor.annotations()[0].x, 0.5);
    // Past 4 points the anchor jumps to the pointer.
    drag({520, 250}, {600, 300});
    // The press was 20 points right of the centre, yet x becomes 600 / 1000 = 0.6 and not 0.58: a
    // chip doesn't keep its grab offset, as a mask does.
    EXPECT_DOUBLE_EQ(editor.annotations()[0].x, 0.6);
    EXPECT_DOUBLE_EQ(editor.annotations()[0].y, 0.6);
    // Shift and Alt drag a copy; the pressed chip stays.
    drag({600, 300}, {700, 300}, true, true);
    // The copy is appended and becomes the selection, so the rest of the drag moves index 1 while
    // index 0 stays at 0.6.
    ASSERT_EQ(editor.annotations().size(), 2u);
    EXPECT_DOUBLE_EQ(editor.annotations()[0].x, 0.6);
    EXPECT_DOUBLE_EQ(editor.annotations()[1].x, 0.7);
    EXPECT_EQ(state.selection.annotationID, editor.annotations()[1].id);
    EXPECT_NE(editor.annotations()[1].id, chip.id);
}

TEST_F(Canvas, DoubleClickEditsInPlaceAndPausesPlayback)
{
    const Annotation chip = addAnnotation(0.5, 0.5);
    transport.togglePlay();
    drag({500, 250}, {500, 250}, false, false, 3); // a triple click is a single click
    EXPECT_FALSE(state.editingAnnotationID);
    drag({500, 250}, {500, 250}, false, false, 2);
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_EQ(state.editingAnnotationID, chip.id);
    EXPECT_EQ(editor.hiddenAnnotationID, chip.id);
    canvas.setEditedText(QString(41, u'x'));
    // Text is cut at 40 characters while it is being set, before any commit.
    EXPECT_EQ(editor.annotations()[0].text.size(), 40u);
    canvas.setEditedText("   ");
    canvas.commitAnnotationEdit();
    // Text of spaces alone falls back to "Text" on commit, whereas the spaces around other
    // characters are kept, as " a " shows below.
    EXPECT_EQ(editor.annotations()[0].text, "Text");
    EXPECT_FALSE(editor.hiddenAnnotationID);
    // The edit is reopened by setting its id directly, without a second double click.
    state.editingAnnotationID = chip.id;
    canvas.setEditedText(" a ");
    canvas.commitAnnotationEdit();
    EXPECT_EQ(editor.annotations()[0].text, " a ");
}

TEST_F(Canvas, ClickOnEmptyCanvasClearsEverySelection)
{
    // Random ids are enough here, since clearing a selection doesn't depend on a matching item.
    // One point of travel still counts as a click; 30 points make a drag.
    state.selection.dwellID = QUuid::createUuid();
    state.selection.maskID = QUuid::createUuid();
    state.settingsGroup = PanelGroup::Webcam;
    drag({50, 50}, {51, 50});
    EXPECT_FALSE(state.hasSelection());
    EXPECT_EQ(state.settingsGroup, PanelGroup::Frame);
    state.selection.dwellID = QUuid::createUuid();
    drag({50, 50}, {80, 50}); // a drag on empty canvas does nothing
    EXPECT_TRUE(state.selection.dwellID);
}

TEST_F(Canvas, MaskRegionMovesKeepingItsGrabOffsetInCanvasPoints)
{
    addMask(0.5, 0.5, 0.2, 0.2);
    // Grabbed 20 points right of its centre and dragged by 100 points: the
    // move is measured on the canvas, wherever the move area lies.
    canvas.maskMoveChange(mask(0).id, {{520, 250}, {620, 250}}, view);
    // The 100 points of travel are added to the centre: 500 + 100 gives 0.6, while a jump to the
    // pointer would give 0.62.
    EXPECT_NEAR(mask(0).x, 0.6, 1e-9);
    canvas.maskMoveChange(mask(0).id, {{520, 250}, {-300, 250}}, view);
    // Only the centre is held to the video, so a region 0.2 wide may hang over the edge by half
    // its width.
    EXPECT_DOUBLE_EQ(mask(0).x, 0.0); // the centre stops at the edge
    canvas.maskMoveEnd();
    EXPECT_FALSE(state.draggedMaskID);
}

TEST_F(Canvas, MaskResizeTable)
{
    struct Case {
        MaskHandle handle;
        QPointF to;
        QRectF expected; // left, top, width, height in video UV
    };
    // The region spans 0.4 to 0.6 both ways. A handle dragged past the opposite side stops at the
    // minimum size of 0.02, so the left edge ends at 0.6 - 0.02 = 0.58. Bottom ignores the
    // pointer's x and takes 350 / 500 = 0.7 as its edge, a height of 0.3.
    const Case cases[] = {
        {MaskHandle::TopLeft, {900, 450}, {0.58, 0.58, 0.02, 0.02}}, // across the opposite corner
        {MaskHandle::Right, {1500, 250}, {0.4, 0.4, 0.6, 0.2}},      // stops at the video's edge
        {MaskHandle::Bottom, {505, 350}, {0.4, 0.4, 0.2, 0.3}},      // the edge jumps to the pointer
    };
    for (const Case& c : cases) {
        editor.setMasks({});
        const MaskRegion m = addMask(0.5, 0.5, 0.2, 0.2);
        canvas.maskResizeChange(c.handle, m.id, c.to, view);
        canvas.maskResizeEnd();
        const MaskRegion& r = mask(0);
        EXPECT_NEAR(r.x - r.w / 2, c.expected.x(), 1e-9);
        EXPECT_NEAR(r.y - r.h / 2, c.expected.y(), 1e-9);
        EXPECT_NEAR(r.w, c.expected.width(), 1e-9);
        EXPECT_NEAR(r.h, c.expected.height(), 1e-9);
    }
}

TEST_F(Canvas, NudgeMovesTheSelectedRegionBySourcePixels)
{
    // The steps are pixels of this size: 10 with the flag set, 10 / 1000 = 0.01 across, and 1
    // without it, 1 / 500 = 0.002 up. A nudge returns false with no region selected or for a key
    // that isn't an arrow.
    canvas.setVideoSize({1000, 500});
    EXPECT_FALSE(canvas.nudgeMask(Qt::Key_Left, false));
    const MaskRegion m = addMask(0.5, 0.5, 0.2, 0.2);
    state.selection.maskID = m.id;
    EXPECT_TRUE(canvas.nudgeMask(Qt::Key_Right, true));
    EXPECT_NEAR(mask(0).x, 0.51, 1e-12);
    EXPECT_TRUE(canvas.nudgeMask(Qt::Key_Up, false));
    EXPECT_NEAR(mask(0).y, 0.498, 1e-12);
    EXPECT_FALSE(canvas.nudgeMask(Qt::Key_A, false));
}

TEST_F(Canvas, CenteredSpanTable)
{
    struct Case {
        double trimStart;
        double trimEnd;
        double current;
        double start;
        double end;
    };
    // A span that would cross a trim edge is shifted, not shortened: around 1.5 it would be 0.5 to
    // 2.5 and becomes 1 to 3. Only a trim shorter than the 2 seconds asked for cuts it, as with 1
    // to 2.
    const Case cases[] = {
        {1, 11, 1.5, 1, 3}, {1, 11, 10.5, 9, 11}, {1, 2, 1.5, 1, 2}, {1, 11, 5, 4, 6},
    };
    for (const Case& c : cases) {
        setClips({clip(c.trimStart, c.trimEnd)});
        transport.setCurrent(c.current);
        const auto [s, e] = canvas.centeredSpan(2.0);
        EXPECT_DOUBLE_EQ(s, c.start);
        EXPECT_DOUBLE_EQ(e, c.end);
    }
    editor.setClips({});
    // Without clips there is no range to centre in, and the result is an empty span at zero.
    EXPECT_EQ(canvas.centeredSpan(2.0), std::make_pair(0.0, 0.0));
}

TEST_F(Canvas, NewRegionKeepsASelectedDwell)
{
    state.selection.dwellID = QUuid::createUuid();
    state.selection.annotationID = QUuid::createUuid();
    canvas.placeMask({100, 100, 200, 100}, view);
    // Placing a region drops the annotation selection but leaves the dwell selected beside it.
    EXPECT_TRUE(state.selection.dwellID);
    EXPECT_FALSE(state.selection.annotationID);
    canvas.placeMask({1200, 100, 200, 100}, view); // wholly outside: nothing
    EXPECT_EQ(editor.masks().size(), 1u);
}

} // namespace
} // namespace ostrel::test
