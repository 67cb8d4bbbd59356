/*
 * Derives red and blue from the colour differences and green from what luma has left, then sums
 * signed errors per channel, where scatter cancels but a bias stays.
 */
#include "common/ExactYuvColour.h"

#include <algorithm>
#include <cmath>

namespace test {

ExactRgb exactRgbOfYuv(int y, int u, int v, bool bt709, bool fullRange)
{
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    // Stretches 219 video-range steps over 255: y = 126 gives 110 * 255 / 219, about 128.1.
    const double luma = fullRange ? y : (y - 16) * 255.0 / 219.0;
    const double cb = (u - 128) * (fullRange ? 1.0 : 255.0 / 224.0);
    const double cr = (v - 128) * (fullRange ? 1.0 : 255.0 / 224.0);
    const double r = luma + 2 * (1 - kr) * cr;
    const double b = luma + 2 * (1 - kb) * cb;
    // Needs r and b still unclamped: luma is the weighted sum of all three.
    const double g = (luma - kr * r - kb * b) / (1 - kr - kb);
    ExactRgb exact;
    const double channels[3] = {r, g, b};
    for (int c = 0; c < 3; ++c)
        exact.channel[c] = std::clamp(channels[c], 0.0, 255.0);
    return exact;
}

double ColourErrorTally::add(const unsigned char* rgb, const ExactRgb& exact)
{
    double largest = 0;
    for (int c = 0; c < 3; ++c) {
        const double error = rgb[c] - exact.channel[c];
        signedSum_[c] += error;
        largest = std::max(largest, std::abs(error));
    }
    ++samples_;
    return largest;
}

double ColourErrorTally::meanSigned(int channel) const
{
    return samples_ ? signedSum_[channel] / double(samples_) : 0.0;
}

}  // namespace test
