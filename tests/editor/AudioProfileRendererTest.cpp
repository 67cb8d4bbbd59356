/*
 * Renders generated sounds through the audio profiles and measures the files that come out,
 * covering level, compression, format, reverb tail, caching, threading and failures. Sources go to
 * a temporary folder that belongs to each fixture, while results land in one cache folder per user
 * that outlives the tests. A cached name depends on the source path, its modification time and the
 * profile. Some tests call the blocking renderedPath, others the future-based processedPath, which
 * needs a running event loop in between.
 */
#include "editor/AudioProfileRenderer.h"

#include "AudioMeasure.h"
#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "editor/AudioRenderError.h"
#include "platform/desktop/DebugDiag.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace ostrel {
namespace {

using test::ToneRecipe;

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation)
        + QStringLiteral("/ostrel-%1/OstrelAudioProfiles").arg(::geteuid());
}

QStringList cacheEntries()
{
    // Hidden files are listed too, so a leftover whose name starts with a dot can't slip past the
    // checks on this list.
    return QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden);
}

// Waits for the future while the event loop runs; gives the path or rethrows.
QString await(QFuture<QString> future)
{
    // The result of the wait isn't needed: should it end before the future is finished, result()
    // blocks until it is. result() also throws again whatever exception the render stored.
    test::waitUntil([&] { return future.isFinished(); });
    return future.result();
}

class AudioProfileRendererTest : public ::testing::Test {
protected:
    QString tone(const QString& name, const ToneRecipe& recipe)
    {
        const QString path = dir.file(name);
        // Not an ASSERT, because those can only be used in functions that return void.
        EXPECT_TRUE(test::writeTone(path, recipe)) << name.toStdString();
        return path;
    }

    // Level change in dB of a tone rendered through profile, measured on the
    // left channel away from the edges.
    double gainDb(AudioProfile profile, const ToneRecipe& recipe)
    {
        // The counter gives each call its own source file, so two tones in one test never share a
        // cached result.
        const QString source = tone(QStringLiteral("tone-%1.wav").arg(++count), recipe);
        const QString output = AudioProfileRenderer::renderedPath(source, profile);
        const double before = recipe.peakDb - 3.0103; // the RMS of a sine
        // The measured stretch runs from 0.3 s to 0.1 s before the tone's end, so the recipe has
        // to last longer than 0.4 s; otherwise the range is empty and the level reads -200. For a
        // -40 dB tone the source level is -43.01 dB, and a measured -37.01 dB would be a gain of
        // 6.0.
        const double after = test::rmsDb(test::decode(output).at(0), recipe.sampleRate, 0.3, recipe.seconds - 0.1);
        return after - before;
    }

    test::TempDir dir;
    int count = 0;
};

// Quiet tones stay below every threshold, so the level change is the
// profile's equaliser response plus its overall gain.
TEST_F(AudioProfileRendererTest, QuietTonesChangeAsTheBandsSay)
{
    struct Case {
        AudioProfile profile;
        double frequencyHz;
        double expectedDb;
        double toleranceDb;
        int channels = 1;
    };
    // Expected values are the overall gain plus what the bands do at that frequency. Clear at 4
    // kHz is 6 + 3 = 9 and Warm at 14 kHz is 3 - 2.5 = 0.5. At 40 Hz, one octave below the
    // cut-off, the high-pass takes away about 12.3 dB, so 6 - 12.3 = -6.3. The lowest tones get a
    // wider tolerance because the response is steep there.
    const Case cases[] = {
        {AudioProfile::Clear, 1000, 6.0, 1.0},      // overall gain only
        {AudioProfile::Clear, 4000, 9.0, 1.0},      // + the 4 kHz band
        {AudioProfile::Clear, 4000, 9.0, 1.0, 2},   // the same for a stereo source
        {AudioProfile::Clear, 40, -6.3, 1.5},       // cut by the 80 Hz high-pass
        {AudioProfile::Clear, 80, 2.7, 1.0},        // -3 dB at its cut-off, no resonance
        {AudioProfile::Warm, 1000, 3.0, 1.0},
        {AudioProfile::Warm, 14000, 0.5, 1.0},      // high shelf -2.5 dB
        {AudioProfile::Cinematic, 1000, 3.5, 1.0},  // a touch of reverb on top
        {AudioProfile::Cinematic, 25, -5.8, 1.5},   // 50 Hz high-pass, 150 Hz low shelf
    };
    for (const Case& c : cases) {
        const double gain = gainDb(c.profile, {.frequencyHz = c.frequencyHz, .peakDb = -40, .channels = c.channels});
        EXPECT_NEAR(gain, c.expectedDb, c.toleranceDb)
            << toString(c.profile) << " at " << c.frequencyHz << " Hz, " << c.channels << " ch";
    }
}

TEST_F(AudioProfileRendererTest, LoudTonesAreCompressed)
{
    // Without compression both tones would gain the same amount, as the equaliser doesn't depend
    // on level. If the quiet one gains 6 dB, the loud one has to stay below 2.
    const double quiet = gainDb(AudioProfile::Clear, {.peakDb = -40});
    const double loud = gainDb(AudioProfile::Clear, {.peakDb = -3});
    EXPECT_LT(loud, quiet - 4) << "quiet " << quiet << " dB, loud " << loud << " dB";
}

TEST_F(AudioProfileRendererTest, MonoBecomesStereoAtTheSourceRate)
{
    for (int rate : {44100, 48000}) {
        const QString source = tone(QStringLiteral("mono-%1.wav").arg(rate), {.sampleRate = rate, .channels = 1});
        const QString output = AudioProfileRenderer::renderedPath(source, AudioProfile::Warm);
        const test::StreamInfo info = test::probe(output);
        EXPECT_EQ(info.codec, "aac");
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.sampleRate, rate);
        // AAC works in blocks of 1024 samples, about 21 ms at 48 kHz, so the length can't be
        // expected to match to the sample.
        EXPECT_NEAR(info.durationSeconds, 1.0, 0.05);
        const auto channels = test::decode(output);
        // Has to be fatal, since the next line indexes both channels.
        ASSERT_EQ(channels.size(), 2u);
        EXPECT_NEAR(test::rmsDb(channels[0], rate, 0.3, 0.9), test::rmsDb(channels[1], rate, 0.3, 0.9), 0.2);
    }
}

TEST_F(AudioProfileRendererTest, WritesAacAt160Kilobits)
{
    // Noise is hard to compress and keeps the encoder near its target, which a plain tone might
    // not. The tolerance is 15% of 160000.
    const QString source = dir.file(QStringLiteral("noise.wav"));
    ASSERT_TRUE(test::writeNoise(source, 3, 48000));
    const test::StreamInfo info = test::probe(AudioProfileRenderer::renderedPath(source, AudioProfile::Clear));
    EXPECT_EQ(info.codec, "aac");
    EXPECT_NEAR(static_cast<double>(info.bitRate), 160000, 24000);
}

TEST_F(AudioProfileRendererTest, OnlyCinematicLeavesAReverbTail)
{
    const ToneRecipe recipe {.frequencyHz = 500, .peakDb = -20, .seconds = 0.5, .silenceAfterSeconds = 0.5};
    const QString source = tone(QStringLiteral("burst.wav"), recipe);
    auto tailDb = [&](AudioProfile profile) {
        // The tone stops at 0.5 s and the file at 1.0 s, so this range holds only what rings on
        // after the tone, with 0.1 s of distance from either edge. The fixed 48000 matches the
        // recipe's default rate.
        return test::rmsDb(test::decode(AudioProfileRenderer::renderedPath(source, profile)).at(0), 48000, 0.6, 0.9);
    };
    EXPECT_GT(tailDb(AudioProfile::Cinematic), -70);
    EXPECT_LT(tailDb(AudioProfile::Clear), -90);
    EXPECT_LT(tailDb(AudioProfile::Warm), -90);
}

TEST_F(AudioProfileRendererTest, OriginalReturnsTheSourceAndCreatesNothing)
{
    // The folder may remain from earlier tests, and only after removing it can the last check show
    // that nothing created it again. Another process rendering into the same folder at that moment
    // would break the check.
    QDir(cacheFolder()).removeRecursively();
    // This file is never written, so the call succeeds only if the original profile leaves the
    // source unopened.
    const QString source = dir.file(QStringLiteral("missing.wav"));
    QFuture<QString> future = AudioProfileRenderer::processedPath(source, AudioProfile::Original);
    EXPECT_TRUE(future.isFinished());
    EXPECT_EQ(future.result(), source);
    EXPECT_EQ(AudioProfileRenderer::renderedPath(source, AudioProfile::Original), source);
    EXPECT_FALSE(QFileInfo::exists(cacheFolder()));
}

TEST(AudioProfileCacheName, KeyTextAndHash)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // This text is what gets hashed into the cache file name, so a change in number format would
    // orphan existing entries. Whole seconds keep a ".0", fractions use their short form, and very
    // small or large values switch to an exponent of at least two digits.
    const Case cases[] = {
        {0, "/a/b.m4a|0.0"},
        {1765700000, "/a/b.m4a|1765700000.0"},
        {1765700000.25, "/a/b.m4a|1765700000.25"},
        {0.1, "/a/b.m4a|0.1"},
        {-1.5, "/a/b.m4a|-1.5"},
        {1e-5, "/a/b.m4a|1e-05"},
        {1e17, "/a/b.m4a|1e+17"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioProfileRenderer::cacheKeyText("/a/b.m4a", c.seconds), QString::fromUtf8(c.text));

    // The hash starts at 5381 and for each byte multiplies by 33 and adds it: after the "h" of
    // "hello" it is 5381 * 33 + 104 = 177677. The result for "hello" is already wider than 32
    // bits, and the 280-byte input overflows 64 bits many times, which pins the unsigned
    // wrap-around.
    EXPECT_EQ(AudioProfileRenderer::djb2(""), 5381u);
    EXPECT_EQ(AudioProfileRenderer::djb2("hello"), 210714636441u);
    EXPECT_EQ(AudioProfileRenderer::djb2(QByteArray("/tmp/x.m4a|0.0").repeated(20)), 10981240375940880281u);
}

TEST(AudioProfileCacheName, UnreadableTimeCountsAsZero)
{
    test::TempDir dir;
    // The file doesn't exist, so there is no modification time to read and the key falls back to
    // "|0.0".
    const QString source = dir.file(QStringLiteral("gone.wav"));
    const QString expected = cacheFolder() + '/'
        + QString::number(AudioProfileRenderer::djb2((source + "|0.0").toUtf8())) + "-cinematic.m4a";
    EXPECT_EQ(AudioProfileRenderer::cachePath(source, AudioProfile::Cinematic), expected);
    EXPECT_EQ(QFileInfo(cacheFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(AudioProfileRendererTest, ReusesTheCacheUntilTheSourceChanges)
{
    const QString source = tone(QStringLiteral("voice.wav"), {});
    const QString first = await(AudioProfileRenderer::processedPath(source, AudioProfile::Clear));
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(first.endsWith("-clear.m4a"));
    const QDateTime written = QFileInfo(first).lastModified();

    // No event loop runs between this call and the check, so the future must come back already
    // finished. The unchanged modification time then shows that the cached file wasn't written
    // again.
    QFuture<QString> again = AudioProfileRenderer::processedPath(source, AudioProfile::Clear);
    EXPECT_TRUE(again.isFinished()); // found without rendering
    EXPECT_EQ(again.result(), first);
    EXPECT_EQ(QFileInfo(first).lastModified(), written);

    QFile file(source);
    // ReadWrite keeps the content, where WriteOnly would empty the file. Only the modification
    // time moves back an hour, and that alone has to lead to a new cache name.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    const QString second = await(AudioProfileRenderer::processedPath(source, AudioProfile::Clear));
    EXPECT_NE(second, first);
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(first)); // the older file stays
}

TEST_F(AudioProfileRendererTest, ConcurrentRequestsGetOneCompleteFile)
{
    const QString source = tone(QStringLiteral("twice.wav"), {.seconds = 3});
    QFuture<QString> first = AudioProfileRenderer::processedPath(source, AudioProfile::Cinematic);
    // Requested before the first future is waited for, and the 3 s source gives that render time
    // to be still under way.
    QFuture<QString> second = AudioProfileRenderer::processedPath(source, AudioProfile::Cinematic);
    const QString path = await(first);
    EXPECT_EQ(await(second), path);
    // Filtering by the name without its suffix would also turn up a temporary file for the same
    // entry, so exactly one match means nothing was left beside the result.
    EXPECT_EQ(cacheEntries().filter(QFileInfo(path).completeBaseName()), QStringList {QFileInfo(path).fileName()});
    EXPECT_NEAR(test::probe(path).durationSeconds, 3.0, 0.05);
}

TEST_F(AudioProfileRendererTest, DeliversOnTheReceiversThread)
{
    const QString source = tone(QStringLiteral("thread.wav"), {.seconds = 0.3});
    QObject receiver;
    QThread* deliveredOn = nullptr;
    QString delivered;
    // A continuation with a context object runs on that object's thread, here the test's own, and
    // gets there through the event loop that the wait below keeps running. The lambda writes to
    // locals by reference, so the test has to wait for it before they go out of scope.
    QFuture<void> done = AudioProfileRenderer::processedPath(source, AudioProfile::Warm)
                             .then(&receiver, [&](const QString& path) {
                                 deliveredOn = QThread::currentThread();
                                 delivered = path;
                             });
    ASSERT_TRUE(test::waitUntil([&] { return done.isFinished(); }));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(delivered, AudioProfileRenderer::cachePath(source, AudioProfile::Warm));
}

TEST_F(AudioProfileRendererTest, LogsEachRenderWhenDiagnosticsAreOn)
{
    const QString log = dir.file(QStringLiteral("diag.log"));
    // Set before the render so that its line goes to this file, and cleared below so that later
    // tests don't log there. The comparison covers the whole file, so a second line would fail it
    // as well. Rate and channels are those of the mono source, not of the stereo result.
    DebugDiag::setTestOverride(DebugDiag::TestOverride {log, {"ostrel", "--diag"}});
    const QString source = tone(QStringLiteral("diag.wav"), {.seconds = 0.2, .sampleRate = 44100, .channels = 1});
    await(AudioProfileRenderer::processedPath(source, AudioProfile::Cinematic));
    QCoreApplication::processEvents(); // the line reaches the main thread
    DebugDiag::setTestOverride(std::nullopt);
    EXPECT_EQ(QString::fromUtf8(test::readAll(log)),
        QStringLiteral("audioProfile: render cinematic \u2014 src 44100 Hz 1 ch\n"));
}

TEST_F(AudioProfileRendererTest, FailedRendersThrowAndLeaveNoFile)
{
    const QString notAudio = dir.write(QStringLiteral("notes.wav"), "this is not audio");
    // A proper WAV file, but AAC has a fixed set of sample rates and 37000 isn't one of them. The
    // three sources thus fail for different reasons: unreadable content, an unsupported rate and a
    // missing file.
    const QString oddRate = tone(QStringLiteral("odd-rate.wav"), {.seconds = 0.2, .sampleRate = 37000});
    for (const QString& source : {notAudio, oddRate, dir.file(QStringLiteral("absent.wav"))}) {
        const QString cacheFile = AudioProfileRenderer::cachePath(source, AudioProfile::Clear);
        EXPECT_THROW(await(AudioProfileRenderer::processedPath(source, AudioProfile::Clear)), AudioRenderError)
            << source.toStdString();
        // The blocking call has to fail in the same way as the future, and neither may leave a
        // file under the final name.
        EXPECT_THROW(AudioProfileRenderer::renderedPath(source, AudioProfile::Clear), AudioRenderError);
        EXPECT_FALSE(QFileInfo::exists(cacheFile));
    }
    EXPECT_TRUE(cacheEntries().filter(".part").isEmpty()) << cacheEntries().join(' ').toStdString();
}

} // namespace
} // namespace ostrel
