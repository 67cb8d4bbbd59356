#include "editor/AudioFilterChain.h"

#include "editor/AudioRenderError.h"
#include "platform/media/FfmpegError.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace ostrel {
namespace {

[[noreturn]] void fail(const char* what, int code)
{
    throw AudioRenderError(AudioRenderError::Step::process,
        QStringLiteral("Audio filter %1 failed: %2").arg(QString::fromUtf8(what), ffmpegErrorText(code)));
}

std::string layoutName(const AVChannelLayout& layout)
{
    AVChannelLayout known {};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&known, layout.nb_channels);
    else
        av_channel_layout_copy(&known, &layout);
    char name[128] = {};
    av_channel_layout_describe(&known, name, sizeof name);
    av_channel_layout_uninit(&known);
    return name;
}

std::string sourceArguments(const AVCodecContext& source)
{
    const char* format = av_get_sample_fmt_name(source.sample_fmt);
    return "time_base=1/" + std::to_string(source.sample_rate) + ":sample_rate=" + std::to_string(source.sample_rate)
        + ":sample_fmt=" + (format ? format : "") + ":channel_layout=" + layoutName(source.ch_layout);
}

// Source frames are regrouped into blocks of at most kMaxBlockFrames, so
// every filter works on bounded blocks whatever the decoder hands out.
constexpr int kMaxBlockFrames = 4096;

std::string description(const AVCodecContext& source, const std::string& effects)
{
    // pan copies a mono source into two separate planes at unity gain (a plain
    // upmix would lower it by 3 dB; channelmap shares one plane between both
    // channels, which in-place filters then process twice).
    const std::string toStereo = source.ch_layout.nb_channels == 1 ? "pan=stereo|c0=c0|c1=c0"
                                                                    : "aformat=channel_layouts=stereo";
    return "asetnsamples=p=0:n=" + std::to_string(kMaxBlockFrames) + "," + toStereo + "," + effects + ",aformat=sample_fmts=fltp:channel_layouts=stereo:sample_rates="
        + std::to_string(source.sample_rate);
}

} // namespace

AudioFilterChain::AudioFilterChain(const AVCodecContext& source, const std::string& effects, int outputFrameSize)
    : graph_(avfilter_graph_alloc())
{
    if (!graph_)
        fail("set-up", AVERROR(ENOMEM));
    // Rendering already runs on a worker; one filter thread keeps it predictable.
    graph_->nb_threads = 1;
    const std::string arguments = sourceArguments(source);
    int code = avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in",
        arguments.c_str(), nullptr, graph_.get());
    if (code < 0)
        fail("source", code);
    code = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
        graph_.get());
    if (code < 0)
        fail("sink", code);
    link(description(source, effects));
    if ((code = avfilter_graph_config(graph_.get(), nullptr)) < 0)
        fail("configuration", code);
    av_buffersink_set_frame_size(sink_, static_cast<unsigned>(outputFrameSize));
}

void AudioFilterChain::link(const std::string& text)
{
    media::FilterInOutPtr outputs(avfilter_inout_alloc());
    media::FilterInOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
        fail("set-up", AVERROR(ENOMEM));
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    AVFilterInOut* openInputs = inputs.release();
    AVFilterInOut* openOutputs = outputs.release();
    const int code = avfilter_graph_parse_ptr(graph_.get(), text.c_str(), &openInputs, &openOutputs, nullptr);
    avfilter_inout_free(&openInputs);
    avfilter_inout_free(&openOutputs);
    if (code < 0)
        fail("chain", code);
}

void AudioFilterChain::push(AVFrame* frame)
{
    // Source time stamps may be missing or in another base; the chain counts samples.
    if (frame) {
        frame->pts = samplesIn_;
        samplesIn_ += frame->nb_samples;
    }
    if (int code = av_buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF); code < 0)
        fail("input", code);
}

bool AudioFilterChain::pull(AVFrame* frame)
{
    const int code = av_buffersink_get_frame(sink_, frame);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
        return false;
    if (code < 0)
        fail("output", code);
    return true;
}

} // namespace ostrel
