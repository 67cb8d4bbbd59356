#pragma once
// Writes a movie from a capture device: H.264 video (no frame reordering) and,
// when asked for, AAC audio, into a fragmented QuickTime movie. Fragments are
// flushed to disk as they are made, so an unfinished file (a crash, a kill, a
// full disk) still plays up to its last fragment. A key frame comes at least
// every second of movie time, whatever the device's frame rate.
//
// Times: video frames carry their time from the movie's time zero in
// nanoseconds; a frame whose time does not advance is refused. Audio is timed
// by its sample count from time zero.
// Threads: writeVideo() and writeAudio() may run on two threads; an internal
// lock serialises them. finish() after the last write.
// Failure: create() returns nullptr with a message; after a failed write every
// later write returns false, lastError() keeps the first message, and
// finish() still closes what was written.

#include "platform/media/AudioEncoder.h"
#include "platform/media/DeviceMediaHandles.h"
#include "platform/media/FragmentedFileEnd.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace ostrel::media {

class DeviceMovieWriter {
public:
    struct Settings {
        int width = 0;
        int height = 0;
        double frameRate = 30.0;           // a hint for rate control and the last frame's length
        int videoBitRate = 10'000'000;
        std::optional<AudioEncoder::Settings> audio; // none: a movie without sound
        // A crash loses at most about this much of the movie's end.
        int fragmentUs = 1'000'000;
    };

    static std::unique_ptr<DeviceMovieWriter> create(const QString& path, Settings settings, QString* error);
    ~DeviceMovieWriter();
    DeviceMovieWriter(const DeviceMovieWriter&) = delete;
    DeviceMovieWriter& operator=(const DeviceMovieWriter&) = delete;

    // Any pixel format; converted (and scaled when its size differs).
    bool writeVideo(const AVFrame* frame, std::int64_t timeNs);
    bool writeAudio(const AVFrame* frame);
    bool writeAudio(const float* interleaved, std::size_t frames, int sampleRate, int channels);
    bool writeAudioSilence(std::int64_t frames);
    // Puts the next audio sample at movie time startNs (from time zero):
    // pads with silence or leaves out the first samples, allowing for the
    // encoder's lead-in. Call once, before the first audio.
    bool startAudioAt(std::int64_t startNs);
    // Output-rate audio frames taken in so far (0 without audio).
    std::int64_t audioFramesQueued() const;
    // True when everything reached the file.
    bool finish();

    std::int64_t videoFramesWritten() const;
    QString lastError() const;

private:
    DeviceMovieWriter() = default;
    bool openVideo(QString* error);
    bool encodeVideo(const AVFrame* frame);
    bool muxVideo(AVPacket* packet);
    bool muxAudio(AVPacket* packet);
    bool mux(AVPacket* packet);
    bool fail(const QString& message);

    mutable std::mutex mutex_; // guards everything below
    Settings settings_;
    FragmentedFileEnd end_;  // outlives output_, which writes through it
    OutputContextPtr output_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    CodecContextPtr videoCodec_;
    std::unique_ptr<AudioEncoder> audio_;
    ScalerPtr scaler_;
    FramePtr converted_;
    PacketPtr videoPacket_;
    PacketPtr heldVideo_; // waits for the next one to learn its duration
    std::int64_t lastVideoPts_ = AV_NOPTS_VALUE;
    std::int64_t nextKeyPts_ = AV_NOPTS_VALUE;
    std::int64_t videoFrames_ = 0;
    QString error_;
    bool failed_ = false;
    bool finished_ = false;
};

} // namespace ostrel::media
