#pragma once
// A libavfilter graph from decoded source frames to planar-float stereo at
// the source's sample rate, running the given effects on the way in blocks
// of at most 4096 frames. A mono
// source is copied to both channels at its own level; more channels are
// mixed down. Output frames hold exactly outputFrameSize samples, except the
// last one. Throws AudioRenderError (process) on any filter failure.
// Owns its graph; use from one thread at a time.

#include "platform/media/FilterGraph.h"

#include <memory>
#include <string>

namespace ostrel {

class AudioFilterChain {
public:
    AudioFilterChain(const AVCodecContext& source, const std::string& effects, int outputFrameSize);

    // Adds a decoded frame; nullptr marks the end of the source.
    void push(AVFrame* frame);
    // Moves the next finished frame into frame; false when none is ready yet
    // or the chain is drained.
    bool pull(AVFrame* frame);

private:
    std::unique_ptr<media::FilterGraph> graph_;
    int64_t samplesIn_ = 0;
};

} // namespace ostrel
