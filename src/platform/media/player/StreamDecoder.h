#pragma once

#include "platform/media/player/AvHandles.h"

#include <optional>
#include <string>

namespace ostrel::player {

// One file opened for one stream (the best video or audio stream): demuxer
// and decoder together, with times in seconds of the file's timeline.
// Not thread-safe: it belongs to the worker thread that decodes with it.
class StreamDecoder {
public:
    // Opens `path` and the best stream of `type`; empty when the file cannot
    // be opened or has no such stream with a usable decoder.
    static std::optional<StreamDecoder> open(const std::string& path, AVMediaType type,
                                             int threadCount);

    StreamDecoder(StreamDecoder&&) = default;
    StreamDecoder& operator=(StreamDecoder&&) = default;

    // Repositions the demuxer at the last keyframe at or before `seconds`
    // and drops what the decoder held.
    void seekBefore(double seconds);

    // Decodes the next frame into `frame`. Returns false at the end of the
    // stream or on a read error that ends it.
    bool next(AVFrame* frame);

    // Timestamp of the keyframe a seek to `seconds` would start from, from the
    // container's index; empty when the index cannot tell.
    std::optional<double> keyframeBefore(double seconds) const;

    double seconds(int64_t timestamp) const;
    double frameTime(const AVFrame* frame) const;
    double frameDuration(const AVFrame* frame) const;
    AVStream* stream() const { return stream_; }
    AVCodecContext* codec() const { return codec_.get(); }

private:
    StreamDecoder() = default;

    FormatContextPtr format_;
    CodecContextPtr codec_;
    PacketPtr packet_;
    AVStream* stream_ = nullptr;
    bool inputEnded_ = false;
};

}  // namespace ostrel::player
