#pragma once

#include "platform/media/FfmpegHandles.h"
#include "platform/media/ReadableEnd.h"
#include "platform/media/player/NonReferencePackets.h"
#include "platform/media/player/SharedFramePool.h"
#include "platform/media/player/StandbyCodec.h"

#include <memory>
#include <vector>
#include <optional>
#include <string>

namespace ostrel::player {

// One file opened for one stream (the best video or audio stream): demuxer
// and decoder together, with times in seconds of the file's timeline.
// Not thread-safe: it belongs to the worker thread that decodes with it.
class StreamDecoder {
public:
    // Opens `path` and the best stream of `type`; empty when the file cannot
    // be opened or has no such stream with a usable decoder.
    // With `standbyForSeeks`, a second decoder context is kept for seeks
    // (see seekBefore()).
    static std::optional<StreamDecoder> open(const std::string& path, AVMediaType type,
                                             int threadCount, bool standbyForSeeks = false);
    // The same on a file already opened and probed (taken over).
    static std::optional<StreamDecoder> open(media::InputContextPtr format, AVMediaType type,
                                             int threadCount, bool standbyForSeeks = false);

    StreamDecoder(StreamDecoder&&) = default;
    StreamDecoder& operator=(StreamDecoder&&) = default;

    // Repositions the demuxer at the last keyframe at or before `seconds`
    // and drops what the decoder held. With a standby context, that one is
    // swapped in and the one taken out is flushed in the background: the
    // seek starts at once instead of waiting for the frames still being
    // decoded (with frame threads, as many as there are threads). The two
    // contexts share their picture memory; a decoder without frame threads,
    // whose flush does not wait, keeps no standby.
    void seekBefore(double seconds);
    // Whether the standby context (asked for, not yet there) waits to be
    // opened and primed with the packets this decoder has read from a
    // keyframe on: it has read enough of them. Until then seeks flush.
    bool standbyAwaitsPriming() const;
    // Opens the standby context and primes it in the background (see
    // StandbyCodec); meant for when the decoder is idle, as opening a
    // context costs time.
    void primeStandby();
    // Until called again with none: packets shown before `seconds` are
    // decoded only when later pictures refer to them, so a seek reaches a
    // far target sooner. The frames of the packets that are decoded still
    // come out; callers must not take them as all there is before `seconds`.
    void skipUnreferencedBefore(std::optional<double> seconds);

    enum class Outcome {
        decoded,  // `frame` holds the next frame
        damaged,  // a packet was rejected, a frame failed or a read failed:
                  // damage() tells FFmpeg's error; decoding may go on
        ended,    // nothing more (after a read error, once what the decoder
                  // held is out)
    };
    // Decodes the next frame into `frame`. A recording cut short ends at its
    // last complete sample, without damage; a file whose index lists more
    // than it holds reports the loss as damage there.
    Outcome decode(AVFrame* frame);
    // decode() passing over damage: false at the end. For callers that take
    // whatever decodes; the others decode() and report the damage.
    bool next(AVFrame* frame);
    // FFmpeg's error code of the latest `damaged` outcome (0 before any).
    int damage() const { return damage_; }
    // A packet rejected by the context a seek left, found when that context
    // was drained (in the background with a standby): decode() tells it as
    // its next outcome; for an idle caller, whether one may be waiting and
    // the error itself, once (0 when none; `wait` for the drain to end).
    bool leftDamagePending() const;
    int takeLeftDamage(bool wait);

    // Timestamp of the keyframe a seek to `seconds` would start from, from the
    // container's index; empty when the index cannot tell.
    std::optional<double> keyframeBefore(double seconds) const;

    double seconds(int64_t timestamp) const;
    double frameTime(const AVFrame* frame) const;
    double frameDuration(const AVFrame* frame) const;
    AVStream* stream() const { return stream_; }
    AVCodecContext* codec() const { return codec_.get(); }

private:
    StreamDecoder() = default;
    media::CodecContextPtr openCodec();
    void openStandbyCodec();
    void keepForPriming(const AVPacket& packet);

    media::InputContextPtr format_;
    std::unique_ptr<SharedFramePool> framePool_;  // outlives the contexts it serves
    media::CodecContextPtr codec_;
    std::unique_ptr<StandbyCodec> standby_;
    std::vector<media::PacketPtr> primer_;  // read from a keyframe on, for the standby
    bool standbyWanted_ = false;
    media::PacketPtr packet_;
    NonReferencePackets nonReference_;
    AVStream* stream_ = nullptr;
    media::ReadableEnd readableEnd_;  // stream time base
    std::optional<int64_t> skipBefore_;  // stream time base
    bool inputEnded_ = false;
    int damage_ = 0;
    int leftDamage_ = 0;  // found draining a context without a standby
    const AVCodec* codecType_ = nullptr;
    int threadCount_ = 0;
};

}  // namespace ostrel::player
