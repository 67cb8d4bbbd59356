/*
 * Plays one file's sound on a thread of its own, fed through a single request slot. start() and
 * stop() fill or empty the slot under the mutex and raise a generation number. run() takes the
 * request together with that number, renders it chunk by chunk into the output, and gives it up
 * once the number has moved on. Both callbacks are called with the mutex released.
 */
#include "platform/media/player/AudioWorker.h"

#include "platform/media/player/AudioRenderer.h"

#include <algorithm>
#include <vector>

namespace ostrel::player {

// thread_ is the last member, so run() begins only once the others are built.
AudioWorker::AudioWorker(std::string path, double endSeconds, AudioOutput& output,
                         std::function<void()> onDrained, std::function<void(int)> onDamage)
    : path_(std::move(path)),
      endSeconds_(endSeconds),
      output_(output),
      onDrained_(std::move(onDrained)),
      onDamage_(std::move(onDamage)),
      thread_([this] { run(); })
{
}

AudioWorker::~AudioWorker()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the worker cannot miss it between testing its wait condition and
        // falling asleep.
        quit_ = true;
        ++generation_;
    }
    output_.reset();
    wake_.notify_all();
    thread_.join();
}

// The output is reset before the new request is published: reset after it,
// the worker may already have begun the new stream, which the reset would
// then drop, leaving the request silent for good.
void AudioWorker::start(double fromSeconds, double speed)
{
    start(plainProgram(fromSeconds, speed, endSeconds_));
}

void AudioWorker::start(PlaybackProgram program)
{
    output_.reset();
    {
        std::lock_guard lock(mutex_);
        // Replaces a request the worker has not taken yet: of two quick starts, only the later may
        // be heard.
        pending_ = std::move(program);
        ++generation_;
    }
    wake_.notify_all();
}

void AudioWorker::stop()
{
    output_.reset();
    {
        std::lock_guard lock(mutex_);
        pending_.reset();
        ++generation_;
    }
    wake_.notify_all();
}

void AudioWorker::setVolume(float volume)
{
    volume_ = volume;
    output_.setVolume(std::min(volume, 1.0f));
}

void AudioWorker::reportDamage(int ffmpegError)
{
    if (damageReported_ || !onDamage_)
        return;
    damageReported_ = true;
    onDamage_(ffmpegError);
}

bool AudioWorker::current(uint64_t generation)
{
    std::lock_guard lock(mutex_);
    return generation == generation_ && !quit_;
}

void AudioWorker::run()
{
    std::optional<AudioRenderer> renderer;
    for (;;) {
        PlaybackProgram program;
        uint64_t generation = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || pending_; });
            if (quit_)
                return;
            program = std::move(*pending_);
            pending_.reset();
            generation = generation_;
        }
        // Opened at the first request and kept for later ones; after a failure the next request
        // tries again.
        if (!renderer)
            renderer = AudioRenderer::open(path_, endSeconds_);
        if (!renderer) {
            reportDamage(AVERROR_INVALIDDATA);
            continue;
        }
        renderer->start(std::move(program));
        if (!output_.begin(AudioRenderer::sampleRate, AudioRenderer::channels))
            continue;
        std::vector<float> samples;
        bool ended = true;
        for (;;) {
            samples.clear();
            const bool more = current(generation) && renderer->read(samples);
            // Asked after the last read too, so damage met there is still reported.
            if (const int damage = renderer->takeDamage())
                reportDamage(damage);
            if (!more) {
                ended = current(generation);
                break;
            }
            const float boost = volume_;
            // At volume 1.5 the output stays at 1 and a sample of 0.8 becomes 1.2, clipped to 1.0.
            if (boost > 1.0f)
                for (float& sample : samples)
                    sample = std::clamp(sample * boost, -1.0f, 1.0f);
            if (!output_.write(samples.data(), int(samples.size() / AudioRenderer::channels))) {
                ended = false;
                break;
            }
        }
        // Checked again after draining, since a stop or a new start may have come meanwhile.
        if (ended && output_.drain() && current(generation))
            onDrained_();
    }
}

}  // namespace ostrel::player
