/*
 * Holds a number to its stored range; NaN or reversed bounds give nothing, an infinity the nearer
 * bound.
 */
#include "settingspanel/StoredRange.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

std::optional<double> storedWithin(double value, double lower, double upper)
{
    if (std::isnan(value) || std::isnan(lower) || std::isnan(upper) || lower > upper)
        return std::nullopt;
    return std::clamp(value, lower, upper);
}

} // namespace ostrel
