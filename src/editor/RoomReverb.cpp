/*
 * Adds a reverb tail to stereo blocks. The constructor sizes the delay lines for the sample rate,
 * measures the filters' response to a test impulse and clears the lines again. process() then sums
 * both channels to mono, sends that through the pre-delay and feeds it to the left and right
 * filter chains, whose state carries over from one block to the next.
 */
#include "editor/RoomReverb.h"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

// Delay lengths in samples at 44.1 kHz: mutually prime, so the echoes of the
// combs do not line up; the right channel's lines are a little longer.
constexpr int kCombLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassLengths[] = {556, 441, 341, 225};
// Added before scaling to the rate: the first right comb is 1116 + 23 = 1139 samples at 44.1 kHz.
constexpr int kStereoSpread = 23;
constexpr float kAllPassFeedback = 0.5f;

struct PresetShape {
    float feedback;   // comb feedback: sets the decay time
    float damping;    // high-frequency loss per pass
    double preDelayMs;
};

PresetShape shapeOf(ReverbSettings::Preset preset)
{
    switch (preset) {
    case ReverbSettings::Preset::mediumRoom: return {0.78f, 0.35f, 8};
    case ReverbSettings::Preset::mediumHall: return {0.88f, 0.25f, 20};
    }
    return {0.78f, 0.35f, 8};
}

int scaled(int samplesAt44k, int sampleRate)
{
    // At 48 kHz, 1116 samples become 1215. The minimum of 1 matters because step() takes its
    // indices modulo the buffer size.
    return std::max(1, static_cast<int>(std::lround(samplesAt44k * (sampleRate / 44100.0))));
}

// A decaying tail would otherwise sink into denormal floats, which many processors handle very
// slowly.
float flushDenormal(float value) { return std::fabs(value) < 1e-20f ? 0.0f : value; }

} // namespace

RoomReverb::RoomReverb(const ReverbSettings& settings, int sampleRate)
    : mix_(std::clamp(settings.wetDryMixPercent, 0.0, 100.0) / 100.0)
{
    const PresetShape shape = shapeOf(settings.preset);
    feedback_ = shape.feedback;
    damping_ = shape.damping;
    // 8 ms at 48 kHz gives 384 samples.
    preDelay_.assign(std::max<size_t>(1, static_cast<size_t>(shape.preDelayMs * sampleRate / 1000)), 0.0f);
    build(sampleRate, 0, left_);
    build(sampleRate, kStereoSpread, right_);
    if (!isActive())
        return;
    const double energy = impulseEnergy(sampleRate);
    // An energy of 4 gives a gain of 0.5. It is measured on the left channel and used for both.
    wetGain_ = energy > 0 ? static_cast<float>(1.0 / std::sqrt(energy)) : 1.0f;
    // Clears what the impulse left in left_, which would otherwise sound in the first block.
    reset();
}

void RoomReverb::build(int sampleRate, int spread, Channel& channel) const
{
    for (int length : kCombLengths)
        channel.combs.push_back({std::vector<float>(scaled(length + spread, sampleRate), 0.0f)});
    for (int length : kAllPassLengths)
        channel.allPasses.push_back({std::vector<float>(scaled(length + spread, sampleRate), 0.0f)});
}

float RoomReverb::step(Channel& channel, float input)
{
    float sum = 0;
    for (Comb& comb : channel.combs) {
        const float output = comb.buffer[comb.index];
        // A one-pole low pass in the feedback path: with damping 0.35 it takes 0.65 of the new
        // output and 0.35 of its own last value, so high tones fade sooner.
        comb.store = flushDenormal(output * (1 - damping_) + comb.store * damping_);
        comb.buffer[comb.index] = input + comb.store * feedback_;
        comb.index = (comb.index + 1) % comb.buffer.size();
        sum += output;
    }
    for (AllPass& pass : channel.allPasses) {
        const float buffered = pass.buffer[pass.index];
        pass.buffer[pass.index] = flushDenormal(sum + buffered * kAllPassFeedback);
        pass.index = (pass.index + 1) % pass.buffer.size();
        // The result is the input of the next all-pass, so their order in the list is the signal
        // path.
        sum = buffered - sum;
    }
    return sum;
}

float RoomReverb::delayed(float input)
{
    // Read before the write, so a sample comes back after exactly preDelay_.size() calls.
    const float output = preDelay_[preDelayIndex_];
    preDelay_[preDelayIndex_] = input;
    preDelayIndex_ = (preDelayIndex_ + 1) % preDelay_.size();
    return output;
}

void RoomReverb::reset()
{
    for (Channel* channel : {&left_, &right_}) {
        for (Comb& comb : channel->combs) {
            std::fill(comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.index = 0;
            comb.store = 0;
        }
        for (AllPass& pass : channel->allPasses) {
            std::fill(pass.buffer.begin(), pass.buffer.end(), 0.0f);
            pass.index = 0;
        }
    }
    std::fill(preDelay_.begin(), preDelay_.end(), 0.0f);
    preDelayIndex_ = 0;
}

// Energy of the left reverb path's response to a unit impulse, long enough
// for the slowest preset to die away.
double RoomReverb::impulseEnergy(int sampleRate)
{
    double energy = 0;
    const int frames = sampleRate * 6;
    for (int frame = 0; frame < frames; ++frame) {
        // Goes past the pre-delay, which only shifts the response in time and adds no energy.
        const double output = step(left_, frame == 0 ? 1.0f : 0.0f);
        energy += output * output;
    }
    return energy;
}

void RoomReverb::process(float* left, float* right, int frames)
{
    if (!isActive())
        return;
    // A wetDryMixPercent of 25 gives 0.75 for dry and 0.25 * wetGain_ for wet.
    const float dry = static_cast<float>(1 - mix_);
    const float wet = static_cast<float>(mix_) * wetGain_;
    for (int frame = 0; frame < frames; ++frame) {
        // Takes both samples before the lines below overwrite them in place.
        const float input = delayed(0.5f * (left[frame] + right[frame]));
        const float wetLeft = step(left_, input);
        const float wetRight = step(right_, input);
        left[frame] = dry * left[frame] + wet * wetLeft;
        right[frame] = dry * right[frame] + wet * wetRight;
    }
}

} // namespace ostrel
