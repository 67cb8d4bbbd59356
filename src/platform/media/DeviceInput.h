#pragma once
// Reads a capture device through libavdevice and decodes what it delivers:
// video frames (converted to a chosen pixel format) and, when the input has
// one, its audio.
//
// Times: every frame carries the monotonic (std::chrono::steady_clock) time at
// which it was captured, taken as the time the first packet arrived plus the
// packet's distance from the first time stamp. Inputs that are not live
// (anything but a device, e.g. "lavfi") are paced to those times, so they
// behave like a device delivering in real time.
//
// Threads: open() and read() on one thread (the reader's); interrupt() from
// any thread. Failure: open() returns nullptr with the library's message;
// read() reports the end of the input, a failure (lastError()) or an interrupt.

#include "platform/media/DeviceInfo.h"
#include "platform/media/DeviceMediaHandles.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace ostrel::media {

struct DeviceFrame {
    SharedFrame frame;        // decoded picture or sound
    bool isVideo = true;
    std::int64_t captureNs = 0; // steady_clock nanoseconds
};

class DeviceInput {
public:
    struct Options {
        AVPixelFormat videoFormat = AV_PIX_FMT_NONE; // NONE: as decoded
        bool readAudio = true;
        // A V4L2 camera is asked for the mode CameraModes::choose() picks;
        // when it refuses that mode it opens in its default one.
        bool chooseCameraMode = false;
    };
    enum class ReadResult { Frame, EndOfInput, Failed, Interrupted };

    static std::unique_ptr<DeviceInput> open(const DeviceInfo& device, Options options, QString* error);
    ~DeviceInput();
    DeviceInput(const DeviceInput&) = delete;
    DeviceInput& operator=(const DeviceInput&) = delete;

    bool hasAudio() const { return audioStream_ >= 0; }
    int audioSampleRate() const { return audioDecoder_ ? audioDecoder_->sample_rate : 0; }
    int audioChannels() const { return audioDecoder_ ? audioDecoder_->ch_layout.nb_channels : 0; }
    int width() const;
    int height() const;
    double frameRate() const;

    // Blocks until the next frame (or the end, a failure or an interrupt).
    ReadResult read(DeviceFrame* out);
    // Makes a blocked or later read() return Interrupted. Thread-safe.
    void interrupt();
    const QString& lastError() const { return lastError_; }

private:
    DeviceInput() = default;
    static int onInterrupt(void* self);
    bool openDecoder(int streamIndex, CodecContextPtr* decoder);
    bool receive(DeviceFrame* out, ReadResult* result);
    std::int64_t captureTime(const AVStream* stream, std::int64_t timestamp);
    bool pace(std::int64_t captureNs);
    SharedFrame convertVideo(AVFrame* frame);

    InputContextPtr input_;
    Options options_;
    bool live_ = true;
    int videoStream_ = -1;
    int audioStream_ = -1;
    CodecContextPtr videoDecoder_;
    CodecContextPtr audioDecoder_;
    ScalerPtr scaler_;
    PacketPtr packet_;
    int pendingStream_ = -1; // decoder that may hold more frames
    bool draining_ = false;
    bool anchored_ = false;
    std::int64_t anchorNs_ = 0;
    std::int64_t firstTimestampNs_ = 0;
    QString lastError_;

    std::atomic<bool> interrupted_{false};
    std::mutex paceMutex_;
    std::condition_variable paceWake_;
};

} // namespace ostrel::media
