#pragma once

#include "platform/media/FilterGraph.h"

#include <memory>

#include <vector>

namespace ostrel::player {

// Changes the speed of interleaved float audio without changing its pitch
// (libavfilter's atempo, chained for speeds below 0.5 or above 100).
// At speed 1 it passes samples through untouched. Not thread-safe.
class TempoFilter {
public:
    TempoFilter(int sampleRate, int channels);

    // Restarts at `speed`, dropping anything held. False when the filter
    // graph cannot be built (the samples then pass at their own speed).
    bool configure(double speed);
    // Feeds `frames` frames and appends what comes out to `out`.
    void push(const float* samples, int frames, std::vector<float>& out);
    // Ends the input and appends the rest to `out`.
    void finish(std::vector<float>& out);

private:
    void pull(std::vector<float>& out);

    int sampleRate_;
    int channels_;
    std::unique_ptr<media::FilterGraph> graph_;  // none at speed 1
    media::FramePtr frame_;
    int64_t nextPts_ = 0;
};

}  // namespace ostrel::player
