#include "platform/media/player/AudioRenderer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>

namespace ostrel::player {
namespace {

constexpr double paddingChunkSeconds = 0.02;

}  // namespace

std::optional<AudioRenderer> AudioRenderer::open(const std::string& path, double endSeconds)
{
    auto decoder = StreamDecoder::open(path, AVMEDIA_TYPE_AUDIO, 1);
    if (!decoder)
        return std::nullopt;
    return AudioRenderer(std::move(*decoder), endSeconds);
}

AudioRenderer::AudioRenderer(StreamDecoder decoder, double endSeconds)
    : decoder_(std::move(decoder)),
      tempo_(sampleRate, channels),
      frame_(av_frame_alloc()),
      endSeconds_(endSeconds)
{
}

void AudioRenderer::start(double fromSeconds, double speed)
{
    startSeconds_ = nextSeconds_ = fromSeconds;
    started_ = decoderEnded_ = finished_ = false;
    resampler_.reset();
    decoder_.seekBefore(fromSeconds);
    tempo_.configure(speed);
}

bool AudioRenderer::read(std::vector<float>& out)
{
    while (!finished_) {
        std::vector<float> chunk;
        if (!decodeChunk(chunk)) {
            tempo_.finish(out);
            finished_ = true;
            return !out.empty();
        }
        const size_t before = out.size();
        tempo_.push(chunk.data(), int(chunk.size() / channels), out);
        if (out.size() > before)
            return true;
    }
    return false;
}

// Delivers the next piece of source audio at 1×, trimmed to start exactly at
// the start time and padded to the end. False when there is nothing left.
bool AudioRenderer::decodeChunk(std::vector<float>& chunk)
{
    while (!decoderEnded_) {
        const StreamDecoder::Outcome outcome = decoder_.decode(frame_.get());
        if (outcome == StreamDecoder::Outcome::damaged) {
            damage_ = decoder_.damage();
            // The next good frame is placed by its own time, so the lost
            // stretch becomes silence rather than pulling the rest earlier.
            started_ = false;
            continue;
        }
        if (outcome == StreamDecoder::Outcome::ended) {
            decoderEnded_ = true;
            break;
        }
        const double frameSeconds = decoder_.frameTime(frame_.get());
        if (!started_) {
            started_ = true;
            // Audio that begins after the start time is preceded by silence.
            if (frameSeconds > nextSeconds_)
                appendSilence(frameSeconds - nextSeconds_, chunk);
            else
                nextSeconds_ = frameSeconds;
        }
        resample(frame_.get(), chunk);
        av_frame_unref(frame_.get());
        if (!chunk.empty())
            return true;
    }
    if (nextSeconds_ < endSeconds_ - 0.5 / sampleRate) {
        appendSilence(std::min(paddingChunkSeconds, endSeconds_ - nextSeconds_), chunk);
        return true;
    }
    return false;
}

void AudioRenderer::resample(AVFrame* frame, std::vector<float>& chunk)
{
    if (!resampler_) {
        AVChannelLayout stereo{};
        av_channel_layout_default(&stereo, channels);
        SwrContext* context = nullptr;
        swr_alloc_set_opts2(&context, &stereo, AV_SAMPLE_FMT_FLT, sampleRate, &frame->ch_layout,
                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        media::ResamplerPtr owner(context);
        if (!context || swr_init(context) < 0)
            return;
        resampler_ = std::move(owner);
    }
    const int capacity = swr_get_out_samples(resampler_.get(), frame->nb_samples);
    std::vector<float> converted(size_t(std::max(capacity, 0)) * channels);
    uint8_t* target[1] = {reinterpret_cast<uint8_t*>(converted.data())};
    const int produced = swr_convert(resampler_.get(), target, capacity,
                                     const_cast<const uint8_t**>(frame->extended_data),
                                     frame->nb_samples);
    if (produced <= 0)
        return;
    // Drop what lies before the start time and beyond the end.
    const double firstSeconds = nextSeconds_;
    const double lastSeconds = firstSeconds + double(produced) / sampleRate;
    nextSeconds_ = lastSeconds;
    const double keepFrom = std::max(firstSeconds, startSeconds_);
    const double keepTo = std::min(lastSeconds, endSeconds_);
    if (keepTo <= keepFrom)
        return;
    const auto skip = size_t(std::llround((keepFrom - firstSeconds) * sampleRate));
    const auto keep = std::min(size_t(produced) - skip,
                               size_t(std::llround((keepTo - keepFrom) * sampleRate)));
    chunk.insert(chunk.end(), converted.begin() + long(skip * channels),
                 converted.begin() + long((skip + keep) * channels));
}

void AudioRenderer::appendSilence(double seconds, std::vector<float>& chunk)
{
    const auto frames = size_t(std::llround(seconds * sampleRate));
    chunk.insert(chunk.end(), frames * channels, 0.0f);
    nextSeconds_ += double(frames) / sampleRate;
}

}  // namespace ostrel::player
