// This program links every library with all of its object files, so it
// exists only when no symbol is defined twice. Running it checks that the
// one FFmpeg error text, which the editor and export also use, is FFmpeg's.

#include "platform/media/FfmpegError.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

TEST(LinkAll, FfmpegErrorTextIsFfmpegsOwn)
{
    EXPECT_EQ(ostrel::ffmpegErrorText(AVERROR(ENOENT)), QStringLiteral("No such file or directory"));
    EXPECT_EQ(ostrel::ffmpegErrorText(AVERROR_EOF), QStringLiteral("End of file"));
    EXPECT_EQ(ostrel::ffmpegErrorText(AVERROR_INVALIDDATA), QStringLiteral("Invalid data found when processing input"));
}
