/*
 * Drives the recorder with synthetic lavfi devices instead of hardware and judges it by what it
 * leaves in a temporary folder. The fixture's backend callbacks read its device list and folder at
 * call time, so a test can plug or unplug a device by editing the list and refreshing. A recording
 * runs only while the test turns the event loop. The stop comes last, after the pending companion
 * values are set, because the metadata it leaves must contain them. The movie, sound and JSON
 * files are then read back by independent probes, and the finish callback's paths are compared
 * with them.
 */
#include "capture/DeviceRecorder.h"

#include "CaptureTestSupport.h"
#include "MediaProbe.h"
#include "common/TempDir.h"
#include "storage/Recording.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// Pictures with a beep that starts half a second in.
const QString kWithSound = QStringLiteral(
    "testsrc2=size=320x240:rate=30[out0];"
    "aevalsrc=exprs=if(gte(t\\,0.5)\\,0.5*sin(2*PI*1000*t)\\,0):s=48000[out1]");
// One output and no audio source, so a recording of it has no sound to write.
const QString kPicturesOnly = QStringLiteral("testsrc2=size=160x90:rate=30");

// Each test gets a fresh folder, device list and log of finished movies. The recorder is made by
// the test itself, so the list can be changed before it is first read.
class DeviceRecorderTest : public ::testing::Test {
protected:
    std::unique_ptr<DeviceRecorder> makeRecorder()
    {
        // The callbacks capture the fixture, so a recorder must not outlive its test. Each test
        // holds it in a local pointer that goes at the end of the body.
        DeviceRecorder::Backend backend;
        backend.listDevices = [this] { return attached; };
        backend.moviesFolder = [this] { return folder; };
        // The tests change the device list themselves and call refreshDevices when the recorder
        // should take notice.
        backend.watchDevices = false;
        auto recorder = std::make_unique<DeviceRecorder>(backend);
        recorder->onFinish = [this](const QString& path) { finishedMovies.append(path); };
        return recorder;
    }

    // Records the device for a while, then stops; false when the stop hangs.
    static bool recordFor(DeviceRecorder& recorder, const QString& deviceID, int ms, bool discard)
    {
        // A failed start is not noticed here; tests that care about it call start directly and
        // look at lastError.
        recorder.start(deviceID);
        test::runEventsFor(ms);
        return stopAndWait(recorder, discard);
    }

    // The stop may complete later through its callback, so the event loop is turned until that has
    // come. The result tells only that the stop completed, not that a movie was kept.
    static bool stopAndWait(DeviceRecorder& recorder, bool discard)
    {
        bool done = false;
        recorder.stop(discard, [&done] { done = true; });
        return test::waitUntil([&done] { return done; });
    }

    // The files in the folder, by name.
    QStringList files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    // Must stay ahead of the folder below, which is initialised from it: members are built in the
    // order they are declared.
    test::TempDir dir;
    QString folder = dir.path();
    // The order counts: the first device is the default selection, and the selection test removes
    // the second by its index.
    media::DeviceList attached{test::lavfiDevice("capture-card", kWithSound, media::DeviceKind::External),
                               test::lavfiDevice("grabber", kPicturesOnly, media::DeviceKind::External)};
    QStringList finishedMovies;
};

} // namespace

TEST_F(DeviceRecorderTest, RecordsPicturesAndSoundThenWritesTheSoundAndMetadata)
{
    auto recorder = makeRecorder();
    // No device was selected by the test, so this is the recorder's own default.
    EXPECT_EQ(recorder->selectedDeviceID(), "capture-card"); // the first device is chosen
    recorder->start("capture-card");
    ASSERT_TRUE(recorder->currentPath());
    ASSERT_TRUE(recorder->captureStartDate());
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_FALSE(recorder->lastError());
    const QString movie = *recorder->currentPath();
    EXPECT_TRUE(QFileInfo(movie).fileName().startsWith("Ostrel "));
    EXPECT_EQ(QFileInfo(movie).path(), folder);
    // A provisional date, set when the device was opened; the wait below ends only after the first
    // picture has replaced it.
    const QDateTime opened = *recorder->captureStartDate();
    QElapsedTimer recording;
    recording.start();
    // Once the first picture is in, the start is its capture time, the
    // movie's time zero: after the device was opened, and not in the future.
    ASSERT_TRUE(test::waitUntil(
        [&] { return *recorder->captureStartDate() != opened && recording.elapsed() >= 1200; }));
    EXPECT_GE(opened.msecsTo(*recorder->captureStartDate()), 0);
    EXPECT_LE(*recorder->captureStartDate(), QDateTime::currentDateTime());
    // As the flow hands them over: an offset for every companion, a file only
    // for those recorded (no microphone here).
    recorder->pendingCameraFile = "x camera.mov";
    recorder->pendingCameraOffset = 0.25;
    // Zero is a real offset, so the metadata must leave it out because no microphone file goes
    // with it, not because of its value.
    recorder->pendingAudioOffset = 0.0;
    ASSERT_TRUE(stopAndWait(*recorder, false));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(finishedMovies, QStringList{movie});
    EXPECT_EQ(recorder->currentPath(), movie); // kept after the stop

    const auto video = test::probeVideo(movie);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    // The device's pictures as they came, 30 a second, none made up (a
    // loaded machine may give fewer).
    EXPECT_GE(video->frames, 2);
    // A last picture at 1.5 s allows 45 + 2 = 47 frames. Thirty a second counted from zero gives
    // 46, which leaves one for rounding; repeated pictures would exceed it.
    EXPECT_LE(video->frames, int(video->lastFrameSeconds * 30) + 2);
    EXPECT_DOUBLE_EQ(video->firstFrameSeconds, 0);
    EXPECT_TRUE(video->hasAudio);

    const QString base = QFileInfo(movie).completeBaseName();
    const auto sound = test::probeAudio(dir.file(base + " device.m4a"));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->codec, "aac");
    // The beep sounds half a second after the first picture, in the movie's time.
    EXPECT_NEAR(test::onsetSeconds(*sound, 0.2f), 0.5, 0.03);

    const auto meta = RecordingMetadata::read(dir.file(base + ".json"));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->version, 2);
    EXPECT_EQ(meta->displayWidth, 320);
    EXPECT_EQ(meta->displayPointWidth, 320);
    EXPECT_EQ(meta->displayHeight, 240);
    EXPECT_EQ(meta->displayPointHeight, 240);
    EXPECT_TRUE(meta->moves.empty());
    EXPECT_TRUE(meta->clicks.empty());
    // Keys and cursor shapes must be absent altogether, while moves and clicks are present as
    // empty lists.
    EXPECT_FALSE(meta->keys);
    EXPECT_FALSE(meta->cursorShapes);
    EXPECT_EQ(meta->isDeviceRecording, true);
    EXPECT_EQ(meta->deviceAudioFile, (base + " device.m4a").toStdString());
    EXPECT_EQ(meta->deviceAudioOffset, 0.0);
    EXPECT_EQ(meta->cameraFile, "x camera.mov");
    EXPECT_EQ(meta->cameraOffset, 0.25);
    EXPECT_FALSE(meta->audioFile);
    EXPECT_FALSE(meta->audioOffset);

    for (const QString& path : {movie, dir.file(base + " device.m4a"), dir.file(base + ".json")})
        EXPECT_EQ(test::modeOf(path), "600") << "recordings are private: " << path.toStdString();
}

TEST_F(DeviceRecorderTest, AMovieWithoutSoundGetsNoDeviceAudio)
{
    auto recorder = makeRecorder();
    ASSERT_TRUE(recordFor(*recorder, "grabber", 400, false));
    const QString base = QFileInfo(*recorder->currentPath()).completeBaseName();
    // The whole folder is compared, so a leftover temporary or empty sound file would fail too.
    // The listing is sorted by name, which puts json before mov.
    EXPECT_EQ(files(), QStringList({base + ".json", base + ".mov"}));
    const auto meta = RecordingMetadata::read(dir.file(base + ".json"));
    ASSERT_TRUE(meta);
    EXPECT_FALSE(meta->deviceAudioFile);
    EXPECT_FALSE(meta->deviceAudioOffset);
}

TEST_F(DeviceRecorderTest, DiscardingDeletesOnlyTheMovie)
{
    auto recorder = makeRecorder();
    ASSERT_TRUE(recordFor(*recorder, "grabber", 300, true));
    // Neither the movie nor any metadata may remain, and the finish callback must not have run.
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(finishedMovies.isEmpty());
}

TEST_F(DeviceRecorderTest, StopsThatFindNothingOrARunningStopDoNothing)
{
    auto recorder = makeRecorder();
    bool done = false;
    recorder->stop(false, [&] { done = true; }); // nothing recording: at once
    EXPECT_TRUE(done);
    EXPECT_TRUE(files().isEmpty());

    recorder->start("grabber");
    test::runEventsFor(300);
    int stops = 0;
    recorder->stop(false, [&] { ++stops; });
    // Its request to discard is ignored, since the first stop has already decided to keep the
    // movie, but its callback still runs. Hence the wait for two.
    recorder->stop(true, [&] { ++stops; }); // while one runs: nothing more
    ASSERT_TRUE(test::waitUntil([&] { return stops == 2; }));
    EXPECT_EQ(finishedMovies.size(), 1);
    EXPECT_EQ(files().size(), 2); // the movie and its metadata: not discarded
}

TEST_F(DeviceRecorderTest, AFailedStartNeverLooksLikeARunningCapture)
{
    auto recorder = makeRecorder();
    // A good recording comes first because its path is kept after the stop. Without it, the check
    // below could not show that a failed start clears the old path.
    ASSERT_TRUE(recordFor(*recorder, "grabber", 200, false));
    ASSERT_TRUE(recorder->currentPath());

    // This ID is in no device list, so the error has no further detail.
    recorder->start("unplugged");
    EXPECT_FALSE(recorder->currentPath());
    EXPECT_EQ(recorder->lastError(), "Could not open the device.");
    EXPECT_FALSE(recorder->isRecording());

    // This device is listed, but its filter does not exist, so the failure comes from opening it.
    // Only the start of the message is compared, as the rest is the reason for that failure.
    attached.push_back(test::lavfiDevice("broken", "nosuchfilter=1", media::DeviceKind::External));
    recorder->refreshDevices();
    recorder->start("broken");
    EXPECT_FALSE(recorder->currentPath());
    ASSERT_TRUE(recorder->lastError());
    EXPECT_TRUE(recorder->lastError()->startsWith("Could not open the device: ")) << recorder->lastError()->toStdString();
    EXPECT_FALSE(recorder->isRecording());
}

// A device that goes away ends the recording by itself: it says so, and
// the movie waits for the stop the capture flow makes then, which hands
// over the camera and microphone recorded beside it for the metadata.
TEST_F(DeviceRecorderTest, ADeviceThatGoesAwayEndsTheRecordingWhichTheNextStopKeepsWhole)
{
    // The source ends by itself after half a second, which stands for the unplugging: 0.5 s at 30
    // a second is 15 pictures, the exact count expected below.
    attached = {test::lavfiDevice("short", "testsrc2=size=160x90:rate=30:duration=0.5", media::DeviceKind::External)};
    auto recorder = makeRecorder();
    QStringList reasons;
    QObject::connect(recorder.get(), &DeviceRecorder::endedItself, [&](const QString& reason) { reasons.append(reason); });
    recorder->start("short");
    ASSERT_TRUE(recorder->isRecording());
    const QString movie = recorder->currentPath().value_or(QString());
    ASSERT_TRUE(test::waitUntil([&] { return !reasons.isEmpty(); }));
    EXPECT_EQ(reasons, QStringList{"The device stopped delivering pictures."});
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->lastError(), "The device stopped delivering pictures.");
    EXPECT_TRUE(finishedMovies.isEmpty()) << "handed over before the companions were";

    recorder->pendingCameraFile = "x camera.mov";
    recorder->pendingCameraOffset = 0.25;
    recorder->pendingAudioFile = "x audio.m4a";
    recorder->pendingAudioOffset = 0.5;
    ASSERT_TRUE(stopAndWait(*recorder, false));
    EXPECT_EQ(finishedMovies, QStringList{movie});
    const auto video = test::probeVideo(movie);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->frames, 15);
    const auto meta = RecordingMetadata::read(Recording{movie, std::nullopt}.metadataPath());
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->cameraFile, "x camera.mov");
    EXPECT_EQ(meta->cameraOffset, 0.25);
    EXPECT_EQ(meta->audioFile, "x audio.m4a");
    EXPECT_EQ(meta->audioOffset, 0.5);
    // A later stop finds nothing running.
    bool done = false;
    recorder->stop(false, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(finishedMovies.size(), 1);
}

TEST_F(DeviceRecorderTest, TheSelectionFollowsTheAttachedDevices)
{
    auto recorder = makeRecorder();
    // Deliberately not the first device, so that keeping the choice can be told from falling back
    // to the default.
    recorder->setSelectedDeviceID("grabber");
    recorder->refreshDevices();
    EXPECT_EQ(recorder->selectedDeviceID(), "grabber");
    attached.erase(attached.begin() + 1); // the grabber is unplugged
    recorder->refreshDevices();
    // The chosen device is gone, so the selection falls back to the first one left.
    EXPECT_EQ(recorder->selectedDeviceID(), "capture-card");
    attached.clear();
    recorder->refreshDevices();
    EXPECT_FALSE(recorder->selectedDeviceID());
    EXPECT_FALSE(recorder->selectedDevice());
}

TEST(DeviceAudioPairingTest, TheSoundOfTheSameHardwareIsFound)
{
    media::DeviceInfo card;
    // This path starts with /sys and the sound devices' paths do not, so the match has to work
    // across that difference.
    card.hardwarePath = "/sys/devices/pci0000:00/0000:00:14.0/usb3/3-2";
    media::DeviceInfo other;
    other.url = "alsa_input.other";
    other.hardwarePath = "/devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.2/sound/card2";
    media::DeviceInfo same;
    same.url = "alsa_input.usb-card";
    same.hardwarePath = "/devices/pci0000:00/0000:00:14.0/usb3/3-2/3-2:1.3/sound/card3";
    // The right source comes second, so taking the first in the list would fail. It lies below the
    // card's own USB port 3-2, the other below 3-1.
    EXPECT_EQ(pairedAudioSource(card, {other, same}), "alsa_input.usb-card");
    // Sharing the bus usb3 is not enough for a pair.
    EXPECT_FALSE(pairedAudioSource(card, {other}));
    // With no hardware path set there is nothing to compare, and an empty path must not match
    // every source.
    EXPECT_FALSE(pairedAudioSource(media::DeviceInfo{}, {other, same}));
}
