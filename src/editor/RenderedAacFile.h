#pragma once
// Encodes planar-float stereo frames with FFmpeg's native AAC encoder at
// 160 kbit/s into an M4A file at the given sample rate. The file is complete
// only after finish() returned; a writer destroyed before that leaves a
// partial file behind, which the caller removes. (Recordings, which must
// survive a crash, are written fragmented by media::AacFileWriter instead.)
// Throws AudioRenderError: format (a rate AAC cannot carry), outputFile (the
// file cannot be created), process (encoding), write (writing or finishing).
// Owns its handles; use from one thread at a time.

#include "platform/media/FfmpegHandles.h"

#include <QString>

namespace ostrel {

class RenderedAacFile {
public:
    static constexpr int64_t kBitRate = 160000;

    RenderedAacFile(const QString& path, int sampleRate);

    // Samples per frame the encoder takes; every frame but the last must hold this many.
    int frameSize() const { return encoder_->frame_size; }
    void write(AVFrame* frame);
    void finish();

private:
    void open(const QString& path);
    void send(AVFrame* frame);

    QString path_;
    media::CodecContextPtr encoder_;
    media::OutputContextPtr output_;
    media::PacketPtr packet_;
    AVStream* stream_ = nullptr;
    int64_t samplesWritten_ = 0;
};

} // namespace ostrel
