/*
 * Checks which keys the editor handles and which it passes on, by calling the handler directly and
 * reading its return value: true means the key was used. Effects are then read from the shared
 * canvas state, the transport and the editor, and the beep callback only counts.
 */
#include "CanvasFixture.h"

#include "canvas/EditorKeyCommands.h"
#include "platform/desktop/AppSettings.h"

namespace ostrel::test {
namespace {

class Keys : public CanvasFixture {
protected:
    // The setting is kept outside the fixture and the frame step test changes it, so each test
    // starts by putting 60 back.
    Keys() { AppSettings::setValue("exportFps", 60); }
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { return keys.handle(key, modifiers); }

    int beeps = 0;
    EditorKeyCommands keys{editor, state, transport, canvas, [this] { ++beeps; }};
};

TEST_F(Keys, EscapeLeavesOneModeThenTheSelection)
{
    state.cutMode = true;
    state.selection.annotationID = QUuid::createUuid();
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(state.cutMode);
    EXPECT_TRUE(state.selection.annotationID);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(state.selection.annotationID);
    EXPECT_FALSE(press(Qt::Key_Escape));
    // With both modes on, one press ends annotate mode alone, and holding Shift does not stop
    // Escape from working.
    state.annotateMode = state.maskDrawMode = true;
    EXPECT_TRUE(press(Qt::Key_Escape, Qt::ShiftModifier));
    EXPECT_FALSE(state.annotateMode);
    EXPECT_TRUE(state.maskDrawMode);
}

TEST_F(Keys, FrameStepsOnTheGridTable)
{
    struct Case {
        int fps;
        double current;
        int key;
        Qt::KeyboardModifiers modifiers;
        double expected;
    };
    // The playhead is rounded to a whole frame before the step: 1.2345 s at 60 fps is frame 74.07,
    // so Right gives 75 and Shift+Left, ten frames, gives 64. At 30 fps 0.05 s is frame 1.5, taken
    // as 2, so Left lands on 1.
    const Case cases[] = {
        {60, 1.2345, Qt::Key_Right, Qt::NoModifier, 75.0 / 60},
        {60, 1.2345, Qt::Key_Left, Qt::ShiftModifier, 64.0 / 60},
        {30, 1.2345, Qt::Key_Right, Qt::NoModifier, 38.0 / 30}, // the rate the export sheet keeps
        {30, 0.05, Qt::Key_Left, Qt::NoModifier, 1.0 / 30},
        {30, 0.0, Qt::Key_Left, Qt::NoModifier, 0.0}, // clamped into the clips
    };
    for (const Case& c : cases) {
        AppSettings::setValue("exportFps", c.fps);
        transport.setCurrent(c.current);
        EXPECT_TRUE(press(c.key, c.modifiers));
        EXPECT_NEAR(transport.current(), c.expected, 1e-9) << c.current;
    }
}

TEST_F(Keys, RightArrowWhilePlayingStopsFirst)
{
    transport.togglePlay();
    transport.setCurrent(3.0);
    EXPECT_TRUE(press(Qt::Key_Right));
    EXPECT_FALSE(transport.isPlaying());
    EXPECT_NEAR(transport.current(), 3.0 + 1.0 / 60, 1e-9);
}

TEST_F(Keys, PassedOnTable)
{
    state.selection.zoomSegmentID = QUuid::createUuid();
    transport.setCurrent(2.0);
    EXPECT_FALSE(press(Qt::Key_Right)); // a selection keeps the playhead
    EXPECT_DOUBLE_EQ(transport.current(), 2.0);
    EXPECT_FALSE(press(Qt::Key_Up));
    // Cleared so that the modifier, not a selection, is what makes the arrows below pass on.
    state.clearSelection();
    EXPECT_FALSE(press(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_Right, Qt::AltModifier));
    EXPECT_FALSE(press(Qt::Key_Delete, Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_Backspace));
    EXPECT_FALSE(press(Qt::Key_A));
}

TEST_F(Keys, ArrowsNudgeTheSelectedMask)
{
    canvas.setVideoSize({1000, 500});
    const MaskRegion m = addMask(0.5, 0.5, 0.2, 0.2);
    state.selection.maskID = m.id;
    EXPECT_TRUE(press(Qt::Key_Left, Qt::ShiftModifier));
    // Shift moves ten pixels, and 10 of the 1000 pixel width is 0.01, so 0.5 becomes 0.49.
    EXPECT_NEAR(mask(0).x, 0.49, 1e-12);
    EXPECT_DOUBLE_EQ(transport.current(), 2.0);
}

TEST_F(Keys, DeleteRemovesOneKindInOrder)
{
    const Dwell dwell = addDwell(3, 1);
    const MaskRegion m = addMask(0.5, 0.5, 0.2, 0.2);
    state.selection.dwellID = dwell.id;
    state.selection.maskID = m.id;
    EXPECT_TRUE(press(Qt::Key_Backspace));
    EXPECT_TRUE(editor.dwells().empty());
    EXPECT_EQ(editor.masks().size(), 1u);
    // The first press took only the dwell and left the mask selected, so a second press deletes
    // it.
    EXPECT_TRUE(press(Qt::Key_Delete));
    EXPECT_TRUE(editor.masks().empty());
}

TEST_F(Keys, DeletingEveryClipBeeps)
{
    setClips({clip(0, 2), clip(2, 4), clip(4, 6)});
    // A copy, since the ids are still compared after clips have been removed.
    const auto clips = editor.clips();
    state.selection.clipIDs = {clips[0].id, clips[1].id, clips[2].id};
    EXPECT_TRUE(press(Qt::Key_Delete));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(editor.clips().size(), 3u);
    state.selection.clipIDs = {clips[0].id, clips[2].id};
    EXPECT_TRUE(press(Qt::Key_Delete));
    ASSERT_EQ(editor.clips().size(), 1u);
    EXPECT_EQ(editor.clips()[0].id, clips[1].id);
    EXPECT_TRUE(state.selection.clipIDs.isEmpty());
}

} // namespace
} // namespace ostrel::test
