#pragma once
// A libavfilter graph between our own buffer sources and one buffer sink:
// the sources and the sink are made here, the filters between them come from
// a description in libavfilter's own syntax, where the sources are the labels
// "in0", "in1", … (or "in", the unlabelled input, with one source) and the
// sink is the unlabelled output. Numbers in the description and the source
// arguments are written with a point (filterNumber), whatever the locale.
//
// Thread: one thread at a time. Failure: create() returns nullptr and tells
// the step that failed with FFmpeg's code; push() and pull() return FFmpeg's
// code, for the caller to report in its own terms.

#include "platform/media/FfmpegHandles.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::media {

class FilterGraph {
public:
    enum class Media { audio, video };
    enum class Step { setUp, source, sink, sinkFormats, chain, configuration };
    struct Failure {
        Step step = Step::setUp;
        int code = 0; // FFmpeg's (negative) code
    };
    struct Settings {
        Media media = Media::audio;
        // One "abuffer" / "buffer" argument string per source.
        std::vector<std::string> sourceArguments;
        std::string description;
        // The formats the sink accepts (AV_SAMPLE_FMT_* or AV_PIX_FMT_*);
        // empty: any.
        std::vector<int> sinkFormats;
        // Filter threads; 0 lets libavfilter choose.
        int threads = 0;
    };

    static std::unique_ptr<FilterGraph> create(const Settings& settings, Failure* failure);
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    // Feeds one source (nullptr ends it); the frame's data is referenced, not
    // taken. Returns FFmpeg's code (negative on failure).
    int push(std::size_t source, AVFrame* frame);
    // Moves the next filtered frame into frame: 1 when there was one, 0 when
    // none is ready yet or the graph is drained, FFmpeg's negative code when
    // filtering failed.
    int pull(AVFrame* frame);
    AVFilterContext* sink() { return sink_; }

private:
    FilterGraph() = default;

    FilterGraphPtr graph_;
    std::vector<AVFilterContext*> sources_; // owned by graph_
    AVFilterContext* sink_ = nullptr;       // owned by graph_
};

} // namespace ostrel::media
