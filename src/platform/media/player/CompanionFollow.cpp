/*
 * Keeps a companion player in step with the main one, correcting its rate and time only beyond a
 * tolerance.
 */
#include "platform/media/player/CompanionFollow.h"

#include "platform/media/player/TransportPlayer.h"

#include <algorithm>
#include <cmath>

namespace ostrel::player {

double companionSeconds(double sourceSeconds, double offsetSeconds)
{
    // With an offset of 2 s, source time 5 gives 3 and source time 1 gives 0.
    return std::max(0.0, sourceSeconds - offsetSeconds);
}

void followMain(TransportPlayer& companion, float mainRate, double targetSeconds,
                double toleranceSeconds)
{
    if (std::abs(companion.rate() - mainRate) > 0.001f)
        companion.setRate(mainRate);
    if (std::abs(companion.currentTimeSeconds() - targetSeconds) > toleranceSeconds)
        companion.seek(targetSeconds);
}

}  // namespace ostrel::player
