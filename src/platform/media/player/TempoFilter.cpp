/*
 * Stretches or shortens interleaved float samples by sending them through a chain of atempo
 * filters. configure() chooses the path: at speed 1, or when the graph cannot be built, graph_
 * stays null and push() copies its input straight to the output. Otherwise push() wraps the
 * samples in a timestamped frame and pull() appends whatever the graph has ready. finish() ends
 * the input and drains the rest, so configure() has to build a new graph before further samples
 * are pushed.
 */
#include "platform/media/player/TempoFilter.h"

#include "platform/media/FilterNumber.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstring>
#include <string>

namespace ostrel::player {
namespace {

// atempo takes 0.5…100 per stage.
std::string tempoChain(double speed)
{
    // The stages multiply to the wanted speed: 0.2 becomes 0.5, 0.5 and 0.8, while 250 becomes 100
    // and 2.5.
    std::string chain;
    auto add = [&chain](double stage) {
        if (!chain.empty())
            chain += ',';
        chain += "atempo=" + media::filterNumber(stage);
    };
    while (speed < 0.5) {
        add(0.5);
        speed /= 0.5;
    }
    while (speed > 100) {
        add(100);
        speed /= 100;
    }
    add(speed);
    return chain;
}

}  // namespace

TempoFilter::TempoFilter(int sampleRate, int channels)
    : sampleRate_(sampleRate), channels_(channels), frame_(av_frame_alloc())
{
}

bool TempoFilter::configure(double speed)
{
    graph_.reset();
    nextPts_ = 0;
    // Zero and negative speeds must stop here, since dividing them by 0.5 in tempoChain() would
    // never reach 0.5.
    if (std::abs(speed - 1.0) < 1e-6 || speed <= 0)
        return true;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels_);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    media::FilterGraph::Settings settings;
    settings.sourceArguments = {"sample_rate=" + std::to_string(sampleRate_) + ":sample_fmt=flt:channel_layout="
                                + layoutName + ":time_base=1/" + std::to_string(sampleRate_)};
    settings.description = tempoChain(speed);
    graph_ = media::FilterGraph::create(settings, nullptr);
    return graph_ != nullptr;
}

void TempoFilter::push(const float* samples, int frames, std::vector<float>& out)
{
    if (!graph_) {
        out.insert(out.end(), samples, samples + size_t(frames) * size_t(channels_));
        return;
    }
    media::FramePtr input(av_frame_alloc());
    input->format = AV_SAMPLE_FMT_FLT;
    input->sample_rate = sampleRate_;
    av_channel_layout_default(&input->ch_layout, channels_);
    input->nb_samples = frames;
    // With a time base of 1/sampleRate_, timestamps count sample frames: pushes of 1024 start at
    // 0, 1024, 2048.
    input->pts = nextPts_;
    nextPts_ += frames;
    if (av_frame_get_buffer(input.get(), 0) < 0)
        return;
    std::memcpy(input->data[0], samples, size_t(frames) * size_t(channels_) * sizeof(float));
    if (graph_->push(0, input.get()) < 0)
        return;
    pull(out);
}

void TempoFilter::finish(std::vector<float>& out)
{
    if (!graph_)
        return;
    if (graph_->push(0, nullptr) < 0)
        return;
    pull(out);
}

void TempoFilter::pull(std::vector<float>& out)
{
    while (graph_->pull(frame_.get()) > 0) {
        const auto* data = reinterpret_cast<const float*>(frame_->data[0]);
        out.insert(out.end(), data, data + size_t(frame_->nb_samples) * size_t(channels_));
        av_frame_unref(frame_.get());
    }
}

}  // namespace ostrel::player
