#pragma once

#include "platform/media/FfmpegHandles.h"

#include <thread>
#include <vector>

namespace ostrel::player {

// A decoder context kept ready for the next demuxer seek. Flushing a decoder
// that runs frame threads waits for every frame still decoding; handing that
// wait to a thread of its own lets a seek start decoding at once on a context
// that was flushed meanwhile. Not thread-safe: it belongs to the decoder that
// swaps contexts with it.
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

private:
    void finishFlush();

    media::CodecContextPtr codec_;
    std::thread flushing_;
};

}  // namespace ostrel::player
