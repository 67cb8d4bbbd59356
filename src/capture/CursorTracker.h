#pragma once
// Collects what the editor needs to draw the pointer again during a screen
// recording: the pointer position 60 times a second, left and right button
// presses, the cursor image whenever it changes (de-duplicated by pixels and
// hot spot, kept as PNG in Base64) and key presses, classified at end().
// Clicks and keys that go to this process's own windows (capture bar,
// overlays) are not recorded, nor is the global stop key. Times are seconds
// of the monotonic clock since begin(); positions are fractions of the
// capture rectangle (root coordinates, points equal pixels on X11), not
// clamped.
//
// begin() and end() may be called from any thread (the recorder calls them
// from its worker). Sampling runs on the tracker's own thread with its own X
// connection; the collected lists are guarded by mutex_. Without a display
// or XInput the tracker samples nothing and end() returns empty lists.

#include "capture/KeyPressClassifier.h"
#include "model/RecordingMetadata.h"

#include <QByteArray>
#include <QRectF>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel {

namespace x11 {
class InputMonitor;
}

class CursorTracker {
public:
    struct Result {
        MoveList moves;
        std::vector<Click> clicks;
        std::vector<KeyPress> keys;
        std::vector<CursorShape> cursorShapes;
        std::vector<CursorShapeFrame> cursorShapeFrames;
        bool operator==(const Result&) const = default;
    };

    CursorTracker();
    ~CursorTracker();
    CursorTracker(const CursorTracker&) = delete;
    CursorTracker& operator=(const CursorTracker&) = delete;

    // Clears the previous recording's lists and starts sampling; a running
    // sampling is stopped first. Returns once the X input selection is made.
    void begin(QRectF captureRect);
    // Stops sampling and returns the lists; they stay until the next begin().
    Result end();

    // Pointer position to fractions of the capture rectangle; (0, 0) when it
    // has no width or height.
    static QPointF normalized(QPointF position, QRectF captureRect);

private:
    void stopSampling();
    void sample(x11::InputMonitor& monitor);
    void sampleCursorShape(x11::InputMonitor& monitor, double t);
    double now() const;

    std::thread thread_;
    std::atomic<bool> running_{false};
    QRectF captureRect_;
    std::chrono::steady_clock::time_point start_;

    std::mutex mutex_;  // guards the lists, the shape map and lastShapeIndex_
    MoveList moves_;
    std::vector<Click> clicks_;
    std::vector<RawKey> rawKeys_;
    std::vector<CursorShape> cursorShapes_;
    std::vector<CursorShapeFrame> cursorFrames_;
    std::map<QByteArray, int> shapeIndexByPixels_;
    int lastShapeIndex_ = -1;
};

} // namespace ostrel
