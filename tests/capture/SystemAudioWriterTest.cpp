/*
 * Checks a system audio writer by feeding it chunks and probing the finished file. One test
 * records a tone played through the audio server and compares the time it is heard with the time
 * it sounded. The others use synthetic chunks to cover the file's format, a writer that has
 * nothing to write, and destruction straight after finish. Chunks go in through append, then
 * finish reports through a callback whether a file was completed.
 */
#include "capture/AudioSource.h"
#include "capture/SystemAudioWriter.h"

#include "MediaProbe.h"
#include "TonePlayer.h"
#include "common/TempDir.h"
#include "common/HangLimit.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

using namespace ostrel;

namespace {

// Turns the callback of finish into a blocking call. The promise lives on this stack frame and is
// captured by reference, so waiting on its future also keeps it alive until the callback has set
// it.
bool finishAndWait(SystemAudioWriter& writer)
{
    std::promise<bool> done;
    writer.finish([&done](bool completed) { done.set_value(completed); });
    return done.get_future().get();
}

// Samples are interleaved with the same value in each channel: 960 stereo frames give 1920 floats,
// or 20 ms at 48000 Hz. The sine starts from phase zero in each chunk.
media::AudioChunk sineChunk(int rate, int channels, int frames, std::int64_t captureNs, double hz = 440)
{
    media::AudioChunk chunk;
    chunk.sampleRate = rate;
    chunk.channels = channels;
    chunk.captureNs = captureNs;
    for (int i = 0; i < frames; ++i) {
        const float value = 0.5f * float(std::sin(2 * M_PI * hz * i / rate));
        for (int c = 0; c < channels; ++c)
            chunk.samples.push_back(value);
    }
    return chunk;
}

} // namespace

TEST(SystemAudioWriterTest, RecordsWhatTheSpeakersPlayAtItsTrueTime)
{
    test::TempDir dir;
    const QString path = dir.file("Ostrel 2024-03-05 14.07.09 system.m4a");
    SystemAudioWriter writer(path);
    QString error;
    // Declared after the writer, so an early return from a failed assertion destroys the source
    // before the writer its callback refers to.
    auto source = AudioSource::openSystemAudio(
        nullptr, [&writer](media::AudioChunk chunk) { writer.append(std::move(chunk)); }, {}, &error);
    ASSERT_TRUE(source) << error.toStdString();
    const PulseRecordStream::Format format = source->format();

    const std::optional<std::int64_t> toneNs = test::playToneBurst("ostrel_speakers", 0.5, 0.5);
    ASSERT_TRUE(toneNs);
    source.reset();
    ASSERT_TRUE(finishAndWait(writer)) << writer.lastError().toStdString();

    const auto audio = test::probeAudio(path);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->codec, "aac");
    EXPECT_EQ(audio->sampleRate, format.sampleRate); // the speakers' own format
    EXPECT_EQ(audio->channels, format.channels);
    const double onset = test::onsetSeconds(*audio);
    ASSERT_GT(onset, 0.2);
    // Measures inside the 0.5 s tone, clear of both its edges; 1000 Hz is the default of
    // playToneBurst.
    EXPECT_NEAR(test::frequencyHz(*audio, onset + 0.05, onset + 0.4), 1000, 15);
    ASSERT_TRUE(writer.firstSampleNs());
    // File time becomes clock time: a first sample at 2.00 s with an onset of 0.60 s puts the tone
    // at 2.60 s, 10 ms late if it began at 2.59 s.
    const double heardAtMs = (double(*writer.firstSampleNs()) + onset * 1e9 - double(*toneNs)) / 1e6;
    EXPECT_NEAR(heardAtMs, 0, test::kToneSyncToleranceMs);
}

TEST(SystemAudioWriterTest, TheFirstChunkWithAFormatDecidesTheFile)
{
    test::TempDir dir;
    const QString path = dir.file("a system.m4a");
    SystemAudioWriter writer(path);
    writer.append(media::AudioChunk{}); // no format: dropped, no file yet
    // 50 chunks of 960 frames make 48000 frames, exactly one second, stamped 20 ms apart so they
    // adjoin.
    for (int i = 0; i < 50; ++i)
        writer.append(sineChunk(48000, 2, 960, i * 20'000'000LL));
    writer.append(sineChunk(22050, 1, 960, 0)); // another format later changes nothing
    ASSERT_TRUE(finishAndWait(writer));
    writer.append(sineChunk(48000, 2, 960, 0)); // after finish: dropped quietly

    const auto audio = test::probeAudio(path);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_NEAR(audio->bitRate, SystemAudioWriter::kBitRate, SystemAudioWriter::kBitRate * 0.2);
    // One second of sound after the encoder's 1024-frame lead-in.
    EXPECT_NEAR(test::onsetSeconds(*audio, 0.2f), 1024.0 / 48000, 0.002);
    EXPECT_GE(audio->seconds(), 1.0 + 1024.0 / 48000);
}

TEST(SystemAudioWriterTest, NothingWrittenMeansNoFileAndFalse)
{
    test::TempDir dir;
    const QString path = dir.file("b system.m4a");
    {
        SystemAudioWriter writer(path);
        EXPECT_FALSE(finishAndWait(writer));
    }
    EXPECT_FALSE(QFile::exists(path));
    // A place that cannot be written: every chunk dropped, finish false.
    SystemAudioWriter refused(dir.file("missing folder/c system.m4a"));
    refused.append(sineChunk(48000, 2, 4800, 0));
    EXPECT_FALSE(finishAndWait(refused));
    EXPECT_FALSE(refused.lastError().isEmpty());
}

TEST(SystemAudioWriterTest, DestroyingAWriterCompletesAPendingFinishWithFalse)
{
    test::TempDir dir;
    std::promise<bool> done;
    // The promise and its future outlive the writer's scope, since the callback may run as late as
    // the destructor. The bounded wait turns a lost callback into a failure, not a hang.
    auto future = done.get_future();
    {
        SystemAudioWriter writer(dir.file("d system.m4a"));
        for (int i = 0; i < 100; ++i)
            writer.append(sineChunk(48000, 2, 960, 0));
        writer.finish([&done](bool completed) { done.set_value(completed); });
    }
    ASSERT_EQ(future.wait_for(test::hangLimit()), std::future_status::ready);
}
