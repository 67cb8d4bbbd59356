/*
 * Runs MicrophoneRecorder against a live audio server and judges the outcome by decoding the
 * files, catching log lines and reading lastError(). The usual order is refreshDevices(),
 * select(), startRecording(), a wait on some condition, then stopAndWait(). Selecting a device
 * already starts the session, before there is a file, and a recording is finished only once the
 * stop callback has run, so files are checked for good after that. The chosen device is also kept
 * in AppSettings, which outlives a recorder and is therefore cleared before each test.
 */
#include "capture/CaptureClock.h"
#include "capture/MicrophoneRecorder.h"

#include "CaptureTestSupport.h"
#include "MediaProbe.h"
#include "TmpfsMount.h"
#include "TonePlayer.h"
#include "common/PulseModule.h"
#include "common/OwnAudioServer.h"
#include "common/TempDir.h"
#include "platform/desktop/AppSettings.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <future>

using namespace ostrel;
using ostrel::test::PulseModule;

namespace {

class MicrophoneRecorderTest : public ::testing::Test {
protected:
    // select() stores its choice under this key, so without the removal a device picked by one
    // test would be preselected in the next.
    void SetUp() override { AppSettings::remove("audioDeviceID"); }

    // stopRecording() reports through a callback, so this waits for that callback and hands back
    // the result of the wait. Callers assert on it before they probe the finished file.
    static bool stopAndWait(CompanionRecorder& recorder)
    {
        bool done = false;
        recorder.stopRecording([&done] { done = true; });
        return test::waitUntil([&done] { return done; });
    }

    test::TempDir dir;
};

} // namespace

TEST_F(MicrophoneRecorderTest, ListsMicrophonesButNoMonitors)
{
    MicrophoneRecorder recorder;
    recorder.refreshDevices();
    bool sawSine = false;
    for (const media::DeviceInfo& device : recorder.devices()) {
        // PulseAudio gives a sink a source carrying what is played there, named after the sink
        // with .monitor at the end. That is playback, not a microphone.
        EXPECT_FALSE(device.uniqueID.endsWith(".monitor")) << device.uniqueID.toStdString();
        sawSine = sawSine || device.uniqueID == "ostrel_microphone";
    }
    // The loop above passes on an empty list too; this makes sure that a real microphone was
    // listed.
    EXPECT_TRUE(sawSine);
}

TEST_F(MicrophoneRecorderTest, RecordsTheSineSourceAsMonoAac)
{
    test::LogCatcher log;
    MicrophoneRecorder recorder;
    recorder.refreshDevices();
    recorder.select(QStringLiteral("ostrel_microphone"));
    EXPECT_EQ(AppSettings::value("audioDeviceID").toString(), "ostrel_microphone");
    // No recording has been asked for yet: choosing the device is enough to start the session.
    ASSERT_TRUE(recorder.isSessionRunning());
    ASSERT_TRUE(recorder.lastError().isEmpty()) << recorder.lastError().toStdString();
    const QString path = dir.file("Ostrel 2024-03-05 14.07.09 audio.m4a");
    recorder.startRecording(path);
    // Records until the file itself holds more than a second of sound (it is
    // written in fragments of about a second), however slowly the machine
    // runs; the sine source delivers its sound in blocks of two seconds.
    ASSERT_TRUE(test::waitUntil([&] { return recorder.isRecording(); }));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The file is still being written here. While it cannot be read yet the probe gives
            // nothing, which counts as "not yet" rather than as a failure.
            const auto written = test::probeAudio(path);
            return written && written->seconds() > 1.0;
        }))
        << "the file never held a second of sound";
    ASSERT_TRUE(stopAndWait(recorder));
    recorder.disarm();

    const auto audio = test::probeAudio(path);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->codec, "aac");
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 1);
    // A quarter either way allows 96000 to 160000 bits a second.
    EXPECT_NEAR(audio->bitRate, 128000, 128000 * 0.25);
    EXPECT_GT(audio->seconds(), 0.8);
    EXPECT_NEAR(test::frequencyHz(*audio, 0.2, 0.7), 440, 10); // the sine source's tone
    EXPECT_EQ(test::modeOf(path), "600") << "recordings are private";
    // The log names the file without its folder.
    EXPECT_TRUE(log.lines.contains("audio: startRecording → Ostrel 2024-03-05 14.07.09 audio.m4a"));
    EXPECT_TRUE(log.lines.contains("audio: first sample written"));
    EXPECT_TRUE(log.lines.contains("audio: stop — file ready"));
}

// Compares two clocks: the wall time at which a tone was played, and the recording's start date
// plus the tone's place in the file. They agree only if the date belongs to the first sample.
TEST_F(MicrophoneRecorderTest, TheFirstSampleDateIsTrue)
{
    // A microphone that hears what is played into a sink of its own.
    PulseModule feed({"module-null-sink", "sink_name=capav_mic_feed"});
    // The sink has to be loaded first, since its monitor is the master of this source.
    PulseModule microphone({"module-remap-source", "master=capav_mic_feed.monitor", "source_name=capav_mic"});
    ASSERT_TRUE(feed.loaded() && microphone.loaded());
    MicrophoneRecorder recorder;
    ASSERT_TRUE(test::waitUntil([&] {
        recorder.refreshDevices();
        return bool(recorder.selectedDevice()) || std::any_of(recorder.devices().begin(), recorder.devices().end(),
                                                          [](const auto& d) { return d.uniqueID == "capav_mic"; });
    }));
    recorder.select(QStringLiteral("capav_mic"));
    const QString path = dir.file("t audio.m4a");
    recorder.startRecording(path);
    auto tone = std::async(std::launch::async, [] { return test::playToneBurst("capav_mic_feed", 0.6, 0.4); });
    // The tone plays on its own thread, and the zero wait only polls it, so this thread stays in
    // waitUntil() while recording goes on. A deferred launch would never become ready here.
    ASSERT_TRUE(test::waitUntil([&] { return tone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const std::optional<std::int64_t> toneNs = tone.get();
    ASSERT_TRUE(toneNs);
    const QDateTime toneDate = wallDateOf(*toneNs);
    ASSERT_TRUE(stopAndWait(recorder));
    ASSERT_TRUE(recorder.recordStartDate());

    const auto audio = test::probeAudio(path);
    ASSERT_TRUE(audio);
    const double onset = test::onsetSeconds(*audio, 0.1f);
    // Some quiet must come before the tone, or the onset found would just be the beginning of the
    // file.
    ASSERT_GT(onset, 0.2);
    // For a tone played 650 ms after the start date and found 0.64 s into the file, this gives 650
    // - 640 = 10 ms. A positive result means the sound sits earlier in the file than the date
    // says.
    const double heardAtMs = double(recorder.recordStartDate()->msecsTo(toneDate)) - onset * 1000;
    EXPECT_NEAR(heardAtMs, 0, test::kToneSyncToleranceMs);
}

TEST_F(MicrophoneRecorderTest, StopsWithoutSamplesAndEdges)
{
    test::LogCatcher log;
    MicrophoneRecorder recorder;
    recorder.refreshDevices();
    recorder.disarm(); // never armed: nothing
    recorder.startRecording(dir.file("n audio.m4a")); // no microphone chosen: no line, nothing
    EXPECT_FALSE(recorder.currentPath());
    recorder.select(QStringLiteral("ostrel_microphone"));
    recorder.disarm();
    QCoreApplication::processEvents();
    // The exact comparison below allows only the lines of this recording, so those from selecting
    // and disarming are handled and dropped first.
    log.lines.clear();
    recorder.startRecording(dir.file("m audio.m4a"));
    // Stopped right after its start with the session disarmed, the recording has no sample to
    // write. The stop must still call back, and no empty file may be left.
    ASSERT_TRUE(stopAndWait(recorder));
    EXPECT_EQ(log.lines, QStringList({"audio: startRecording → m audio.m4a", "audio: stop — file MISSING"}));
    EXPECT_FALSE(QFile::exists(dir.file("m audio.m4a")));

    // A stored device that is not in the list is neither selected nor kept: refreshing also
    // removes the setting.
    AppSettings::setValue("audioDeviceID", "gone");
    MicrophoneRecorder other;
    other.refreshDevices();
    EXPECT_FALSE(other.selectedDeviceID());
    EXPECT_FALSE(AppSettings::contains("audioDeviceID"));
}

// The audio server restarts while the microphone is chosen and armed (the
// capture bar is up): the list follows the server, the choice stays, and the
// next recording has the microphone without the user picking it again.
TEST_F(MicrophoneRecorderTest, FollowsTheAudioServerThroughARestart)
{
    if (!test::OwnAudioServer::canRestart())
        GTEST_SKIP() << "the test's audio server cannot be restarted here";
    MicrophoneRecorder recorder;
    recorder.refreshDevices();
    recorder.select(QStringLiteral("ostrel_microphone"));
    ASSERT_TRUE(recorder.lastError().isEmpty()) << recorder.lastError().toStdString();
    int listed = 0;
    // Connected after the first refresh and the selection, so the count covers only changes from
    // here on, such as those the restart brings.
    QObject::connect(&recorder, &CompanionRecorder::devicesChanged, [&listed] { ++listed; });

    QString error;
    ASSERT_TRUE(test::OwnAudioServer::restart(&error)) << error.toStdString();
    // Both halves matter: the count shows that the list was updated, the device that the old
    // choice is found in it.
    ASSERT_TRUE(test::waitUntil([&] { return listed > 0 && recorder.selectedDevice(); }))
        << "the device list did not follow the server";
    EXPECT_EQ(recorder.selectedDeviceID(), QStringLiteral("ostrel_microphone"));
    EXPECT_TRUE(recorder.isSessionRunning());

    const QString path = dir.file("after restart audio.m4a");
    recorder.startRecording(path);
    ASSERT_TRUE(test::waitUntil([&] { return recorder.isRecording(); })) << recorder.lastError().toStdString();
    EXPECT_TRUE(recorder.lastError().isEmpty()) << recorder.lastError().toStdString();
    ASSERT_TRUE(stopAndWait(recorder));
    recorder.disarm();
    const auto audio = test::probeAudio(path);
    ASSERT_TRUE(audio) << "no microphone file after the server restarted";
    // The recording is stopped as soon as it runs, so any sound at all is enough.
    EXPECT_GT(audio->seconds(), 0.0);
}

// A disk without room for the microphone's file is told, not only logged:
// whether it is full when the recording starts or fills up during it. The
// next recording starts without the last one's message.
TEST_F(MicrophoneRecorderTest, AFullDiskIsTold)
{
    struct Case {
        bool fullAtStart;
        const char* message;
    };
    // The opening words tell the two moments of failure apart. At 128000 bits, or 16000 bytes, a
    // second, 48 KB last 3 seconds, so the second case starts well and fails by itself.
    for (const Case& c : {Case{true, "The microphone is not recorded: "},
                          Case{false, "The microphone stopped recording: "}}) {
        // Room for about three seconds of the file.
        test::TmpfsMount disk(dir.file("disk"), 48);
        if (!disk.ok()) {
            GTEST_SKIP() << "cannot mount a tmpfs here";
        }
        if (c.fullAtStart) {
            ASSERT_TRUE(disk.fill());
        }
        // Declared after the disk, so the recorder is destroyed before the disk it writes to.
        MicrophoneRecorder recorder;
        recorder.refreshDevices();
        recorder.select(QStringLiteral("ostrel_microphone"));
        ASSERT_TRUE(recorder.lastError().isEmpty()) << recorder.lastError().toStdString();
        recorder.startRecording(dir.file("disk/full audio.m4a"));
        ASSERT_TRUE(test::waitUntil([&] { return !recorder.lastError().isEmpty(); }));
        EXPECT_TRUE(recorder.lastError().startsWith(c.message)) << recorder.lastError().toStdString();
        EXPECT_TRUE(recorder.lastError().endsWith("No space left on device")) << recorder.lastError().toStdString();
        // Stopping must still call back after a failed write.
        ASSERT_TRUE(stopAndWait(recorder));
        // A file that could not take its header is no recording: none stays.
        EXPECT_EQ(QFile::exists(dir.file("disk/full audio.m4a")), !c.fullAtStart);

        // This file lies outside the small disk. The message is checked before any waiting, so
        // startRecording() itself has to clear it.
        recorder.startRecording(dir.file("next audio.m4a"));
        EXPECT_TRUE(recorder.lastError().isEmpty()) << recorder.lastError().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return recorder.isRecording(); }));
        ASSERT_TRUE(stopAndWait(recorder));
        recorder.disarm();
    }
}

TEST_F(MicrophoneRecorderTest, NoAudioServerGivesAClearErrorAndNoCrash)
{
    // The variable belongs to the whole process, so it is saved here and put back for the tests
    // that follow.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/ostrel-no-server");
    {
        // Created only once the variable points to a socket that does not exist, and gone before
        // it is restored. The checks in this block are all EXPECT, because a failing ASSERT would
        // leave the test without restoring it.
        MicrophoneRecorder recorder;
        recorder.refreshDevices();
        EXPECT_TRUE(recorder.devices().empty());
        EXPECT_TRUE(recorder.lastError().startsWith("The audio server is not available"))
            << recorder.lastError().toStdString();
        QString error;
        EXPECT_FALSE(AudioSource::openSystemAudio(nullptr, {}, {}, &error));
        EXPECT_TRUE(error.startsWith("The audio server is not available"));
    }
    // qgetenv() gives an empty value for an unset variable, so empty is put back as unset.
    if (saved.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}
