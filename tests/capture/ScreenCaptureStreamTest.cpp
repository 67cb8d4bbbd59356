// The capture thread of a screen recording, on a still picture of its own.

#include "capture/MovieProbe.h"
#include "common/TempDir.h"

#include "capture/ScreenCaptureStream.h"
#include "platform/media/MovieWriter.h"
#include "platform/x11/ScreenSource.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ostrel;

namespace {

// A grey picture that never changes.
class StillSource : public x11::ScreenSource {
public:
    int width() const override { return 64; }
    int height() const override { return 48; }
    x11::GrabResult grab(const uint8_t** pixels, int* stride) override
    {
        *pixels = reinterpret_cast<const uint8_t*>(picture_.data());
        *stride = width() * 4;
        return x11::GrabResult::Ok;
    }
    x11::GrabResult lend(x11::LentPicture* picture) override { return grab(&picture->pixels, &picture->stride); }
    std::string errorText() const override { return {}; }

private:
    std::vector<uint32_t> picture_ = std::vector<uint32_t>(64 * 48, 0x808080);
};

} // namespace

// Stopped the moment it starts (before its thread has run, most times), a
// recording still holds the picture of its start.
TEST(ScreenCaptureStream, ARecordingStoppedAtOnceStillHoldsItsFirstPicture)
{
    test::TempDir dir;
    media::MovieSettings settings;
    settings.width = 64;
    settings.height = 48;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const QString path = dir.file(QStringLiteral("movie-%1.mov").arg(round));
        std::string error;
        std::shared_ptr<media::MovieWriter> writer = media::MovieWriter::create(path.toStdString(), settings, {}, &error);
        ASSERT_TRUE(writer) << error;
        ScreenCaptureStream stream(std::make_unique<StillSource>(), writer, 60, {});
        stream.start();
        stream.stop();
        EXPECT_GE(stream.statistics().framesCaptured, 1);
        ASSERT_TRUE(writer->finish());
        EXPECT_FALSE(test::MovieProbe::read(path, {}, {}).frames.empty());
    }
}
