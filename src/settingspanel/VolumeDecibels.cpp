/*
 * Converts between the model's linear gain and the slider's decibels.
 */
#include "settingspanel/VolumeDecibels.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

double decibelsOfGain(double gain)
{
    // Written as a negated comparison so that NaN also counts as silence.
    if (!(gain > 0.0001))
        return silentDecibels;
    return std::max(20 * std::log10(gain), silentDecibels);
}

double gainOfDecibels(double decibels)
{
    if (std::isnan(decibels) || decibels <= silentDecibels)
        return 0;
    return std::pow(10, std::min(decibels, loudestDecibels) / 20);
}

} // namespace ostrel
