#pragma once
// A libavfilter graph between our own buffer sources and one buffer sink:
// the sources and the sink are made here, the filters between them come
// from a description in libavfilter's own syntax, where the sources are the
// labels "in0", "in1", … (or the unlabelled input with one source) and the
// sink is the unlabelled output.
//
// Thread: one thread. Failure: throws ExportFailure with `what` and
// FFmpeg's text when a filter is unknown or the graph does not configure.

#include "export/ExportFfmpeg.h"

#include <QByteArray>

#include <vector>

namespace ostrel {

class FilterChain {
public:
    // sourceArguments: one "buffer"/"abuffer" argument string per source;
    // sinkFormats: the formats the sink accepts (AV_PIX_FMT_* or AV_SAMPLE_FMT_*).
    FilterChain(bool audio, const std::vector<QByteArray>& sourceArguments, const QByteArray& description,
                std::vector<int> sinkFormats, const char* what);

    // Feeds one source (nullptr ends it); the frame's data is referenced, not taken.
    void push(std::size_t source, AVFrame* frame);
    // The next filtered frame; false when none is ready (or at the end).
    bool pull(AVFrame* frame);
    AVFilterContext* sink() { return sink_; }

private:
    media::FilterGraphPtr graph_;
    std::vector<AVFilterContext*> sources_;
    AVFilterContext* sink_ = nullptr;
    const char* what_;
};

} // namespace ostrel
