// Pauses in a recording that dropped pictures, exported through the tab's
// sheet: each pause holds the picture the preview shows when the user puts
// the playhead on it, and the movie runs at an even rate for as long as the
// timeline says.

#include "ExportRoadFixture.h"
#include "export/MediaFixtures.h"

#include "canvas/PlaybackTransport.h"
#include "platform/media/player/MediaPlayer.h"
#include "common/HangLimit.h"

#include <QProcess>

#include <cmath>

namespace ostrel::test {
namespace {

class PausedExportRoadTest : public ExportRoadFixture {};

int playerPictureNumber(const player::VideoFrame& frame)
{
    if (frame.isNull())
        return -1;
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (frame.plane(0)[frame.height() / 2 * frame.stride(0) + (2 * bit + 1) * frame.width() / 16] > 128)
            number |= 1 << bit;
    }
    return number;
}

QString ffmpegWarnings(const QStringList& arguments)
{
    QProcess tool;
    tool.start("ffmpeg", QStringList{"-nostdin", "-y", "-v", "warning"} + arguments);
    if (!tool.waitForFinished(test::hangLimitMs()))
        return "ffmpeg did not finish";
    return QString::fromUtf8(tool.readAllStandardError()).trimmed();
}

TEST_F(PausedExportRoadTest, PausesHoldThePreviewsPictureAcrossDroppedPictures)
{
    // Pictures 62–89 (2.067–2.967 s) were dropped while recording.
    const QString recording = dir.path() + "/dropped.mp4";
    ASSERT_TRUE(makeNumberedMovie(recording, 320, 180, 4.0, 62, 90));
    auto delivery = std::make_shared<FakeExportDelivery>();
    EditorView::installExportDelivery(delivery);
    auto view = open(Recording{recording, std::nullopt});
    if (!view->preview())
        GTEST_SKIP() << "exports compose with GL on the test display";
    EditorModel& model = *view->model();
    // The recording fills the movie's picture, so its stripes can be read back.
    model.setPaddingFraction(0);
    model.setCornerRadiusPx(0);
    model.setShadowOn(false);
    model.setClips({Clip{QUuid::createUuid(), 0, 3.2, std::nullopt}});
    // Between the pictures at 1.0 and 1.033 s; in the gap; after the clip's
    // last picture (3.167 s).
    struct Case {
        double time;
        double outputStart; // of its frozen frames
    };
    const std::vector<Case> pauses{{1.01, 1.0 + 1.0 / 30}, {2.5, 3.0}, {3.19, 4.2}};
    std::vector<Dwell> dwells;
    for (const Case& c : pauses)
        dwells.push_back(Dwell{QUuid::createUuid(), c.time, 0.5});
    model.setDwells(dwells);

    // What the preview shows with the playhead on each pause: the tab's
    // player, as the transport puts it there.
    std::vector<int> previewed;
    for (const Case& c : pauses) {
        view->transport().seek(c.time);
        int number = -1;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                number = playerPictureNumber(view->mainPlayer()->currentFrame());
                return std::abs(view->mainPlayer()->currentTimeSeconds() - c.time) < 0.001 &&
                       !view->mainPlayer()->isSeeking() && number >= 0;
            }, test::hangLimitMs()));
        previewed.push_back(number);
        const int shown = int(std::floor(c.time * 30 + 1e-6));
        EXPECT_EQ(number, shown >= 62 && shown < 90 ? 61 : shown) << "pause at " << c.time;
    }

    const QString target = dir.path() + "/paused.mp4";
    delivery->target = target;
    ASSERT_NO_FATAL_FAILURE(exportThroughSheet(*view, 30));
    ASSERT_NO_FATAL_FAILURE(waitForExportRevealed(*view, *delivery, target));

    EXPECT_EQ(ffmpegWarnings({"-i", target, "-f", "null", "-"}), QString());
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of",
                            "csv=p=0", target});
    ASSERT_TRUE(probe.waitForFinished(test::hangLimitMs()));
    std::vector<double> times;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble());
    ASSERT_FALSE(times.empty());
    // 3.2 s of the clip and three pauses of 0.5 s.
    EXPECT_NEAR(times.back() + 1.0 / 30, 4.7, 0.002);
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double step = times[i] - times[i - 1];
        EXPECT_GE(step, 1.0 / 30 - 0.0005 - 0.0001) << "frame " << i << " at " << times[i];
        EXPECT_LE(step, 1.0 / 30 + 0.0005 + 0.0001) << "frame " << i << " at " << times[i];
    }
    // A small copy of the same frames to read the pictures from.
    const QString small = dir.path() + "/small.mkv";
    ASSERT_EQ(ffmpegWarnings({"-i", target, "-vf", "scale=128:72:flags=neighbor", "-fps_mode", "passthrough",
                              "-c:v", "ffv1", small}),
              QString());
    const auto pictures = decodeVideo(small);
    ASSERT_EQ(pictures.size(), times.size());
    std::vector<std::pair<double, QImage>> frames;
    for (std::size_t i = 0; i < times.size(); ++i)
        frames.emplace_back(times[i], pictures[i].second);
    for (std::size_t p = 0; p < pauses.size(); ++p) {
        int frozen = 0;
        for (const auto& [time, image] : frames) {
            if (time >= pauses[p].outputStart - 0.002 && time < pauses[p].outputStart + 0.5 - 0.002) {
                EXPECT_EQ(pictureNumber(image), previewed[p]) << "pause at " << pauses[p].time << ", frame at " << time;
                ++frozen;
            }
        }
        EXPECT_EQ(frozen, 15) << "pause at " << pauses[p].time;
    }
}

} // namespace
} // namespace ostrel::test
