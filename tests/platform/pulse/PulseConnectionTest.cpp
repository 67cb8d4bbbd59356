/*
 * Runs the sound server connection and its record and playback streams against a live server,
 * which must offer a source ostrel_microphone and the default sink ostrel_speakers. Each test
 * opens a connection through connect(), and some load and unload a null sink with pactl to make a
 * device come and go. What the callbacks see reaches the test through atomics or a vector under a
 * mutex, and the test thread polls the atomics with waitFor().
 */
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulsePlaybackStream.h"
#include "platform/pulse/PulseRecordStream.h"
#include "common/HangLimit.h"
#include "common/OwnAudioServer.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

using namespace ostrel;

namespace {

// A failure is recorded with EXPECT, since ASSERT cannot return from a function with a result. The
// caller gets the null pointer and has to end the test itself with ASSERT_TRUE.
std::shared_ptr<PulseConnection> connect()
{
    QString error;
    auto connection = PulseConnection::open("Ostrel test", &error);
    EXPECT_TRUE(connection) << error.toStdString();
    return connection;
}

// pactl load-module …; returns the module's index, empty on failure.
QString loadModule(const QStringList& arguments)
{
    QProcess pactl;
    pactl.start("pactl", QStringList{"load-module"} + arguments);
    // The output is read only after pactl has ended, so the index is complete.
    pactl.waitForFinished();
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

// Blocks until pactl has ended and ignores its exit code; the tests notice the removal through the
// connection's callbacks.
void unloadModule(const QString& index)
{
    QProcess::execute("pactl", {"unload-module", index});
}

// Checks the condition before the clock, so it is tested at least once even with a timeout of 0.
// It runs on the calling thread every 10 ms, and whatever it reads has to be atomic or locked if a
// callback writes it.
template <typename Condition>
bool waitFor(Condition condition, int timeoutMs = test::hangLimitMs())
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Chunk times are compared with this value, so both have to count on the steady clock.
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TEST(PulseConnectionTest, ListsSourcesAndFindsWhatTheSpeakersPlay)
{
    auto connection = connect();
    ASSERT_TRUE(connection);
    // The server may list other sources too, so the loop only checks the ones it knows. Without
    // these flags a missing source would pass unnoticed.
    bool sawMicrophone = false;
    bool sawMonitor = false;
    for (const PulseSourceInfo& source : connection->sources()) {
        if (source.name == "ostrel_microphone") {
            sawMicrophone = true;
            EXPECT_FALSE(source.isMonitor);
            EXPECT_EQ(source.channels, 1);
        }
        if (source.name == "ostrel_speakers.monitor") {
            sawMonitor = true;
            EXPECT_TRUE(source.isMonitor);
        }
    }
    EXPECT_TRUE(sawMicrophone);
    EXPECT_TRUE(sawMonitor);
    EXPECT_EQ(connection->defaultSinkName(), "ostrel_speakers");
    EXPECT_EQ(connection->defaultSinkMonitor(), "ostrel_speakers.monitor");
    EXPECT_FALSE(connection->source("no such source"));
}

TEST(PulseConnectionTest, TellsWhenDevicesComeAndGo)
{
    auto connection = connect();
    ASSERT_TRUE(connection);
    // Atomic because the handler runs on another thread: this one only sleeps and reads the
    // counter while it waits.
    std::atomic<int> changes{0};
    connection->setChangeHandler([&changes] { ++changes; });
    const QString module = loadModule({"module-null-sink", "sink_name=ostrel_test_changes"});
    ASSERT_FALSE(module.isEmpty());
    EXPECT_TRUE(waitFor([&] { return changes > 0; }));
    // The count is taken here rather than assumed to be 1, as one new sink may raise several
    // changes.
    const int afterAdding = changes;
    unloadModule(module);
    EXPECT_TRUE(waitFor([&] { return changes > afterAdding; }));
    // The handler refers to the local counter, which is destroyed before the connection, so it has
    // to be removed first.
    connection->setChangeHandler({});
}

TEST(PulseConnectionTest, RecordsInSampleTimeFromTheFirstSample)
{
    auto connection = connect();
    ASSERT_TRUE(connection);
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<std::pair<std::int64_t, std::size_t>> chunks; // first frame time, frames
    // Read before the stream opens, as the lower bound for the first chunk's time; the check
    // allows 50 ms below it.
    const std::int64_t openedNs = nowNs();
    QString error;
    auto stream = PulseRecordStream::open(
        connection, "ostrel_speakers.monitor", {48000, 2},
        [&](const float* data, std::size_t frames, std::int64_t firstFrameNs) {
            std::lock_guard lock(mutex);
            // Samples are interleaved stereo: a frame is two floats, so 480 frames append 960
            // values.
            samples.insert(samples.end(), data, data + 2 * frames);
            chunks.emplace_back(firstFrameNs, frames);
        },
        {}, &error);
    ASSERT_TRUE(stream) << error.toStdString();
    EXPECT_EQ(stream->format().sampleRate, 48000);

    // Played and recorded in the sink's own layout (stereo): how a server
    // mixes channels up or down is its own (PulseAudio averages, PipeWire
    // keeps the power), and not what this test is about.
    auto player = PulsePlaybackStream::open(connection, "ostrel_speakers", 48000, 2, &error);
    ASSERT_TRUE(player) << error.toStdString();
    std::vector<float> tone(2 * 24000);
    // Half a second of 500 Hz. i / 2 is an integer division that gives both channels of a frame
    // the same value: i = 4 and 5 are both frame 2. A period is 96 frames and frame 24 hits the
    // peak of 0.5 that the last check looks for.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * M_PI * 500 * double(i / 2) / 48000));
    ASSERT_TRUE(player->write(tone.data(), tone.size() / 2));
    player->drain();
    // Gives the end of the tone time to come back through the monitor after it was played.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stream.reset(); // no handler runs after this

    // Locked only after the stream is gone. If reset() waits for a running handler, holding the
    // mutex across it would leave both waiting.
    std::lock_guard lock(mutex);
    ASSERT_GT(chunks.size(), 5u);
    // The first sample lies between opening and the first delivery.
    EXPECT_GE(chunks.front().first, openedNs - 50'000'000);
    EXPECT_LE(chunks.front().first, nowNs());
    // Each chunk starts where the previous one ended, by sample count.
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        // Summed from the first chunk each time, so rounding does not add up. With chunks of 480
        // frames, the third one (i = 2) is due 960 / 48000 s, or 20,000,000 ns, after the first.
        const std::int64_t expected = chunks.front().first
                                      + std::int64_t((std::accumulate(chunks.begin(), chunks.begin() + long(i), std::size_t(0),
                                                                      [](std::size_t sum, const auto& c) { return sum + c.second; }))
                                                     * 1'000'000'000ull / 48000);
        // The tolerance is 1 µs while a frame lasts about 20.8 µs, so a single lost or repeated
        // frame fails.
        EXPECT_NEAR(double(chunks[i].first), double(expected), 1000.0);
    }
    const float loudest = *std::max_element(samples.begin(), samples.end());
    EXPECT_NEAR(loudest, 0.5f, 0.05f);
}

TEST(PulseConnectionTest, ASourceThatGoesAwayReportsOnce)
{
    auto connection = connect();
    ASSERT_TRUE(connection);
    const QString module = loadModule({"module-null-sink", "sink_name=ostrel_test_vanish"});
    ASSERT_FALSE(module.isEmpty());
    std::atomic<int> failures{0};
    QString error;
    auto stream = PulseRecordStream::open(connection, "ostrel_test_vanish.monitor", {}, {},
                                          [&failures](const QString&) { ++failures; }, &error);
    ASSERT_TRUE(stream) << error.toStdString();
    unloadModule(module);
    EXPECT_TRUE(waitFor([&] { return failures > 0; }));
    // The wait above ends at the first report; this pause leaves room for a second one to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(failures, 1);
}

// A connection outlives a restart of the server: it reports the drop, its
// streams fail once, and it connects again by itself, telling its watcher,
// so that new streams work on it.
TEST(PulseConnectionTest, FollowsTheServerThroughARestart)
{
    if (!test::OwnAudioServer::canRestart())
        GTEST_SKIP() << "the test's audio server cannot be restarted here";
    auto connection = connect();
    ASSERT_TRUE(connection);
    std::atomic<int> changes = 0;
    connection->setChangeHandler([&changes] { ++changes; });
    std::atomic<int> failures = 0;
    QString error;
    auto stream = PulseRecordStream::open(connection, "ostrel_microphone", {}, {}, [&failures](const QString&) { ++failures; },
                                          &error);
    ASSERT_TRUE(stream) << error.toStdString();

    ASSERT_TRUE(test::OwnAudioServer::stop(&error)) << error.toStdString();
    // Waits for both, as the drop and the stream's failure need not be seen at the same moment.
    EXPECT_TRUE(waitFor([&] { return !connection->isConnected() && failures == 1; }));
    EXPECT_TRUE(connection->sources().empty());
    // Taken once the drop is known, so the wait after the start needs a change raised since then.
    const int changesWhileDown = changes;
    ASSERT_TRUE(test::OwnAudioServer::start(&error)) << error.toStdString();
    EXPECT_TRUE(waitFor([&] { return connection->isConnected() && changes > changesWhileDown; }));
    EXPECT_TRUE(connection->source("ostrel_microphone"));
    EXPECT_EQ(failures, 1);
    stream.reset();

    // Opening alone proves little; frames have to arrive on the connection that was open before
    // the restart.
    std::atomic<std::size_t> frames = 0;
    auto again = PulseRecordStream::open(
        connection, "ostrel_microphone", {}, [&frames](const float*, std::size_t count, std::int64_t) { frames += count; },
        {}, &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_TRUE(waitFor([&] { return frames > 0; }));
}

TEST(PulseConnectionTest, NoServerIsAClearErrorNotACrash)
{
    // The environment belongs to the whole process. The checks up to the restore are EXPECTs, so a
    // failing one does not leave later tests with the wrong server.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/ostrel-no-server");
    QString error;
    EXPECT_FALSE(PulseConnection::open("Ostrel test", &error));
    EXPECT_TRUE(error.startsWith("The audio server is not available: ")) << error.toStdString();
    // Cleared so that the next message cannot be one left over from the failed open.
    error.clear();
    EXPECT_FALSE(PulseRecordStream::open(nullptr, "ostrel_microphone", {}, {}, {}, &error));
    EXPECT_EQ(error, "The audio server is not available.");
    // qgetenv() gives an empty array for an unset variable, so unset and empty are both restored
    // as unset. This has to happen before connect() below.
    if (saved.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
    // A source that does not exist.
    auto connection = connect();
    ASSERT_TRUE(connection);
    EXPECT_FALSE(PulseRecordStream::open(connection, "no such source", {}, {}, {}, &error));
    EXPECT_EQ(error, "The audio device \"no such source\" is not available.");
}
