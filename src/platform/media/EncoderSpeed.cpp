/*
 * Counts how many pictures in a row find the queue long or nearly empty, and flips the preset once
 * the run is long enough.
 */
#include "platform/media/EncoderSpeed.h"

#include <algorithm>

namespace ostrel::media {

EncoderSpeed::EncoderSpeed(int queueCapacity, int framesPerSecond)
    : full_(size_t(std::max(queueCapacity / 2, 1)))
    , shedAfter_(std::max(framesPerSecond / 2, 1))
    , restoreAfter_(std::max(framesPerSecond * 5, 1))
    , warmUp_(std::max(framesPerSecond, 0))
{
}

bool EncoderSpeed::changeBefore(size_t waiting)
{
    if (taken_ < warmUp_) {
        ++taken_;
        return false;
    }
    // With a capacity of 8, four waiting pictures lengthen this run and three end it.
    behind_ = waiting >= full_ ? behind_ + 1 : 0;
    caughtUp_ = waiting <= 1 ? caughtUp_ + 1 : 0;
    const bool change = cheap_ ? caughtUp_ >= restoreAfter_ : behind_ >= shedAfter_;
    if (change) {
        cheap_ = !cheap_;
        behind_ = 0;
        caughtUp_ = 0;
    }
    return change;
}

} // namespace ostrel::media
