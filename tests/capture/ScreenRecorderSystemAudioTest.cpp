// A screen recording with system audio on a private Xvfb and the test audio
// server: the speakers' sound lands beside the movie, on the movie's clock.

#include "xdisplay/PrivateXvfb.h"

#include "capture/CaptureTestSupport.h"
#include "capture/MediaProbe.h"
#include "capture/ScreenRecorder.h"
#include "capture/SystemAudioCapture.h"
#include "capture/TonePlayer.h"
#include "common/OwnedProcess.h"
#include "common/TempDir.h"
#include "model/JsonReader.h"
#include "platform/media/AacFileWriter.h"
#include "storage/RecordingStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <vector>

#include <sys/stat.h>

using namespace ostrel;
using ostrel::test::PrivateXvfb;

namespace {

// The wall-clock time, in ms since the epoch, of a steady_clock instant.
double wallMsOf(std::int64_t steadyNs)
{
    const auto steadyNow = std::chrono::steady_clock::now().time_since_epoch();
    const double wallNow = double(QDateTime::currentMSecsSinceEpoch());
    return wallNow - double(std::chrono::nanoseconds(steadyNow).count() - steadyNs) / 1e6;
}

// Points the audio server address at nothing while it lives.
class DeadAudioServer {
public:
    DeadAudioServer()
    {
        if (const char* value = std::getenv("PULSE_SERVER"))
            saved_ = value;
        ::setenv("PULSE_SERVER", "unix:/nonexistent/ostrel-no-pulse", 1);
    }
    ~DeadAudioServer()
    {
        if (saved_)
            ::setenv("PULSE_SERVER", saved_->c_str(), 1);
        else
            ::unsetenv("PULSE_SERVER");
    }

private:
    std::optional<std::string> saved_;
};

class ScreenRecorderSystemAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.ok()) << xvfb.problem();
        xvfb.createWindow({0, 0, 320, 240}, 0x2050a0);
        ASSERT_TRUE(await(recorder.refreshDisplays()));
        ASSERT_EQ(recorder.availableDisplays().size(), 1u);
        recorder.setCaptureSystemAudio(true);
    }

    void TearDown() override
    {
        const QDir unsaved(RecordingStore::unsavedDirectory());
        for (const QString& name : unsaved.entryList(QDir::Files))
            QFile::remove(unsaved.filePath(name));
    }

    static bool await(const QFuture<void>& future)
    {
        return test::waitUntil([&] { return future.isFinished(); });
    }

    QString startRecording()
    {
        const CaptureTarget target{CaptureTarget::FullScreen{recorder.availableDisplays().front().id}};
        EXPECT_TRUE(await(recorder.start(target)));
        EXPECT_TRUE(recorder.isRecording()) << recorder.lastError().value_or("").toStdString();
        return recorder.currentPath();
    }

    PrivateXvfb xvfb{320, 240};
    ScreenRecorder recorder;
};

TEST_F(ScreenRecorderSystemAudioTest, RecordsTheSpeakersBesideTheMovieOnItsClock)
{
    const QString moviePath = startRecording();
    ASSERT_FALSE(moviePath.isEmpty());
    const double startWallMs = double(recorder.captureStartDate()->toMSecsSinceEpoch());
    auto tone = std::async(std::launch::async, [] { return test::playToneBurst("ostrel_speakers", 0.6, 0.8); });
    ASSERT_TRUE(test::waitUntil([&] { return tone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const std::optional<std::int64_t> toneNs = tone.get();
    ASSERT_TRUE(toneNs) << "could not play into ostrel_speakers";
    const double toneOnMovieSeconds = (wallMsOf(*toneNs) - startWallMs) / 1000;
    test::runEventsFor(300);
    // A loaded machine may let ticks go late: wait for the pictures.
    EXPECT_TRUE(test::waitUntil([&] { return recorder.statistics().framesCaptured > 60; }));
    ASSERT_TRUE(await(recorder.stop(false)));
    EXPECT_FALSE(recorder.lastError()) << recorder.lastError()->toStdString();

    const auto video = test::probeVideo(moviePath);
    ASSERT_TRUE(video);
    EXPECT_GT(video->frames, 60);
    EXPECT_FALSE(video->hasAudio);

    const QString audioPath = RecordingStore::systemAudioPath(moviePath);
    const auto audio = test::probeAudio(audioPath);
    ASSERT_TRUE(audio) << "no system-audio file at " << audioPath.toStdString();
    EXPECT_EQ(audio->codec, "aac");
    const double onset = test::onsetSeconds(*audio);
    ASSERT_GT(onset, 0.3);
    EXPECT_NEAR(test::frequencyHz(*audio, onset + 0.05, onset + 0.6), 1000, 15);
    // Offset 0 puts the file's start at the movie's start: the tone must sound there.
    EXPECT_NEAR((onset - toneOnMovieSeconds) * 1000, 0, test::kToneSyncToleranceMs);

    QFile file(test::metadataPath(moviePath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const nlohmann::json json = parseJson(file.readAll().toStdString());
    const JsonObject meta(json);
    EXPECT_EQ(meta.string("systemAudioFile"), QFileInfo(audioPath).fileName().toStdString());
    EXPECT_EQ(meta.number("systemAudioOffset"), 0.0);

    // Recordings are private to the user.
    EXPECT_EQ(test::modeOf(QFileInfo(moviePath).path()), "700");
    for (const QString& path : {moviePath, audioPath, test::metadataPath(moviePath)})
        EXPECT_EQ(test::modeOf(path), "600") << path.toStdString();
}

// A tone already playing when the recording starts, from a player that
// leaves the speakers at the audio server's longest latency (as players that
// ask for no latency of their own do): the server sends a new listener
// nothing until that stretch is out. The file holds the tone from its first
// moment, without a silent start.
TEST_F(ScreenRecorderSystemAudioTest, ToneAlreadyPlayingIsThereFromTheFirstMoment)
{
    QProcess player;
    test::endWithThisProgram(player);
    player.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-f", "lavfi", "-i",
                            "sine=frequency=1000:sample_rate=48000", "-f", "pulse", "-device", "ostrel_speakers",
                            "Ostrel test tone"});
    ASSERT_TRUE(player.waitForStarted());
    // Playing once the speakers run with it.
    ASSERT_TRUE(test::waitUntil([] {
        QProcess pactl;
        pactl.start("pactl", {"list", "short", "sink-inputs"});
        pactl.waitForFinished();
        QProcess sinks;
        sinks.start("pactl", {"list", "short", "sinks"});
        sinks.waitForFinished();
        return !pactl.readAllStandardOutput().trimmed().isEmpty()
            && QString::fromUtf8(sinks.readAllStandardOutput()).contains(QRegularExpression("ostrel_speakers.*RUNNING"));
    })) << "the tone never played";

    const QString moviePath = startRecording();
    ASSERT_FALSE(moviePath.isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return recorder.statistics().framesCaptured > 60; }));
    ASSERT_TRUE(await(recorder.stop(false)));
    player.kill();
    player.waitForFinished();

    const auto audio = test::probeAudio(RecordingStore::systemAudioPath(moviePath));
    ASSERT_TRUE(audio);
    ASSERT_GT(audio->seconds(), 0.5);
    // From the end of the encoder's lead-in (a frame of 1024 samples) on.
    EXPECT_LT(test::onsetSeconds(*audio), 0.05) << "the file starts silent";
    EXPECT_NEAR(test::frequencyHz(*audio, 0.05, 0.45), 1000, 15);
}

TEST_F(ScreenRecorderSystemAudioTest, WithoutAnAudioServerTheMovieIsRecordedAlone)
{
    QString moviePath;
    {
        DeadAudioServer dead;
        moviePath = startRecording();
    }
    ASSERT_FALSE(moviePath.isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return recorder.statistics().framesCaptured > 10; }));
    ASSERT_TRUE(await(recorder.stop(false)));
    EXPECT_FALSE(recorder.lastError());

    const auto video = test::probeVideo(moviePath);
    ASSERT_TRUE(video);
    EXPECT_GT(video->frames, 10);
    EXPECT_FALSE(QFile::exists(RecordingStore::systemAudioPath(moviePath)));
    QFile file(test::metadataPath(moviePath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string json = file.readAll().toStdString();
    EXPECT_EQ(json.find("systemAudio"), std::string::npos) << json;
}

// A link planted at the system-audio file's name: nothing is written through
// it, the user hears once that the recording goes on without its sound, and
// the file is not tried again with every sound (gone the link, no file comes).
TEST_F(ScreenRecorderSystemAudioTest, ALinkAtTheSoundFilesNameIsRefusedAndToldOnce)
{
    test::TempDir elsewhere;
    const QString victim = elsewhere.write("victim.txt", "keep");
    int told = 0;
    QObject::connect(&recorder, &ScreenRecorder::lastErrorChanged, [&] {
        if (recorder.lastError() && recorder.lastError()->startsWith("System audio is not recorded: "))
            ++told;
    });
    // Planted as the recording starts, before any sound came in.
    recorder.setSystemAudioFactory([victim](const QString& path, std::function<void(const QString&)> onFailure,
                                            std::function<void(const QString&)> onEnded) {
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(QFile::link(victim, path));
        return SystemAudioCapture::factory()(path, std::move(onFailure), std::move(onEnded));
    });
    const QString moviePath = startRecording();
    ASSERT_FALSE(moviePath.isEmpty());
    const QString audioPath = RecordingStore::systemAudioPath(moviePath);
    const auto playTone = [] {
        auto tone = std::async(std::launch::async, [] { return test::playToneBurst("ostrel_speakers", 0.1, 0.3); });
        EXPECT_TRUE(
            test::waitUntil([&] { return tone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_TRUE(tone.get()) << "could not play into ostrel_speakers";
    };
    playTone();
    ASSERT_TRUE(test::waitUntil([&] { return told > 0; }));
    EXPECT_EQ(recorder.lastError(),
              QString("System audio is not recorded: Could not create the audio file: Too many levels of symbolic links"));
    EXPECT_TRUE(recorder.isRecording()) << "the movie goes on";

    ASSERT_TRUE(QFile::remove(audioPath)); // the link only
    playTone();
    test::runEventsFor(300);
    ASSERT_TRUE(await(recorder.stop(false)));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(QFile::exists(audioPath)) << "tried again after the first failure";
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");
    QFile metadata(test::metadataPath(moviePath));
    ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
    EXPECT_EQ(metadata.readAll().toStdString().find("systemAudio"), std::string::npos);
    const auto video = test::probeVideo(moviePath);
    ASSERT_TRUE(video);
    EXPECT_GT(video->frames, 10);
}

// What may be found at the sound file's name at Stop when the writer never
// made the file there (it refused the link it met): the Stop neither reads
// through the link (a FIFO would keep it from ever ending) nor takes what
// the link points to for the recording's sound.
TEST_F(ScreenRecorderSystemAudioTest, AtStopALinkAtTheSoundFilesNameIsNeitherReadNorNamed)
{
    test::TempDir elsewhere;
    const QString fifo = elsewhere.file("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // One of the user's own sound files.
    const QString userSound = elsewhere.file("interview.m4a");
    {
        QString error;
        auto writer = media::AacFileWriter::create(userSound, {}, &error);
        ASSERT_TRUE(writer) << error.toStdString();
        const std::vector<float> tone(48000 * 2, 0.25f);
        ASSERT_TRUE(writer->write(tone.data(), 48000, 48000, 2));
        ASSERT_TRUE(writer->finish());
    }
    ASSERT_TRUE(test::probeAudio(userSound)) << "the user's file plays";
    const QByteArray userBytes = test::readAll(userSound);

    for (const QString& target : {fifo, userSound}) {
        SCOPED_TRACE(target.toStdString());
        // Planted as the track is made, before any sound can have made the file.
        recorder.setSystemAudioFactory([target](const QString& path, std::function<void(const QString&)> onFailure,
                                                std::function<void(const QString&)> onEnded) {
            EXPECT_TRUE(QFile::link(target, path));
            return SystemAudioCapture::factory()(path, std::move(onFailure), std::move(onEnded));
        });
        // Told by the notice, not by a change of lastError: the second
        // recording's failure has the first one's text, and when it comes
        // before the start is published, lastError does not change.
        bool told = false;
        const auto connection = QObject::connect(&recorder, &ScreenRecorder::noticed, [&](const QString& text) {
            told = told || text.startsWith("System audio is not recorded: ");
        });
        const QString moviePath = startRecording();
        ASSERT_FALSE(moviePath.isEmpty());
        const QString audioPath = RecordingStore::systemAudioPath(moviePath);
        ASSERT_TRUE(QFileInfo(audioPath).isSymLink());
        auto tone = std::async(std::launch::async, [] { return test::playToneBurst("ostrel_speakers", 0.1, 0.3); });
        ASSERT_TRUE(
            test::waitUntil([&] { return tone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        ASSERT_TRUE(tone.get()) << "could not play into ostrel_speakers";
        ASSERT_TRUE(test::waitUntil([&] { return told; }));
        QObject::disconnect(connection);

        ASSERT_TRUE(await(recorder.stop(false))) << "the Stop never ended";
        QFile metadata(test::metadataPath(moviePath));
        ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
        EXPECT_EQ(metadata.readAll().toStdString().find("systemAudio"), std::string::npos);
        EXPECT_TRUE(QFileInfo(target).exists());
    }
    EXPECT_EQ(test::readAll(userSound), userBytes);
}

} // namespace
