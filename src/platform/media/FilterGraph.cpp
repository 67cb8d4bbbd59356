/*
 * Builds a filter graph in one pass: sources first, then the sink, then the described filters
 * parsed between them, and last the configuration that settles formats and links. After that,
 * frames go in through push() by source index and come out through pull(). The graph owns every
 * filter, so the source and sink pointers are valid only as long as it is.
 */
#include "platform/media/FilterGraph.h"

#include "platform/media/FilterNumber.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace ostrel::media {

std::unique_ptr<FilterGraph> FilterGraph::create(const Settings& settings, Failure* failure)
{
    // Returning nullptr from create() also destroys the half-built graph, and with it the filters
    // made so far.
    auto fail = [failure](Step step, int code) {
        if (failure)
            *failure = {step, code};
        return nullptr;
    };
    // The filters read their numbers while the graph is parsed and
    // configured, written with a point whatever the user's locale.
    const CNumbersScope cNumbers;
    const bool audio = settings.media == Media::audio;
    std::unique_ptr<FilterGraph> graph(new FilterGraph);
    graph->graph_.reset(avfilter_graph_alloc());
    if (!graph->graph_)
        return fail(Step::setUp, AVERROR(ENOMEM));
    if (settings.threads > 0)
        graph->graph_->nb_threads = settings.threads;
    // The open ends of the description: one output per source, linked in
    // source order, and the sink's input.
    FilterInOutPtr outputs;
    // Runs backwards because each source and link goes in at the front: of two, in1 is made first,
    // yet both lists end up as in0, in1.
    for (std::size_t i = settings.sourceArguments.size(); i-- > 0;) {
        AVFilterContext* source = nullptr;
        const std::string name = settings.sourceArguments.size() == 1 ? "in" : "in" + std::to_string(i);
        int code = avfilter_graph_create_filter(&source, avfilter_get_by_name(audio ? "abuffer" : "buffer"),
                                                name.c_str(), settings.sourceArguments[i].c_str(), nullptr,
                                                graph->graph_.get());
        if (code < 0)
            return fail(Step::source, code);
        graph->sources_.insert(graph->sources_.begin(), source);
        FilterInOutPtr link(avfilter_inout_alloc());
        if (!link)
            return fail(Step::setUp, AVERROR(ENOMEM));
        // The list frees its names with FFmpeg's allocator, so each has to be a copy made by it.
        link->name = av_strdup(name.c_str());
        link->filter_ctx = source;
        link->next = outputs.release();
        outputs = std::move(link);
    }
    int code = avfilter_graph_create_filter(&graph->sink_, avfilter_get_by_name(audio ? "abuffersink" : "buffersink"),
                                            "out", nullptr, nullptr, graph->graph_.get());
    if (code < 0)
        return fail(Step::sink, code);
    if (!settings.sinkFormats.empty()) {
        std::vector<int> formats = settings.sinkFormats;
        // The option call finds the list's length by this end mark.
        formats.push_back(-1);
        code = av_opt_set_int_list(graph->sink_, audio ? "sample_fmts" : "pix_fmts", formats.data(), -1,
                                   AV_OPT_SEARCH_CHILDREN);
        if (code < 0)
            return fail(Step::sinkFormats, code);
    }
    FilterInOutPtr inputs(avfilter_inout_alloc());
    if (!inputs)
        return fail(Step::setUp, AVERROR(ENOMEM));
    inputs->name = av_strdup("out");
    inputs->filter_ctx = graph->sink_;
    // Parsing takes the lists and hands back what it left open.
    AVFilterInOut* openInputs = inputs.release();
    // The parser may free or replace both lists, so ownership is given up before the call and
    // whatever comes back is owned again before the result is checked.
    AVFilterInOut* openOutputs = outputs.release();
    code = avfilter_graph_parse_ptr(graph->graph_.get(), settings.description.c_str(), &openInputs, &openOutputs,
                                    nullptr);
    FilterInOutPtr leftInputs(openInputs);
    FilterInOutPtr leftOutputs(openOutputs);
    if (code < 0)
        return fail(Step::chain, code);
    if ((code = avfilter_graph_config(graph->graph_.get(), nullptr)) < 0)
        return fail(Step::configuration, code);
    return graph;
}

int FilterGraph::push(std::size_t source, AVFrame* frame)
{
    // Without this flag the source would take over the frame's references and leave the caller's
    // frame empty.
    return av_buffersrc_add_frame_flags(sources_[source], frame, AV_BUFFERSRC_FLAG_KEEP_REF);
}

int FilterGraph::pull(AVFrame* frame)
{
    const int code = av_buffersink_get_frame(sink_, frame);
    // Needing more input and having reached the end both give 0, so the caller has to know itself
    // whether it has ended the sources.
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
        return 0;
    return code < 0 ? code : 1;
}

} // namespace ostrel::media
