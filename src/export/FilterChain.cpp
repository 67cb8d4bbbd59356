/*
 * The constructor builds and configures the whole graph, after which frames flow through it:
 * push() feeds one source and pull() collects what has reached the sink. One push may yield no
 * frame or several, so a caller pulls until it gets false, and ends every source with a null frame
 * to bring out what the filters still hold. Negative status codes become exceptions through
 * checkFfmpeg, except the two that pull() reads as nothing to collect.
 */
#include "export/FilterChain.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace ostrel {

// Only the pointer `what` is kept, so the text must outlive the chain; a string literal does.
FilterChain::FilterChain(bool audio, const std::vector<QByteArray>& sourceArguments, const QByteArray& description,
                         std::vector<int> sinkFormats, const char* what)
    : what_(what)
{
    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
        throw std::bad_alloc();
    AVFilterInOut* outputs = nullptr;
    // Counting down while adding at the front leaves both the link list and sources_ in ascending
    // order: with two sources in1 is made first, then in0 goes before it, so push(0, …) reaches
    // in0.
    for (std::size_t i = sourceArguments.size(); i-- > 0;) {
        AVFilterContext* source = nullptr;
        const QByteArray name = sourceArguments.size() == 1 ? QByteArray("in") : "in" + QByteArray::number(qulonglong(i));
        checkFfmpeg(avfilter_graph_create_filter(&source, avfilter_get_by_name(audio ? "abuffer" : "buffer"),
                                                 name.constData(), sourceArguments[i].constData(), nullptr,
                                                 graph_.get()),
                    what_);
        sources_.insert(sources_.begin(), source);
        AVFilterInOut* link = avfilter_inout_alloc();
        link->name = av_strdup(name.constData());
        link->filter_ctx = source;
        link->next = outputs;
        outputs = link;
    }
    checkFfmpeg(avfilter_graph_create_filter(&sink_, avfilter_get_by_name(audio ? "abuffersink" : "buffersink"), "out",
                                             nullptr, nullptr, graph_.get()),
                what_);
    // The -1 marks the end of the list for av_opt_set_int_list.
    sinkFormats.push_back(-1);
    checkFfmpeg(av_opt_set_int_list(sink_, audio ? "sample_fmts" : "pix_fmts", sinkFormats.data(), -1,
                                    AV_OPT_SEARCH_CHILDREN),
                what_);
    AVFilterInOut* inputs = avfilter_inout_alloc();
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    // The parser leaves in the two lists whatever it did not connect. Both are freed before the
    // status is tested, because a throw would skip the freeing.
    const int parsed = avfilter_graph_parse_ptr(graph_.get(), description.constData(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    checkFfmpeg(parsed, what_);
    checkFfmpeg(avfilter_graph_config(graph_.get(), nullptr), what_);
}

void FilterChain::push(std::size_t source, AVFrame* frame)
{
    checkFfmpeg(av_buffersrc_add_frame_flags(sources_[source], frame, AV_BUFFERSRC_FLAG_KEEP_REF), what_);
}

bool FilterChain::pull(AVFrame* frame)
{
    const int received = av_buffersink_get_frame(sink_, frame);
    // EAGAIN means the graph wants more input and EOF that it has ended; the caller cannot tell
    // them apart from the result.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
        return false;
    checkFfmpeg(received, what_);
    return true;
}

} // namespace ostrel
