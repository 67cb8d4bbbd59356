#pragma once

// YUV worked out to RGB in doubles (the matrices' own
// definition), and a tally of how far converted samples land from it: what
// the tests of any YUV-to-RGB conversion compare against.

namespace test {

struct ExactRgb {
    double channel[3] = {};  // R, G, B on 0–255, clamped, unrounded
};

// 8-bit Y, Cb, Cr in BT.709 or BT.601, video range (16–235, 16–240) or full.
ExactRgb exactRgbOfYuv(int y, int u, int v, bool bt709, bool fullRange = false);

// Samples against their exact values: the largest error, and the mean error
// by sign per channel (a conversion that rounds one way shows there).
class ColourErrorTally {
public:
    // The largest error of the sample's three channels.
    double add(const unsigned char* rgb, const ExactRgb& exact);
    double meanSigned(int channel) const;

private:
    double signedSum_[3] = {};
    long samples_ = 0;
};

}  // namespace test
