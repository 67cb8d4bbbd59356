#pragma once
// Decodes the first audio stream of a file, frame by frame, for the offline
// renderer. Owns its FFmpeg handles; use from one thread at a time.
// The constructor throws AudioRenderError (openSource, format) when the file
// cannot be opened or holds no decodable audio; next() throws (process) on a
// read or decoding error, so a damaged file never passes for a short one.

#include "editor/FfmpegOwners.h"

#include <QString>

namespace ostrel {

class AudioDecoder {
public:
    explicit AudioDecoder(const QString& path);

    int sampleRate() const { return codec_->sample_rate; }
    int channels() const { return codec_->ch_layout.nb_channels; }
    const AVCodecContext& codec() const { return *codec_; }

    // The next decoded frame (valid until the next call), or nullptr at the end.
    AVFrame* next();

private:
    void readPacket();

    QString path_;
    ffmpeg::InputContext input_;
    ffmpeg::CodecContext codec_;
    ffmpeg::Packet packet_;
    ffmpeg::Frame frame_;
    int streamIndex_ = -1;
    bool draining_ = false;
};

} // namespace ostrel
