#pragma once
// Runs one capture device (a camera or an external device) on a reader
// thread of its own: opens it through libavdevice, decodes what it delivers
// and hands every frame to the frame handler; keeps the latest picture for a
// preview.
//
// Threads: start(), stop() and the signals belong to the main thread. The
// frame handler runs on the reader thread and must only queue work (e.g. to
// a writer's serial queue). latestPicture() is thread-safe.
// Failure: a device that cannot be opened, or that stops delivering or ends
// by itself, ends the session and announces inputEnded() with the message
// (empty for a plain end of input); stop() announces nothing.

#include "platform/media/DeviceInput.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ostrel {

class DeviceSession : public QObject {
    Q_OBJECT
public:
    using FrameHandler = std::function<void(const media::DeviceFrame& frame)>;

    explicit DeviceSession(media::DeviceInput::Options options, QObject* parent = nullptr);
    ~DeviceSession() override;

    // Before start(): where frames go (reader thread).
    void setFrameHandler(FrameHandler handler) { handler_ = std::move(handler); }

    // Opens the device on the reader thread; returns at once.
    void start(const media::DeviceInfo& device);
    // Runs an input the caller opened already.
    void start(std::unique_ptr<media::DeviceInput> input);
    // Ends the reader; blocks until it stopped (about one frame's time).
    void stop();
    // True from start() until stop() or the input's end.
    bool isRunning() const { return running_; }

    media::SharedFrame latestPicture() const;

signals:
    void pictureArrived(); // coalesced: at most one pending at a time
    void inputEnded(const QString& message);

private:
    void read(media::DeviceInput& input);
    void finishReading(const QString& message);

    media::DeviceInput::Options options_;
    FrameHandler handler_;
    std::thread reader_;
    std::mutex inputMutex_; // guards input_ (interrupt() from the main thread)
    media::DeviceInput* input_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> picturePending_{false};
    mutable std::mutex pictureMutex_;
    media::SharedFrame latest_; // guarded by pictureMutex_
};

} // namespace ostrel
