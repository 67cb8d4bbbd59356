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
constexpr double tempoFlushSeconds = 0.1;
constexpr size_t paddingFrames = size_t(paddingChunkSeconds * AudioRenderer::sampleRate);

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
    start(plainProgram(fromSeconds, speed, endSeconds_));
}

void AudioRenderer::start(PlaybackProgram program)
{
    program_ = std::move(program);
    step_ = 0;
    stepBegun_ = false;
    finished_ = false;
    positioned_ = false;
    carry_.clear();
}

bool AudioRenderer::read(std::vector<float>& out)
{
    const size_t before = out.size();
    while (!finished_ && out.size() == before) {
        if (step_ >= program_.steps.size()) {
            if (!program_.silentAfterEnd) {
                finished_ = true;
                break;
            }
            out.insert(out.end(), paddingFrames * channels, 0.0f);
            break;
        }
        if (!stepBegun_)
            beginStep(program_.steps[step_]);
        if (silenceLeft_ > 0) {
            const size_t frames = std::min(silenceLeft_, paddingFrames);
            out.insert(out.end(), frames * channels, 0.0f);
            silenceLeft_ -= frames;
            continue;
        }
        if (stretchLeft_ > 0)
            readStretch(out);
        if (stretchLeft_ == 0) {
            ++step_;
            stepBegun_ = false;
        }
    }
    return out.size() > before;
}

// Each step lasts exactly what the program says, so that the time the
// player shows (counted through the program) stays with the sound.
void AudioRenderer::beginStep(const ProgramStep& step)
{
    stepBegun_ = true;
    silenceLeft_ = size_t(std::llround(std::max(0.0, step.silenceSeconds) * sampleRate));
    const double span = step.toSeconds - step.fromSeconds;
    stretchLeft_ = span > 0 && step.rate > 0 ? size_t(std::llround(span / step.rate * sampleRate)) : 0;
    stretchDecoded_ = stretchLeft_ == 0;
    if (stretchLeft_ == 0)
        return;
    stretchEndSeconds_ = step.toSeconds;
    startSeconds_ = step.fromSeconds;
    tempo_.configure(step.rate);
    // A stretch that goes on where the last one ended (clips side by side at
    // other speeds) reads on, beginning with what was decoded past that end;
    // any other is sought.
    const double resumeSeconds = carry_.empty() ? nextSeconds_ : carrySeconds_;
    if (positioned_ && std::abs(resumeSeconds - step.fromSeconds) < 0.5 / sampleRate)
        return;
    positioned_ = true;
    carry_.clear();
    nextSeconds_ = step.fromSeconds;
    started_ = decoderEnded_ = false;
    resampler_.reset();
    decoder_.seekBefore(step.fromSeconds);
}

void AudioRenderer::readStretch(std::vector<float>& out)
{
    std::vector<float> stretched;
    if (!stretchDecoded_) {
        std::vector<float> chunk;
        if (decodeChunk(chunk)) {
            tempo_.push(chunk.data(), int(chunk.size() / channels), stretched);
        } else {
            // The tempo filter holds back the last few milliseconds until
            // more follows: silence pushes them out before it ends.
            const std::vector<float> silence(size_t(tempoFlushSeconds * sampleRate) * channels, 0.0f);
            tempo_.push(silence.data(), int(silence.size() / channels), stretched);
            tempo_.finish(stretched);
            stretchDecoded_ = true;
        }
    }
    const size_t frames = std::min(stretchLeft_, stretched.size() / channels);
    out.insert(out.end(), stretched.begin(), stretched.begin() + long(frames * channels));
    stretchLeft_ -= frames;
    // The tempo filter's output differs from the exact length by a few
    // samples: the rest of the stretch is silence.
    if (stretchDecoded_ && stretchLeft_ > 0) {
        out.insert(out.end(), stretchLeft_ * channels, 0.0f);
        stretchLeft_ = 0;
    }
}

// Delivers the next piece of source audio at 1×, trimmed to start exactly at
// the stretch's start and padded to its end. False when there is nothing left.
bool AudioRenderer::decodeChunk(std::vector<float>& chunk)
{
    const double halfSample = 0.5 / sampleRate;
    if (!carry_.empty()) {
        const auto wanted = size_t(std::max<long long>(0, std::llround((stretchEndSeconds_ - carrySeconds_) * sampleRate)));
        const size_t frames = std::min(wanted, carry_.size() / channels);
        chunk.assign(carry_.begin(), carry_.begin() + long(frames * channels));
        carry_.erase(carry_.begin(), carry_.begin() + long(frames * channels));
        carrySeconds_ += double(frames) / sampleRate;
        if (!chunk.empty())
            return true;
    }
    while (!decoderEnded_ && nextSeconds_ < stretchEndSeconds_ - halfSample) {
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
    if (nextSeconds_ < stretchEndSeconds_ - halfSample) {
        appendSilence(std::min(paddingChunkSeconds, stretchEndSeconds_ - nextSeconds_), chunk);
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
    // Drop what lies before the start time and beyond the item's end; what
    // lies beyond the stretch's end is kept for a stretch that goes on there.
    const double firstSeconds = nextSeconds_;
    const double lastSeconds = firstSeconds + double(produced) / sampleRate;
    nextSeconds_ = lastSeconds;
    const double keepFrom = std::max(firstSeconds, startSeconds_);
    const double keepTo = std::min({lastSeconds, endSeconds_, stretchEndSeconds_});
    if (keepTo <= keepFrom)
        return;
    const auto skip = size_t(std::llround((keepFrom - firstSeconds) * sampleRate));
    const auto keep = std::min(size_t(produced) - skip,
                               size_t(std::llround((keepTo - keepFrom) * sampleRate)));
    chunk.insert(chunk.end(), converted.begin() + long(skip * channels),
                 converted.begin() + long((skip + keep) * channels));
    const double beyondTo = std::min(lastSeconds, endSeconds_);
    if (keepTo == stretchEndSeconds_ && beyondTo > keepTo) {
        const size_t from = skip + keep;
        const auto rest = std::min(size_t(produced) - from, size_t(std::llround((beyondTo - keepTo) * sampleRate)));
        carry_.assign(converted.begin() + long(from * channels), converted.begin() + long((from + rest) * channels));
        carrySeconds_ = keepTo;
    }
}

void AudioRenderer::appendSilence(double seconds, std::vector<float>& chunk)
{
    const auto frames = size_t(std::llround(seconds * sampleRate));
    chunk.insert(chunk.end(), frames * channels, 0.0f);
    nextSeconds_ += double(frames) / sampleRate;
}

}  // namespace ostrel::player
