#include "PlayerFixtures.h"
#include "common/MonitorRecorder.h"
#include "common/OwnAudioServer.h"
#include "common/TempDir.h"

#include "platform/media/player/AudioRenderer.h"
#include "platform/media/player/MediaPlayer.h"
#include "platform/media/player/PulseAudioOutput.h"
#include "platform/pulse/PulseConnection.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <utility>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace ostrel::player {
namespace {

using test::MonitorRecorder;
using test::openItem;
using test::waitUntil;

std::vector<float> renderAll(AudioRenderer& renderer)
{
    std::vector<float> out;
    while (renderer.read(out)) {
    }
    return out;
}

// The tone keeps its pitch at every speed while its length scales.
TEST(AudioRenderer, KeepsPitchAtEverySpeed)
{
    for (double speed : {1.0, 2.0, 0.5, 0.25, 1.5}) {
        auto renderer = AudioRenderer::open(test::tone().toStdString(), 2.0);
        ASSERT_TRUE(renderer);
        renderer->start(0.5, speed);
        const std::vector<float> out = renderAll(*renderer);
        const size_t frames = out.size() / AudioRenderer::channels;
        EXPECT_NEAR(double(frames) / AudioRenderer::sampleRate, 1.5 / speed, 0.015 / speed) << speed;
        // Measure away from the ends, where the tempo filter ramps.
        const size_t from = frames / 4;
        const double frequency = test::toneFrequency(out.data() + from * 2, frames / 2,
                                                     AudioRenderer::sampleRate);
        EXPECT_NEAR(frequency, 1000.0, 15.0) << speed;
    }
}

TEST(AudioRenderer, StartsExactlyAndPadsToTheEnd)
{
    struct Case {
        double start;
        double onsetInOutput;
    };
    for (const Case& c : {Case{0.0, 1.0}, Case{0.9, 0.1}, Case{0.999, 0.001}, Case{1.25, 0.0}}) {
        auto renderer = AudioRenderer::open(test::toneFromOneSecond().toStdString(), 2.5);
        ASSERT_TRUE(renderer);
        renderer->start(c.start, 1.0);
        const std::vector<float> out = renderAll(*renderer);
        const size_t frames = out.size() / AudioRenderer::channels;
        EXPECT_NEAR(double(frames) / AudioRenderer::sampleRate, 2.5 - c.start, 0.001) << c.start;
        size_t onset = 0;
        while (onset < frames && std::abs(out[onset * 2]) < 0.01f)
            ++onset;
        EXPECT_NEAR(double(onset) / AudioRenderer::sampleRate, c.onsetInOutput, 0.0005) << c.start;
        // Past the file's 2 s the output is the padding's silence.
        const size_t fileEnd = size_t((2.0 - c.start) * AudioRenderer::sampleRate) + 10;
        for (size_t i = fileEnd; i < frames; i += 97)
            ASSERT_EQ(out[i * 2], 0.0f);
    }
}

// An edit's sound in one go: a 1× stretch, the same tone on at 2× from
// where it left off, a pause, a jump back at 0.5×. Each piece lasts exactly
// its length, the joins have no gap and the pause is silent throughout.
TEST(AudioRenderer, PlaysAProgramAsOneUnbrokenSound)
{
    auto renderer = AudioRenderer::open(test::tone().toStdString(), 2.0);
    ASSERT_TRUE(renderer);
    renderer->start(PlaybackProgram{{{0.1, 0.2, 0.8, 1}, {0, 0.8, 1.6, 2}, {0.3, 1.6, 1.8, 1}, {0, 0.5, 0.7, 0.5}},
                                    true});
    std::vector<float> out;
    while (out.size() / AudioRenderer::channels < size_t(2.5 * AudioRenderer::sampleRate))
        ASSERT_TRUE(renderer->read(out)) << "a program goes on silent after its end";
    auto at = [](double seconds) { return size_t(std::llround(seconds * AudioRenderer::sampleRate)); };
    // Output: 0.1 silent, 0.6 at 1×, 0.4 at 2×, 0.3 silent, 0.2 at 1×,
    // 0.4 at 0.5×, then silence.
    const std::vector<float> sound(out.begin() + long(at(0.1) * 2), out.begin() + long(at(1.1) * 2));
    EXPECT_LT(test::longestSilenceInSound(sound), 48u) << "the 1×→2× join";
    EXPECT_NEAR(test::toneFrequency(sound.data() + at(0.65) * 2, at(0.3), AudioRenderer::sampleRate), 1000, 20);
    const std::vector<float> after(out.begin() + long(at(1.4) * 2), out.begin() + long(at(2.0) * 2));
    EXPECT_LT(test::longestSilenceInSound(after), 48u) << "the jump back at 0.5×";
    for (auto [from, to] : {std::pair{0.0, 0.1}, std::pair{1.1 + 0.002, 1.4 - 0.002}, std::pair{2.0 + 0.002, 2.5}})
        for (size_t i = at(from); i < at(to); ++i)
            ASSERT_EQ(out[i * 2], 0.0f) << "silent at " << double(i) / AudioRenderer::sampleRate;
    for (double loud : {0.1 + 0.002, 1.1 - 0.004, 1.4 + 0.004, 2.0 - 0.004}) {
        float peak = 0;
        for (size_t i = at(loud - 0.002); i < at(loud + 0.002); ++i)
            peak = std::max(peak, std::abs(out[i * 2]));
        size_t last = at(loud + 0.002);
        while (last > 0 && std::abs(out[last * 2]) < 0.01f)
            --last;
        EXPECT_GT(peak, 0.05f) << "sound at " << loud << ", last loud at " << double(last) / AudioRenderer::sampleRate;
    }
}

size_t loudFrames(const std::vector<float>& samples)
{
    size_t loud = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
        if (std::abs(samples[i]) > 0.01f)
            ++loud;
    return loud;
}

TEST(AudioPlayback, PlaysThroughTheAudioServerAtPitchOnTheAudioClock)
{
    if (!PulseConnection::shared(nullptr))
        GTEST_SKIP() << "no audio server";
    for (float rate : {1.0f, 2.0f}) {
        MonitorRecorder recorder;
        ASSERT_TRUE(recorder.isRecording());
        MediaPlayer player;
        player.replaceItem(openItem(test::tone()));
        ASSERT_TRUE(waitUntil([&] { return !player.isSeeking(); }));
        EXPECT_TRUE(player.isAudible());
        ASSERT_TRUE(waitUntil([&] { return recorder.received() > 0; }));
        recorder.take();
        player.setRate(rate);
        ASSERT_TRUE(waitUntil([&] { return loudFrames(recorder.peek()) > size_t(0.35 * 48000); }))
            << "rate " << rate << ": " << loudFrames(recorder.peek()) << " loud frames heard, at "
            << player.currentTimeSeconds() << " s";
        const double heardBefore = double(loudFrames(recorder.peek())) / 48000;
        const double played = player.currentTimeSeconds();
        const double heardAfter = double(loudFrames(recorder.peek())) / 48000;
        player.pause();
        // The clock runs at the rate from the start, following the sound: it is
        // never behind what came out of the speakers, and ahead of it by no more
        // than the output's buffering.
        EXPECT_GE(played, rate * (heardBefore - 0.05)) << rate;
        EXPECT_LE(played, rate * (heardAfter + 0.5)) << rate;
        const std::vector<float> heard = recorder.take();
        std::vector<float> tone;
        for (size_t i = 0; i + 1 < heard.size(); i += 2)
            if (std::abs(heard[i]) > 0.01f || !tone.empty()) {
                tone.push_back(heard[i]);
                tone.push_back(heard[i + 1]);
            }
        const size_t frames = std::min<size_t>(tone.size() / 2, 9600);
        ASSERT_GT(frames, 4800u);
        EXPECT_NEAR(test::toneFrequency(tone.data() + 2400, frames - 2400, 48000), 1000.0, 20.0)
            << rate;
    }
}

TEST(AudioPlayback, MutedAudioFileStaysSilentAndVolumeScales)
{
    if (!PulseConnection::shared(nullptr))
        GTEST_SKIP() << "no audio server";
    MonitorRecorder recorder;
    MediaPlayer player;
    player.replaceItem(openItem(test::tone()));
    player.setMuted(true);
    ASSERT_TRUE(waitUntil([&] { return !player.isSeeking(); }));
    ASSERT_TRUE(waitUntil([&] { return recorder.received() > 0; }));
    recorder.take();
    QElapsedTimer sinceStart;
    sinceStart.start();
    player.play();
    EXPECT_TRUE(waitUntil([&] { return player.currentTimeSeconds() > 0.3; }))
        << "a muted track keeps its clock";
    // Everything played by then, once the monitor (late on a busy machine)
    // has caught up with it.
    const double playedBySeconds = double(sinceStart.elapsed()) / 1000;
    ASSERT_TRUE(waitUntil([&] { return recorder.received() >= size_t(2 * playedBySeconds * 48000); }));
    EXPECT_EQ(loudFrames(recorder.take()), 0u);
    player.pause();
}

float peak(const std::vector<float>& samples)
{
    float loudest = 0;
    for (float sample : samples)
        loudest = std::max(loudest, std::abs(sample));
    return loudest;
}

// Volume goes as far as a track's +6 dB, the gain an export applies; a
// quieter track is quieter from its first sample.
TEST(AudioPlayback, VolumeIsPlayedFromTheStartUpToSixDecibels)
{
    MediaPlayer player;
    struct Case {
        float set;
        float kept;
    };
    for (const Case& c : {Case{1.5f, 1.5f}, Case{MediaPlayer::maximumVolume, MediaPlayer::maximumVolume},
                          Case{5.0f, MediaPlayer::maximumVolume}, Case{-1.0f, 0.0f}}) {
        player.setVolume(c.set);
        EXPECT_EQ(player.volume(), c.kept) << c.set;
    }
    player.setVolume(std::nanf(""));
    EXPECT_EQ(player.volume(), 0.0f);

    if (!PulseConnection::shared(nullptr))
        GTEST_SKIP() << "no audio server";
    std::vector<float> peaks;
    const std::vector<float> volumes{1.0f, 1.9f, 0.5f};
    for (float volume : volumes) {
        MonitorRecorder recorder;
        ASSERT_TRUE(recorder.isRecording());
        MediaPlayer playing;
        playing.replaceItem(openItem(test::tone()));
        playing.setVolume(volume);
        ASSERT_TRUE(waitUntil([&] { return !playing.isSeeking(); }));
        ASSERT_TRUE(waitUntil([&] { return recorder.received() > 0; }));
        recorder.take();
        playing.seek(0.3);
        playing.play();
        // What the monitor heard, not what the clock says was played: on a
        // busy machine the monitor's sound arrives late.
        ASSERT_TRUE(waitUntil([&] { return loudFrames(recorder.peek()) > size_t(0.3 * 48000); })) << volume;
        peaks.push_back(peak(recorder.take()));
        playing.pause();
    }
    ASSERT_GT(peaks[0], 0.05f);
    for (size_t i = 1; i < volumes.size(); ++i)
        EXPECT_NEAR(peaks[i] / peaks[0], volumes[i], 0.05f) << volumes[i];
}

// Sound is queued far enough ahead that a feeding thread kept from running
// for most of a second (a busy machine) leaves no gap.
TEST(AudioPlayback, TheOutputQueuesMostOfASecondAhead)
{
    if (!PulseConnection::shared(nullptr))
        GTEST_SKIP() << "no audio server";
    auto output = PulseAudioOutput::create();
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->begin(AudioRenderer::sampleRate, AudioRenderer::channels));
    EXPECT_TRUE(waitUntil([&] { return output->queueSeconds() >= 0.9; })) << output->queueSeconds() << " s";
}

// The output is fed far ahead; muting while playing still silences what is
// already queued, not only what is decoded after it.
TEST(AudioPlayback, MutingWhilePlayingSilencesTheQueuedSound)
{
    if (!PulseConnection::shared(nullptr))
        GTEST_SKIP() << "no audio server";
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.isRecording());
    MediaPlayer player;
    player.replaceItem(openItem(test::tone()));
    ASSERT_TRUE(waitUntil([&] { return !player.isSeeking(); }));
    ASSERT_TRUE(waitUntil([&] { return recorder.received() > 0; }));
    recorder.take();
    player.play();
    ASSERT_TRUE(waitUntil([&] { return loudFrames(recorder.peek()) > size_t(0.2 * 48000); }));
    const double mutedAt = player.currentTimeSeconds();
    recorder.take();
    player.setMuted(true);
    // The clock follows what is heard: 0.9 s of the tone played on since.
    ASSERT_TRUE(waitUntil([&] { return player.currentTimeSeconds() > mutedAt + 0.9; }));
    ASSERT_TRUE(waitUntil([&] { return recorder.received() > size_t(2 * 0.9 * 48000); }));
    const double loudAfter = double(loudFrames(recorder.take())) / 48000;
    player.pause();
    // Queued sound played on would be most of that second (the output
    // queues 0.9 s ahead); a busy audio server may take a moment to apply
    // the mute, which is not that fault.
    EXPECT_LT(loudAfter, 0.5) << "seconds of the tone heard after muting";
}

// Sound and picture to the end: the last report is exactly the duration,
// whether the end is seen by the clock or by the drained sound.
TEST(AudioPlayback, AudibleItemsPlayToTheirExactEnd)
{
    if (!PulseConnection::shared(nullptr))
        GTEST_SKIP() << "no audio server";
    for (const QString& path : {test::tone(), test::codedVideoWithTone()}) {
        MediaPlayer player;
        player.replaceItem(openItem(path));
        EXPECT_TRUE(player.isAudible());
        std::vector<double> reports;
        bool ended = false;
        QObject::connect(&player, &MediaPlayer::timeReported,
                         [&](double seconds) { reports.push_back(seconds); });
        QObject::connect(&player, &MediaPlayer::playedToEnd, [&] { ended = true; });
        player.seek(player.durationSeconds() - 0.3);
        ASSERT_TRUE(waitUntil([&] { return !player.isSeeking(); }));
        player.play();
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        EXPECT_EQ(reports.back(), player.durationSeconds()) << path.toStdString();
        EXPECT_EQ(player.rate(), 0.0f);
        EXPECT_EQ(player.currentTimeSeconds(), player.durationSeconds());
    }
}

// Whether the audio server plays a stream of this program's.
bool serverHasOurStream()
{
    QProcess pactl;
    pactl.start("pactl", {"list", "short", "sink-inputs"});
    return pactl.waitForFinished() && !pactl.readAllStandardOutput().trimmed().isEmpty();
}

// Hears the tone at the speakers, through a recorder made on the server as
// it runs now.
bool hearsTheTone()
{
    MonitorRecorder recorder;
    return recorder.isRecording()
        && waitUntil([&] { return loudFrames(recorder.peek()) > size_t(0.2 * 48000); });
}

// Why the tests of the audio server's restarts cannot run here; empty when
// they can.
std::string whyTheServerCannotRestart()
{
    if (!PulseConnection::shared(nullptr))
        return "no audio server";
    if (!test::OwnAudioServer::canRestart())
        return "the test's audio server cannot be restarted here";
    return {};
}

// The audio server restarts under the player, paused and playing: its sound
// comes back without a new item, at the next start and while it plays on.
TEST(AudioPlayback, SoundComesBackAfterTheAudioServerRestarts)
{
    if (const std::string why = whyTheServerCannotRestart(); !why.empty())
        GTEST_SKIP() << why;
    MediaPlayer player;
    player.replaceItem(openItem(test::longTone()));
    ASSERT_TRUE(waitUntil([&] { return !player.isSeeking(); }));
    player.play();
    ASSERT_TRUE(hearsTheTone());
    player.pause();

    QString error;
    ASSERT_TRUE(test::OwnAudioServer::restart(&error)) << error.toStdString();
    EXPECT_FALSE(serverHasOurStream());
    player.play();
    EXPECT_TRUE(waitUntil(serverHasOurStream)) << "no stream on the server after a restart while paused";
    EXPECT_TRUE(hearsTheTone());

    ASSERT_TRUE(test::OwnAudioServer::restart(&error)) << error.toStdString();
    EXPECT_TRUE(waitUntil(serverHasOurStream)) << "no stream on the server after a restart while playing";
    EXPECT_TRUE(hearsTheTone());
    EXPECT_GT(player.rate(), 0.0f);
    player.pause();
}

// The audio server restarts while an edit plays (a cut from 4 s to 14 s):
// the sound comes back in the middle of it, and the rest of the edit, heard
// or silent, still jumps over the cut.
TEST(AudioPlayback, AnEditsSoundComesBackAfterTheAudioServerRestartsAndItsCutStays)
{
    if (const std::string why = whyTheServerCannotRestart(); !why.empty())
        GTEST_SKIP() << why;
    MediaPlayer player;
    player.replaceItem(openItem(test::longTone()));
    ASSERT_TRUE(waitUntil([&] { return !player.isSeeking(); }));
    std::vector<double> reports;
    QObject::connect(&player, &MediaPlayer::timeReported, [&](double seconds) { reports.push_back(seconds); });
    player.playProgram(PlaybackProgram{{{0, 0, 4, 1}, {0, 14, 30, 1}}, true});
    ASSERT_TRUE(hearsTheTone());

    QString error;
    ASSERT_TRUE(test::OwnAudioServer::restart(&error)) << error.toStdString();
    EXPECT_TRUE(waitUntil(serverHasOurStream)) << "no stream on the server after a restart while the edit plays";
    EXPECT_TRUE(hearsTheTone());
    EXPECT_TRUE(player.playsProgram());
    ASSERT_TRUE(waitUntil([&] { return player.currentTimeSeconds() > 15; }));
    player.pause();
    const auto inTheCut = std::find_if(reports.cbegin(), reports.cend(), [](double s) { return s > 4.1 && s < 13.9; });
    EXPECT_EQ(inTheCut, reports.cend()) << "the time ran through the cut, at " << *inTheCut << " s";
    EXPECT_TRUE(std::is_sorted(reports.cbegin(), reports.cend())) << "the time stepped back";
}

// The item goes into the player while the audio server is down (it is
// restarting as the recording opens): once the server is back the sound
// comes, while it plays and at the next start.
TEST(AudioPlayback, AnItemPutInWhileTheAudioServerIsDownIsHeardOnceItIsBack)
{
    if (const std::string why = whyTheServerCannotRestart(); !why.empty())
        GTEST_SKIP() << why;
    QString error;
    ASSERT_TRUE(test::OwnAudioServer::stop(&error)) << error.toStdString();
    MediaPlayer player;
    player.replaceItem(openItem(test::longTone()));
    ASSERT_TRUE(waitUntil([&] { return !player.isSeeking(); }));
    EXPECT_FALSE(player.isAudible());
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.currentTimeSeconds() > 0.2; })) << "it plays silently meanwhile";

    ASSERT_TRUE(test::OwnAudioServer::start(&error)) << error.toStdString();
    EXPECT_TRUE(waitUntil(serverHasOurStream)) << "no stream on the server while it plays on";
    EXPECT_TRUE(hearsTheTone());
    EXPECT_TRUE(player.isAudible());
    player.pause();

    MediaPlayer opened;
    ASSERT_TRUE(test::OwnAudioServer::stop(&error)) << error.toStdString();
    opened.replaceItem(openItem(test::longTone()));
    ASSERT_TRUE(waitUntil([&] { return !opened.isSeeking(); }));
    ASSERT_TRUE(test::OwnAudioServer::start(&error)) << error.toStdString();
    opened.play();
    EXPECT_TRUE(waitUntil([&] { return opened.isAudible(); })) << "silent at its first start after the server came";
    EXPECT_TRUE(hearsTheTone());
    opened.pause();
}

// With PULSE_SERVER pointing at a dead socket the player runs on the system
// clock, silently, and still reaches the end.
TEST(AudioPlayback, PlaysSilentlyWithoutAudioServer)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    test::TempDir dir;
    qputenv("PULSE_SERVER", ("unix:" + dir.file("dead-socket")).toUtf8());
    {
        ASSERT_FALSE(PulseConnection::shared(nullptr));
        for (const QString& path : {test::tone(), test::codedVideoWithTone()}) {
            MediaPlayer player;
            player.replaceItem(openItem(path));
            EXPECT_FALSE(player.isAudible());
            bool ended = false;
            QObject::connect(&player, &MediaPlayer::playedToEnd, [&] { ended = true; });
            std::optional<bool> sought;
            player.seek(player.durationSeconds() - 0.4, [&](bool finished) { sought = finished; });
            ASSERT_TRUE(waitUntil([&] { return sought.has_value(); }));
            const double from = player.currentTimeSeconds();
            QElapsedTimer beforePlay;
            beforePlay.start();
            player.play();
            QElapsedTimer afterPlay;
            afterPlay.start();
            // Not held up waiting for a device that is not there, nor ended
            // early: at every look until the end the time runs on the system
            // clock from the start, between the wall time since just after
            // the call and since just before it.
            int behind = 0;
            int ahead = 0;
            ASSERT_TRUE(waitUntil([&] {
                const double atLeast = std::min(from + afterPlay.nsecsElapsed() / 1e9, player.durationSeconds());
                const double now = player.currentTimeSeconds();
                const double atMost = from + beforePlay.nsecsElapsed() / 1e9;
                behind += now < atLeast - 0.005;
                ahead += now > atMost + 0.005;
                return ended;
            }));
            EXPECT_EQ(behind, 0) << path.toStdString();
            EXPECT_EQ(ahead, 0) << path.toStdString();
            EXPECT_EQ(player.currentTimeSeconds(), player.durationSeconds());
        }
    }
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}

}  // namespace
}  // namespace ostrel::player
