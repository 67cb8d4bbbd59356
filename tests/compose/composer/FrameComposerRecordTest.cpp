/*
 * Checks the defaults of a new FrameComposer and that changing a copy leaves its source untouched,
 * with equality then telling the two apart.
 */
#include "compose/composer/FrameComposer.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(FrameComposerRecord, FixesTheRecordsOwnConstantsAndCopiesIndependently)
{
    FrameComposer composer;
    EXPECT_TRUE(composer.linearBlend);
    EXPECT_TRUE(composer.videoP3ToSrgb);
    EXPECT_DOUBLE_EQ(composer.rippleDuration, 0.45);

    FrameComposer copy = composer;
    copy.exitProgressOverride = 0.5;
    EXPECT_FALSE(composer.exitProgressOverride.has_value());
    EXPECT_NE(copy, composer);
}

} // namespace
} // namespace ostrel
