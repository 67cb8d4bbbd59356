#include "editor/AudioFilterChain.h"

#include "editor/AudioRenderError.h"
#include "platform/media/FfmpegError.h"

extern "C" {
#include <libavfilter/buffersink.h>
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

const char* stepName(media::FilterGraph::Step step)
{
    switch (step) {
    case media::FilterGraph::Step::setUp: return "set-up";
    case media::FilterGraph::Step::source: return "source";
    case media::FilterGraph::Step::sink:
    case media::FilterGraph::Step::sinkFormats: return "sink";
    case media::FilterGraph::Step::chain: return "chain";
    case media::FilterGraph::Step::configuration: return "configuration";
    }
    return "set-up";
}

} // namespace

AudioFilterChain::AudioFilterChain(const AVCodecContext& source, const std::string& effects, int outputFrameSize)
{
    media::FilterGraph::Settings settings;
    settings.sourceArguments = {sourceArguments(source)};
    settings.description = description(source, effects);
    // Rendering already runs on a worker; one filter thread keeps it predictable.
    settings.threads = 1;
    media::FilterGraph::Failure failure;
    graph_ = media::FilterGraph::create(settings, &failure);
    if (!graph_)
        fail(stepName(failure.step), failure.code);
    av_buffersink_set_frame_size(graph_->sink(), static_cast<unsigned>(outputFrameSize));
}

void AudioFilterChain::push(AVFrame* frame)
{
    // Source time stamps may be missing or in another base; the chain counts samples.
    if (frame) {
        frame->pts = samplesIn_;
        samplesIn_ += frame->nb_samples;
    }
    if (int code = graph_->push(0, frame); code < 0)
        fail("input", code);
}

bool AudioFilterChain::pull(AVFrame* frame)
{
    const int code = graph_->pull(frame);
    if (code < 0)
        fail("output", code);
    return code > 0;
}

} // namespace ostrel
