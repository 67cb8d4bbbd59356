// The blur's plan: how many halvings and which kernel a sigma takes.

#include "compose/compositor/GaussianBlur.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel {
namespace {

TEST(GaussianBlur, LevelsKeepTheReducedSigmaSmallAndTheKernelNormalised)
{
    for (float sigma : {0.8f, 2.0f, 6.0f, 17.3f, 24.0f, 60.0f}) {
        SCOPED_TRACE(sigma);
        const int levels = GaussianBlur::levelsFor(sigma, {1920, 1080});
        const float reduced = GaussianBlur::levelSigma(sigma, levels);
        EXPECT_GE(levels, 1);
        EXPECT_LT(reduced, 3.0f);
        // The halvings and the reduced pass add up to the asked sigma.
        const double scale = std::ldexp(1.0, levels);
        EXPECT_NEAR(std::sqrt(reduced * reduced * scale * scale + (scale * scale - 1) / 12), std::max(sigma, float(std::sqrt((scale * scale - 1) / 12))), 0.01);
        const auto kernel = GaussianBlur::kernelFor(reduced);
        double total = kernel.centerWeight;
        for (float w : kernel.pairWeights)
            total += 2 * w;
        EXPECT_NEAR(total, 1.0, 1e-5);
    }
    EXPECT_EQ(GaussianBlur::levelsFor(60, {16, 16}), 3); // no level below 2 pixels
}

} // namespace
} // namespace ostrel
