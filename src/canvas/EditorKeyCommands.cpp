/*
 * Turns a key press into a change of mode or selection, a seek, or an edit of the model. handle()
 * tries the meanings in a fixed order and the first that applies consumes the key. Removals copy a
 * model list, drop the item and store the whole list again. Changes made here to modes or the
 * selection are followed by touch() on the canvas state.
 */
#include "canvas/EditorKeyCommands.h"

#include "canvas/CanvasEditing.h"
#include "canvas/PlaybackTransport.h"
#include "editor/EditorModel.h"
#include "timeline/FrameGrid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ostrel {
namespace {

// Removes the element with `id` from the model's list; false when absent.
template <class T>
bool removeByID(std::optional<QUuid>& selected, const std::vector<T>& list, const std::function<void(std::vector<T>)>& store)
{
    // An id that is no longer in the list removes nothing and stays selected; the false result
    // lets deleteSelected() go on to the next kind.
    if (!selected)
        return false;
    std::vector<T> kept = list;
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const T& item) { return item.id == *selected; });
    if (it == kept.end())
        return false;
    kept.erase(it);
    store(std::move(kept));
    selected.reset();
    return true;
}

} // namespace

EditorKeyCommands::EditorKeyCommands(EditorModel& editor, CanvasState& state, PlaybackTransport& transport,
                                     CanvasEditing& canvas, std::function<void()> beep)
    : editor_(editor)
    , state_(state)
    , transport_(transport)
    , canvas_(canvas)
    , beep_(std::move(beep))
{
}

int EditorKeyCommands::frameGridFps()
{
    return static_cast<int>(FrameGrid::fps());
}

bool EditorKeyCommands::handle(int key, Qt::KeyboardModifiers modifiers)
{
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // Tested without `plain`, so Escape works with modifiers held too.
    if (key == Qt::Key_Escape && escape())
        return true;
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (arrow && plain && canvas_.nudgeMask(static_cast<Qt::Key>(key), shift))
        return true;
    // While something is selected, an arrow that nudgeMask() did not take falls through unused
    // instead of moving the playhead.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && plain && !state_.hasSelection()) {
        const int step = (shift ? 10 : 1) * (key == Qt::Key_Left ? -1 : 1);
        if (transport_.isPlaying())
            transport_.togglePlay();
        const double fps = frameGridFps();
        // Snapping to the grid first makes a step from between two frames land on a frame: at 60
        // fps, 1.008 s is 60.48, rounded to 60, and Right seeks to 61/60 s.
        const double frame = std::round(transport_.current() * fps); // halves away from zero
        transport_.seek(frame / fps + step / fps);
        return true;
    }
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && plain)
        return deleteSelected();
    return false;
}

bool EditorKeyCommands::escape()
{
    // One press leaves one mode, the first that is on in this order. The selection is dropped only
    // by a press that finds no mode on.
    for (bool* mode : {&state_.cutMode, &state_.annotateMode, &state_.dwellMode, &state_.maskDrawMode}) {
        if (*mode) {
            *mode = false;
            state_.touch();
            return true;
        }
    }
    if (!state_.hasSelection())
        return false;
    state_.clearSelection();
    state_.touch();
    return true;
}

bool EditorKeyCommands::deleteSelected()
{
    // The chain stops at the first removal, so one press deletes one item, and clips are reached
    // only when none of these kinds had a match.
    const bool removed =
        removeByID<Dwell>(state_.selection.dwellID, editor_.dwells(), [this](auto l) { editor_.setDwells(l); }) ||
        removeByID<MaskRegion>(state_.selection.maskID, editor_.masks(), [this](auto l) { editor_.setMasks(l); }) ||
        removeByID<Annotation>(state_.selection.annotationID, editor_.annotations(),
                               [this](auto l) { editor_.setAnnotations(l); }) ||
        removeByID<ZoomSegment>(state_.selection.zoomSegmentID, editor_.zoomSegments(),
                                [this](auto l) { editor_.setZoomSegments(l); });
    if (removed) {
        state_.touch();
        return true;
    }
    if (state_.selection.clipIDs.isEmpty())
        return false;
    const std::vector<Clip>& clips = editor_.clips();
    // Counted in the model's clips rather than by the size of the selection, which may hold ids of
    // clips that are gone. With no match the key is consumed and nothing changes.
    const auto selected = std::count_if(clips.begin(), clips.end(),
                                        [&](const Clip& c) { return state_.selection.clipIDs.contains(c.id); });
    if (selected == 0)
        return true;
    // The recording always keeps a clip.
    if (static_cast<size_t>(selected) >= clips.size()) {
        // With three clips all selected, none is removed; the key still counts as used.
        if (beep_)
            beep_();
        return true;
    }
    std::vector<Clip> kept;
    std::copy_if(clips.begin(), clips.end(), std::back_inserter(kept),
                 [&](const Clip& c) { return !state_.selection.clipIDs.contains(c.id); });
    editor_.setClips(kept);
    state_.selection.clipIDs.clear();
    state_.touch();
    return true;
}

} // namespace ostrel
