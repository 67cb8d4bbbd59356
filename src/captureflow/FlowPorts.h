#pragma once
// What the capture flow controller drives, each behind a small interface so
// that the controller's state table runs on fakes in tests while the
// application plugs in the capture engines, the overlay, the floating bar and
// the X11 stop key. Every call and every callback belongs to the main thread.

#include "model/CaptureTarget.h"

#include <QDateTime>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

// What the flow hands the movie recorder just before it stops it: the
// companions kept and where each starts, in seconds after the movie.
struct CompanionHandOff {
    std::optional<QString> cameraFile;
    double cameraOffset = 0;
    std::optional<QString> audioFile;
    double audioOffset = 0;
    bool operator==(const CompanionHandOff&) const = default;
};

// What every recorder shares: it may end by itself while it records (a
// device unplugged, the audio server gone, a writer failing on a full disk).
// It then calls onEndedItself, set by the controller, with the reason in a
// sentence for the user; what it wrote until then stays, and the flow still
// stops it as usual to keep it.
class RecorderPort {
public:
    virtual ~RecorderPort() = default;
    std::function<void(const QString& reason)> onEndedItself;
};

// The screen or the external-device recorder. When it ends by itself the
// whole recording ends with it; the recording still waits for stop() to be
// finished and handed over.
class MovieRecorderPort : public RecorderPort {
public:
    // Starts; `done` gets the movie's path, or none when the start failed
    // (the recorder keeps its own error text).
    virtual void start(const CaptureTarget& target, bool systemAudio,
                       std::function<void(std::optional<QString> moviePath)> done) = 0;
    virtual std::optional<QDateTime> captureStartDate() const = 0;
    // Stops; a kept movie is announced through onFinish before `done` runs.
    virtual void stop(bool discard, const CompanionHandOff& companions, std::function<void()> done) = 0;
    // A new capture session starts without the last one's error.
    virtual void clearLastError() {}
    // Set by the controller: the path of each finished, kept movie.
    std::function<void(const QString& moviePath)> onFinish;
    // Set by the controller: the recording goes on, but something the user
    // would not see in the picture changed: a track of the movie's own (the
    // system audio) ended, the recorded window closed, the display changed
    // size. The text is for the user.
    std::function<void(const QString& notice)> onNotice;
};

// The camera or the microphone beside the movie. When it ends by itself the
// movie goes on without it.
class CompanionPort : public RecorderPort {
public:
    virtual void refreshDevices() = 0;
    virtual bool hasSelection() const = 0;
    virtual void arm() = 0;
    virtual void disarm() = 0;
    virtual bool isRecording() const = 0;
    virtual void startRecording(const QString& path) = 0;
    // `done` gets the file when it is worth keeping (it exists and, for a
    // camera, holds at least one frame) and the date of its first frame or
    // sample.
    virtual void stopRecording(std::function<void(std::optional<QString> keptPath,
                                                  std::optional<QDateTime> firstWritten)> done) = 0;
    virtual void discardRecording(std::function<void()> done) = 0;
};

// One on-screen window the user may pick, front to back.
struct PickableWindow {
    uint32_t windowID = 0;
    QRect frame;      // root coordinates, decorations included
    QString title;
    int32_t pid = 0;  // 0 when unknown
    bool operator==(const PickableWindow&) const = default;
};

enum class SelectionMode { Region, Window, Display };

// The selection overlay.
class SelectionPort {
public:
    virtual ~SelectionPort() = default;
    // Opens the overlay; `completion` runs at most once, with none on cancel.
    virtual void begin(SelectionMode mode, const std::vector<PickableWindow>& windows,
                       std::function<void(std::optional<CaptureTarget>)> completion) = 0;
    virtual void fetchWindows(std::function<void(std::vector<PickableWindow>)> done) = 0;
    // Before a window recording: the overlay that shows the window frames it.
    virtual void frameWindow(uint32_t windowID) = 0;
    virtual void enterRecordingMode() = 0;
    virtual void cleanup() = 0;
    // Return: starts with what the overlay offers (the area, or the display
    // or window under the pointer); nothing when it offers nothing.
    virtual void confirm() = 0;
};

// The floating panel with the capture bar.
class CaptureBarHost {
public:
    virtual ~CaptureBarHost() = default;
    virtual void show(bool activate) = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
};

// A system-wide key that stops the recording whatever window has the focus.
class GlobalKeyPort {
public:
    virtual ~GlobalKeyPort() = default;
    virtual void grab(std::function<void()> action) = 0;
    virtual void release() = 0;
};

// Takes Escape everywhere during the countdown, away from the window that
// has the focus where the platform allows. onEscape gets the server's time
// of the press, which a window of ours that saw the same press carries too.
class EscapeWatchPort {
public:
    virtual ~EscapeWatchPort() = default;
    virtual void watch(std::function<void(uint32_t pressTime)> onEscape) = 0;
    virtual void stop() = 0;
};

// The elapsed time while recording: the tray icon's tooltip and its "Stop
// recording" entry in the application.
class StatusIndicatorPort {
public:
    virtual ~StatusIndicatorPort() = default;
    virtual void show(std::function<void()> stopAction) = 0;
    virtual void setElapsed(const QString& text) = 0;
    virtual void hide() = 0;
};

} // namespace ostrel
