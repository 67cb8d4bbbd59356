#pragma once
// What the application shell needs of the capture flow: start a new
// recording, know whether one runs, put the capture bar away, and throw a
// running recording away when the user quits anyway. The capture flow
// implements it; tests put fakes here. Main thread only.

#include "storage/Recording.h"

#include <QRect>

#include <functional>
#include <optional>

namespace ostrel {

class CaptureFlow {
public:
    virtual ~CaptureFlow() = default;

    // "New recording": shows the capture bar and arms a capture mode.
    virtual void begin() = 0;
    virtual bool isRecording() const = 0;
    // The capture bar is up or a recording runs: the shell's windows are
    // hidden on purpose, so none of them closing means the user is leaving.
    virtual bool isActive() const { return isRecording(); }
    // Puts the capture bar away unless a recording runs.
    virtual void hideCaptureBar() = 0;
    // Where the capture bar is on screen (its window's frame), while it shows.
    virtual std::optional<QRect> captureBarArea() const { return std::nullopt; }
    // Stops a running recording without keeping it: the recorders stop with
    // discard and every file of the recording is removed. Returns once that
    // is done; nothing is handed to the editor.
    virtual void discardRecording() = 0;
    // The tray's "Stop recording": stops and hands the recording over.
    virtual void stopRecording() {}
    // The application is told to end: a running recording (or one already
    // stopping) stops as the stop key stops it and keeps every file, but
    // goes to no editor; stopped runs once its files are written (at once
    // when nothing records).
    virtual void stopRecordingForExit(std::function<void()> stopped) { stopped(); }

    // Set by the shell before the first begin(): where finished recordings
    // go and how the shell's windows step aside for a capture.
    std::function<void(const Recording&)> openEditor;
    std::function<void()> hideEditor;
    std::function<bool()> showEditorIfAvailable;
    // Set by the shell: whether a recording runs and its elapsed time
    // ("m:ss"), for the tray's tooltip and its "Stop recording" entry.
    std::function<void(bool recording, const QString& elapsed)> statusChanged;
    // Set by the shell: told true when a recording is about to start, false
    // once it has ended or failed to start (the tray steps out of the picture).
    std::function<void(bool capturing)> capturingChanged;
    // Set by the shell: quits through the quit guard; true when quitting.
    std::function<bool()> requestQuit;
};

} // namespace ostrel
