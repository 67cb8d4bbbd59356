#pragma once
// A small stereo reverb (parallel damped comb filters into series all-pass
// filters per channel) standing in for the platform's reverb unit with its
// two presets. The reverb path is scaled to unit energy for an impulse, so
// the wet/dry mix sets how loud the reverb is against the dry signal:
// out = (1 - mix) * dry + mix * wet. A mix of 0 leaves the signal untouched.
//
// Not thread-safe; one instance per render. Deterministic: the same input
// always gives the same output.

#include "editor/AudioEffectSettings.h"

#include <vector>

namespace ostrel {

class RoomReverb {
public:
    RoomReverb(const ReverbSettings& settings, int sampleRate);

    bool isActive() const { return mix_ > 0; }
    // Processes one block of planar stereo samples in place.
    void process(float* left, float* right, int frames);

private:
    struct Comb {
        std::vector<float> buffer;
        size_t index = 0;
        float store = 0;
    };
    struct AllPass {
        std::vector<float> buffer;
        size_t index = 0;
    };
    struct Channel {
        std::vector<Comb> combs;
        std::vector<AllPass> allPasses;
    };

    void build(int sampleRate, int spread, Channel& channel) const;
    float step(Channel& channel, float input);
    float delayed(float input);
    void reset();
    double impulseEnergy(int sampleRate);

    double mix_ = 0;
    float feedback_ = 0;
    float damping_ = 0;
    float wetGain_ = 1;
    std::vector<float> preDelay_;
    size_t preDelayIndex_ = 0;
    Channel left_;
    Channel right_;
};

} // namespace ostrel
