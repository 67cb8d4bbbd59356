#pragma once
// When the screen movie's encoder runs a cheaper preset. On a busy machine
// the encoder falls behind and the pictures waiting for it fill the queue;
// once the capture finds it full it drops pictures. Before that, while the
// queue stays at least half full for half a second of pictures, the encoder
// sheds cost (a cheaper preset: larger pictures, the same sharpness); once
// the queue has stayed nearly empty for five seconds of pictures it goes
// back to its own preset. The encoder's first second, when its threads
// start and its memory is first touched and it falls behind on any machine,
// does not count.

#include <cstddef>
#include <cstdint>

namespace ostrel::media {

class EncoderSpeed {
public:
    EncoderSpeed(int queueCapacity, int framesPerSecond);

    // For each picture the encoder takes, with the pictures still waiting
    // behind it: true when the encoder is to change presets before encoding
    // it (cheap() then tells which).
    bool changeBefore(size_t waiting);
    bool cheap() const { return cheap_; }

private:
    size_t full_;          // waiting from here on counts as falling behind
    int64_t shedAfter_;    // pictures in a row behind before shedding
    int64_t restoreAfter_; // pictures in a row nearly caught up before going back
    int64_t warmUp_;       // pictures at the start that do not count
    int64_t taken_ = 0;
    int64_t behind_ = 0;
    int64_t caughtUp_ = 0;
    bool cheap_ = false;
};

} // namespace ostrel::media
