#pragma once
// A media file with one encoded stream: the container, the encoder and the
// stream, written packet by packet in the encoder's time base. Used for the
// exported movie's picture, the mixed sound and the GIF.
//
// Thread: one thread. Failure: every FFmpeg failure throws ExportFailure
// with `what` and FFmpeg's own text. The file is left as far as it was
// written; its owner removes it.

#include "export/ExportFfmpeg.h"

#include <QString>

#include <functional>

namespace ostrel {

class EncodedStreamFile {
public:
    struct Setup {
        QString path;
        const char* format = nullptr;             // muxer name ("mp4", "mov", "ipod", "gif")
        const AVCodec* codec = nullptr;
        std::function<void(AVCodecContext&)> configure; // size, formats, time base, rates
        AVDictionary* codecOptions = nullptr;     // consumed
        AVDictionary* muxOptions = nullptr;       // consumed
        const char* what = "Couldn't write the export file";
    };

    explicit EncodedStreamFile(Setup setup);
    ~EncodedStreamFile();
    EncodedStreamFile(const EncodedStreamFile&) = delete;
    EncodedStreamFile& operator=(const EncodedStreamFile&) = delete;

    AVCodecContext& encoder() { return *encoder_; }
    AVStream& stream() { return *stream_; }

    // Sends a frame (none flushes the encoder) and writes out every packet
    // ready; `adjust` sees each packet in the encoder's time base first.
    void encode(AVFrame* frame, const std::function<void(AVPacket&)>& adjust = {});
    // Flushes the encoder, writes the trailer and closes the file.
    void finish();
    long long packets() const { return packets_; }

private:
    media::OutputContextPtr output_;
    media::CodecContextPtr encoder_;
    AVStream* stream_ = nullptr;
    media::PacketPtr packet_;
    const char* what_;
    long long packets_ = 0;
};

} // namespace ostrel
