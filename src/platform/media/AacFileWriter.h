#pragma once
// Writes AAC audio into an .m4a file as it arrives. The file is fragmented
// (a fragment about every second, flushed to disk at once), so whatever was
// written before a crash, a kill or a full disk still plays.
//
// Not thread-safe: one thread at a time (the owner's writer thread).
// Failure: create() returns nullptr with a message; after a failed write every
// later call returns false and lastError() keeps the first message; the file
// is cut back to its last whole fragment, so what was written stays readable.

#include "platform/media/AudioEncoder.h"
#include "platform/media/FragmentedFileEnd.h"

#include <QString>

#include <memory>

namespace ostrel::media {

class AacFileWriter {
public:
    using Settings = AudioEncoder::Settings;

    static std::unique_ptr<AacFileWriter> create(const QString& path, Settings settings, QString* error);
    ~AacFileWriter();
    AacFileWriter(const AacFileWriter&) = delete;
    AacFileWriter& operator=(const AacFileWriter&) = delete;

    bool write(const float* interleaved, std::size_t frames, int sampleRate, int channels);
    bool writeFrame(const AVFrame* frame);
    bool writeSilence(std::int64_t frames);
    // Drains the encoder and closes the file. True when every sample reached
    // the file; false after any failure (what was written stays readable).
    bool finish();

    Settings settings() const { return encoder_->settings(); }
    // Frames of encoder priming that every decoder plays before the first
    // sample written (a fragmented file carries no edit list to hide them):
    // the file's time zero lies this long before the first sample.
    std::int64_t leadInFrames() const { return encoder_->leadInFrames(); }
    // Output-rate frames taken in so far.
    std::int64_t framesQueued() const { return encoder_->framesQueued(); }
    QString lastError() const;

private:
    AacFileWriter() = default;
    bool mux(AVPacket* packet);

    FragmentedFileEnd end_;  // outlives output_, which writes through it
    OutputContextPtr output_;
    AVStream* stream_ = nullptr;
    std::unique_ptr<AudioEncoder> encoder_;
    QString muxError_;
    bool finished_ = false;
};

// The muxer options shared by our fragmented companion files: an empty
// header up front, fragments of fragmentUs, every packet flushed to disk.
void setFragmentedOptions(AVDictionary** options, int fragmentUs);

} // namespace ostrel::media
