// The camera feed read once forward: sample-and-hold by recording time with
// the camera's offset, early frames within 0.5 s, the last frame held, no
// rewinding, and no feed for a missing or picture-less file.

#include "MediaFixtures.h"
#include "common/TempDir.h"
#include "export/CameraFrameFeed.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel {
namespace {

QColor colourOf(const VideoImageRef& image)
{
    const QImage view(image->data(), image->width(), image->height(), image->stride(), QImage::Format_RGBA8888);
    return view.pixelColor(image->width() / 2, image->height() / 2);
}

class CameraFrameFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 2 fps: red for frames 0–1 (0, 0.5 s), blue for frames 2–3 (1.0, 1.5 s).
        camera = dir.file("camera.mp4");
        ASSERT_TRUE(test::makeColourMovie(camera, {"red", "blue"}, 32, 32, 2, 2.0, 1));
    }
    test::TempDir dir;
    QString camera;
};

TEST_F(CameraFrameFeedTest, HoldsFramesByRecordingTime)
{
    auto feed = CameraFrameFeed::create(camera, 2.0);
    ASSERT_TRUE(feed);
    EXPECT_FALSE(feed->frameAt(1.0));       // local −1: more than 0.5 s early
    VideoImageRef early = feed->frameAt(1.6); // local −0.4: the first frame early
    ASSERT_TRUE(early);
    EXPECT_GT(colourOf(early).red(), 200);
    EXPECT_EQ(feed->frameAt(1.6), early);     // the same time reads nothing more
    const VideoImageRef atOne = feed->frameAt(3.0); // local 1.0: equal times advance
    ASSERT_TRUE(atOne);
    EXPECT_GT(colourOf(atOne).blue(), 200);
    // Back by 0.4 s keeps the current frame; by 0.6 s there is none.
    EXPECT_EQ(feed->frameAt(2.6), atOne);
    EXPECT_FALSE(feed->frameAt(2.4));
    EXPECT_FALSE(feed->frameAt(std::nan("")));
    // After the last frame (1.5 s) it is held for every later time.
    const VideoImageRef last = feed->frameAt(3.6);
    ASSERT_TRUE(last);
    EXPECT_NE(last, atOne);
    EXPECT_EQ(feed->frameAt(100.0), last);
}

TEST_F(CameraFrameFeedTest, NoFeedWithoutPictures)
{
    EXPECT_FALSE(CameraFrameFeed::create(dir.file("missing.mp4"), 0));
    const QString sound = dir.file("sound.m4a");
    ASSERT_TRUE(test::makeBeepAudio(sound, 0.5, {0.1}));
    EXPECT_FALSE(CameraFrameFeed::create(sound, 0));
}

} // namespace
} // namespace ostrel
