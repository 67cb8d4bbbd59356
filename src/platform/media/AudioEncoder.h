#pragma once
// An AAC encoder that takes audio in any layout, rate and sample format,
// converts it with swresample and hands out packets whose time stamps count
// the samples encoded (time base 1 / output rate), each with its duration set.
//
// Not thread-safe: one thread at a time (the owner's writer thread).
// Failure: open() returns nullptr with a message; a write that fails returns
// false with the library's text in lastError(); nothing is retried.

#include "platform/media/DeviceMediaHandles.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

namespace ostrel::media {

class AudioEncoder {
public:
    struct Settings {
        int sampleRate = 48000;
        int channels = 2;
        int bitRate = 128000;
        bool operator==(const Settings&) const = default;
    };
    // Called for every encoded packet; returns false to stop (e.g. disk full).
    using PacketSink = std::function<bool(AVPacket* packet)>;

    static std::unique_ptr<AudioEncoder> open(Settings settings, bool globalHeader, PacketSink sink,
                                              QString* error);

    // Interleaved 32-bit floats at the given rate and channel count.
    bool writeInterleaved(const float* samples, std::size_t frames, int sampleRate, int channels);
    // A decoded frame in any sample format.
    bool writeFrame(const AVFrame* frame);
    // Output-rate frames of silence, e.g. to cover a gap in the input.
    bool writeSilence(std::int64_t frames);
    // Leaves out the next frames of output-rate audio that arrive (to line a
    // late-starting track up against the encoder's lead-in).
    void dropNext(std::int64_t frames) { pendingDrop_ += std::max<std::int64_t>(0, frames); }
    // Frames of priming the decoder plays before the first sample written.
    std::int64_t leadInFrames() const { return codec_->initial_padding; }
    // Encodes what is buffered and drains the encoder.
    bool flush();

    const AVCodecContext* context() const { return codec_.get(); }
    Settings settings() const { return settings_; }
    // Output-rate frames taken in so far (encoded or buffered).
    std::int64_t framesQueued() const { return framesQueued_; }
    const QString& lastError() const { return lastError_; }

private:
    AudioEncoder() = default;
    bool configureResampler(const AVChannelLayout& layout, AVSampleFormat format, int sampleRate);
    bool convert(const std::uint8_t* const* data, int frames);
    bool encodeReady(bool final);
    bool send(const AVFrame* frame);
    bool fail(const QString& message);

    Settings settings_;
    PacketSink sink_;
    CodecContextPtr codec_;
    ResamplerPtr resampler_;
    AVChannelLayout inLayout_{};
    AVSampleFormat inFormat_ = AV_SAMPLE_FMT_NONE;
    int inRate_ = 0;
    AudioFifoPtr fifo_;
    FramePtr frame_;
    PacketPtr packet_;
    std::int64_t nextPts_ = 0;
    std::int64_t framesQueued_ = 0;
    std::int64_t pendingDrop_ = 0;
    QString lastError_;
    bool failed_ = false;
};

} // namespace ostrel::media
