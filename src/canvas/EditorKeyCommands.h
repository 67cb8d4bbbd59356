#pragma once
// The editor tab's plain keys: Escape leaves a mode or drops the selection,
// the arrows nudge the selected mask or step the playhead by frames, and
// Delete removes the selected item (Space is the timeline's play button's).
// "Plain" means without Ctrl, Alt or Meta; Shift is allowed and makes steps
// larger.
// Main thread only.

#include <Qt>

#include <functional>

namespace ostrel {

class CanvasEditing;
class CanvasState;
class EditorModel;
class PlaybackTransport;

class EditorKeyCommands {
public:
    EditorKeyCommands(EditorModel& editor, CanvasState& state, PlaybackTransport& transport, CanvasEditing& canvas,
                      std::function<void()> beep);

    // The frame grid's rate: the remembered export rate, 30 or 60.
    static int frameGridFps();

    // Whether the key was used (the event is then consumed).
    bool handle(int key, Qt::KeyboardModifiers modifiers);

private:
    bool escape();
    bool deleteSelected();

    EditorModel& editor_;
    CanvasState& state_;
    PlaybackTransport& transport_;
    CanvasEditing& canvas_;
    std::function<void()> beep_;
};

} // namespace ostrel
