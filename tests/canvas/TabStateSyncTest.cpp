// The tab's one selection and playhead as the canvas, the timeline's
// controller and the inspector's selection see them, tied by TabStateSync.

#include "CanvasFixture.h"

#include "canvas/TabStateSync.h"
#include "settingspanel/PanelSelection.h"
#include "platform/desktop/AppSettings.h"
#include "timeline/TimelineController.h"
#include "timeline/TimelineState.h"

#include <QSignalSpy>

namespace ostrel::test {
namespace {

class TabStateSyncTest : public CanvasFixture {
protected:
    TabStateSyncTest()
    {
        AppSettings::registerDefaults();
        timeline.setDuration(10);
        // What the editor view wires and what the timeline view does when
        // playback starts.
        QObject::connect(&controller, &TimelineController::seekRequested, &transport,
                         [this](double t) { transport.seek(t); });
        QObject::connect(&controller, &TimelineController::togglePlayRequested, &transport,
                         [this] { transport.togglePlay(); });
        QObject::connect(&timeline, &TimelineState::isPlayingChanged, &timeline, [this] {
            if (timeline.isPlaying())
                timeline.setDwellMode(false);
        });
    }
    double xOf(double t) const { return controller.layout().pos(t, width); }
    void click(TimelineRow row, double t)
    {
        controller.press(row, {xOf(t), 15}, width, Qt::NoModifier);
        controller.release({xOf(t), 15}, width);
    }
    void clickCanvas(QPointF point) { drag(point, point); }

    static constexpr double width = 1000;
    TimelineState timeline;
    PanelSelection panel;
    TabStateSync sync{state, transport, timeline, panel};
    TimelineController controller{&editor, &timeline};
};

TEST_F(TabStateSyncTest, ASelectionMadeAnywhereShowsInAllThree)
{
    const Annotation note = addAnnotation(0.5, 0.5);
    const QUuid clipID = editor.clips().front().id;

    // On the canvas.
    clickCanvas({500, 250});
    ASSERT_EQ(state.selection.annotationID, note.id);
    EXPECT_EQ(timeline.selectedAnnotationID(), note.id);
    EXPECT_EQ(panel.annotationID(), note.id);
    EXPECT_EQ(panel.column(), PanelColumn::AnnotationEditor);

    // On the timeline: a clip, which drops the annotation everywhere.
    click(TimelineRow::Track, 5);
    EXPECT_EQ(timeline.selectedClipIDs(), QSet<QUuid>{clipID});
    EXPECT_EQ(state.selection.clipIDs, QSet<QUuid>{clipID});
    EXPECT_FALSE(state.selection.annotationID);
    EXPECT_EQ(panel.column(), PanelColumn::ClipEditor);
    EXPECT_FALSE(panel.annotationID());

    // In the inspector: a rail button clears the items and opens its group.
    panel.clearItems();
    panel.setGroup(PanelGroup::Audio);
    EXPECT_FALSE(state.hasSelection());
    EXPECT_EQ(state.settingsGroup, PanelGroup::Audio);
    EXPECT_TRUE(timeline.selectedClipIDs().isEmpty());

    // Dragging the camera bubble opens its group in the inspector.
    editor.cameraPath = "/camera.mov";
    drag({870, 400}, {600, 300});
    EXPECT_EQ(state.settingsGroup, PanelGroup::Webcam);
    EXPECT_EQ(panel.group(), PanelGroup::Webcam);
}

TEST_F(TabStateSyncTest, SwitchingItemsNeverPassesThroughTheGroupPage)
{
    const Annotation note = addAnnotation(0.2, 0.2);
    const MaskRegion region = addMask(0.7, 0.7, 0.1, 0.1);
    std::vector<PanelColumn> shown;
    QObject::connect(&panel, &PanelSelection::changed, &panel, [&] { shown.push_back(panel.column()); });
    QSignalSpy timelineChanges(&timeline, &TimelineState::changed);

    state.selection.annotationID = note.id;
    state.touch();
    state.selection.maskID = region.id;
    state.selection.annotationID.reset();
    state.touch();
    state.selection.annotationID = note.id;
    state.selection.maskID.reset();
    state.touch();
    // Touching again with nothing new writes nothing.
    state.touch();

    // The selection travels as one value: each switch is one change, with
    // no page in between.
    const std::vector<PanelColumn> expected{PanelColumn::AnnotationEditor, PanelColumn::MaskEditor,
                                            PanelColumn::AnnotationEditor};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(timelineChanges.count(), 3); // one per selection written
    EXPECT_EQ(timeline.selectedAnnotationID(), note.id);
    EXPECT_FALSE(timeline.selectedMaskID());
}

TEST_F(TabStateSyncTest, TheTimelineShowsAndMovesTheTransportsPlayhead)
{
    transport.seek(3);
    EXPECT_DOUBLE_EQ(timeline.current(), 3);

    // A scrub on the ruler moves the transport and the picture.
    main.seeks.clear();
    click(TimelineRow::Ruler, 6);
    EXPECT_NEAR(transport.current(), 6, 0.02);
    EXPECT_DOUBLE_EQ(timeline.current(), transport.current());
    ASSERT_FALSE(main.seeks.empty());
    EXPECT_DOUBLE_EQ(main.seeks.back(), transport.current());

    // Into the intro hold: the offset reaches the transport and the look.
    setEnterHold(1.0);
    controller.press(TimelineRow::Track, {2, 15}, width, Qt::NoModifier);
    controller.release({2, 15}, width);
    EXPECT_LT(transport.holdOffset(), -0.5);
    EXPECT_DOUBLE_EQ(timeline.holdOffset(), transport.holdOffset());
    ASSERT_TRUE(editor.enterProgressOverride());
    EXPECT_LT(*editor.enterProgressOverride(), 0.5);

    // The timeline parks the playhead in a pause when it scrubs over one.
    const Dwell pause = addDwell(5, 2);
    timeline.setDwellPark(DwellPark{pause.id, 0.5});
    ASSERT_TRUE(transport.dwellPark());
    EXPECT_EQ(transport.dwellPark()->id, pause.id);

    // Loop and split from the timeline's toolbar land in the tab's state.
    controller.toggleLoop();
    EXPECT_TRUE(transport.loopPlayback());
    controller.toggleCutMode();
    EXPECT_TRUE(state.cutMode);

    // Playing shows on the timeline, and the pause tool it puts away on
    // play goes off in the tab's state too.
    state.cutMode = false;
    state.dwellMode = true;
    state.touch();
    ASSERT_TRUE(timeline.dwellMode());
    transport.togglePlay();
    EXPECT_TRUE(timeline.isPlaying());
    EXPECT_FALSE(timeline.dwellMode());
    EXPECT_FALSE(state.dwellMode);
}

} // namespace
} // namespace ostrel::test
