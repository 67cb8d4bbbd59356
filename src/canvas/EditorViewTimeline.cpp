// What the timeline and the inspector are told, and when:
//   - the movie's duration, when it becomes known (setMovieDuration(), from
//     the load sequence): the ruler, the clips' right edges, the lanes'
//     blocks and whether the zoom lane shows all hang on it;
//   - the selections, the tools, the playhead, the hold offset, the parked
//     pause and the play state: on every change of their owners (the
//     canvas's state and the transport), through TabStateSync, which also
//     takes their own changes back;
//   - the document itself: the timeline and the inspector read the model.
// And what they ask of the tab: seeks, play and pause go to the transport;
// frame previews (the frame under the pointer, a dragged clip edge) show in
// the picture without moving the playhead until the timeline ends them or
// split mode is left.

#include "canvas/EditorView.h"

#include "canvas/CanvasState.h"
#include "canvas/PlaybackTransport.h"
#include "canvas/TabStateSync.h"
#include "editor/EditorModel.h"
#include "settingspanel/PanelSelection.h"
#include "settingspanel/SettingsPanel.h"
#include "timeline/TimelineState.h"
#include "timeline/TimelineView.h"

#include <algorithm>

namespace ostrel {

void EditorView::wireTimelineAndPanel()
{
    sync_ = std::make_unique<TabStateSync>(*state_, *transport_, *timelineState_, *panelSelection_);
    timelineState_->setDuration(duration_);
    connect(state_.get(), &CanvasState::changed, this, &EditorView::followCutMode);
}

void EditorView::setMovieDuration(double seconds)
{
    duration_ = std::max(0.01, seconds);
    model_->videoDuration = duration_;
    timelineState_->setDuration(duration_);
}

// Leaving split mode returns a previewed frame to the playhead. Only the
// change counts: a frame previewed outside split mode (the pointer over the
// ruler, a dragged clip edge) stays until the timeline ends its preview.
void EditorView::followCutMode()
{
    const bool cutMode = state_->cutMode;
    if (cutMode == cutModeSeen_)
        return;
    cutModeSeen_ = cutMode;
    if (!cutMode)
        transport_->endCutPreview();
}

// The timeline under the viewer: its scrubs, seeks and play button go
// through the tab's transport, its frame previews to the main player.
QWidget* EditorView::buildTimeline(QWidget* parent)
{
    timeline_ = new TimelineView(model_.get(), timelineState_.get(), parent);
    timeline_->setObjectName("timeline");
    timeline_->setPreviewAvailable(true);
    // The toolbar carries the crop tool; the timeline has none.
    timeline_->setCropAvailable(false);
    connect(timeline_, &TimelineView::seekRequested, this, &EditorView::seek);
    connect(timeline_, &TimelineView::togglePlayRequested, this, &EditorView::togglePlay);
    connect(timeline_, &TimelineView::previewFrameRequested, this, [this](double t) { transport_->previewFrame(t); });
    connect(timeline_, &TimelineView::previewEnded, this, [this] { transport_->previewFrame(std::nullopt); });
    // Lanes come and go with the document: the column gives the timeline
    // the height its rows need.
    connect(model_.get(), &EditorModel::changed, timeline_, &QWidget::updateGeometry);
    connect(timelineState_.get(), &TimelineState::durationChanged, timeline_, &QWidget::updateGeometry);
    return timeline_;
}

// The inspector, exactly its own width, on the right of the divider.
QWidget* EditorView::buildInspector(QWidget* parent)
{
    inspector_ = new SettingsPanel(model_.get(), videoSize_, panelSelection_.get(), parent);
    inspector_->setObjectName("inspector");
    return inspector_;
}

} // namespace ostrel
