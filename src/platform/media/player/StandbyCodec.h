#pragma once

#include "platform/media/FfmpegHandles.h"

#include <atomic>
#include <thread>
#include <vector>

namespace ostrel::player {

// Drains `codec` of what it holds and flushes it: FFmpeg's error for the
// first packet it then rejects, or 0.
int drainAndFlush(AVCodecContext* codec);

// A decoder context kept ready for the next demuxer seek. Flushing a decoder
// that runs frame threads waits for every frame still decoding; handing that
// wait to a thread of its own lets a seek start decoding at once on a context
// that was flushed meanwhile. Not thread-safe: it belongs to the decoder that
// swaps contexts with it.
//
// The context taken in may still hold packets its frame threads took but
// have not answered for: it is drained rather than only flushed, so that a
// packet it rejects is still known (takeDamage()).
class StandbyCodec {
public:
    explicit StandbyCodec(media::CodecContextPtr flushed);
    ~StandbyCodec();
    StandbyCodec(const StandbyCodec&) = delete;
    StandbyCodec& operator=(const StandbyCodec&) = delete;

    // Takes `used` in (it is flushed in the background) and gives out the
    // context held so far, once its own flush is over.
    media::CodecContextPtr swap(media::CodecContextPtr used);
    // Decodes `packets` (from a keyframe on) in the background and flushes
    // again: a context's first pictures cost far more than later ones (its
    // threads set up, its picture memory is first touched), which the first
    // seek would otherwise wait for.
    void prime(std::vector<media::PacketPtr> packets);
    // FFmpeg's error for a packet the context taken in last rejected while
    // it was drained, once; 0 when none (or not known yet and `wait` false).
    int takeDamage(bool wait);
    // A context taken in is still being drained, or its damage not taken.
    bool mayHoldDamage() const { return draining_.load() || damage_.load() != 0; }

private:
    void finishFlush();

    media::CodecContextPtr codec_;
    std::thread flushing_;
    std::atomic<bool> draining_{false};
    std::atomic<int> damage_{0};
};

}  // namespace ostrel::player
