#pragma once
// Reads a movie's first video track strictly forward and hands out its frames
// as RGBA images with their presentation times in seconds (or, when asked to
// keep the planes, as the decoded pictures, converted to RGBA only when read). With a range it
// seeks once to the key frame before the range's start, and hands out the
// frame showing at the start (which may begin before it) and every later
// frame that begins before the range's end.
//
// Thread: one thread at a time. Failure: open() yields nothing for a file
// that cannot be opened or has no decodable video track; next() yields
// nothing at the end and after damage (a read error, a packet the decoder
// rejects, a frame it fails), which failed() then reports with FFmpeg's
// text. A recording cut short ends at its last complete frame: samples
// whose data lies beyond the end of the file are the end, not damage.

#include "export/BandScaler.h"
#include "export/ExportFfmpeg.h"
#include "platform/media/ReadableEnd.h"
#include "export/VideoImage.h"

#include <QSize>
#include <QString>

#include <optional>


namespace ostrel {

class MovieFrameReader {
public:
    struct Frame {
        VideoImageRef image;
        double pts = 0; // seconds of the movie's own timeline
    };

    enum class OpenStatus { Opened, Unreadable, NoVideoTrack, NoPictures, OutOfMemory };
    static std::unique_ptr<MovieFrameReader> open(const QString& path, OpenStatus* status = nullptr);
    ~MovieFrameReader();

    QSize size() const { return {decoder_->width, decoder_->height}; }
    // Seconds of the movie's timeline its picture lasts: the container's
    // duration, cut at the first sample a crash left off the disk; 0 when the
    // container does not tell.
    double length() const { return length_; }
    // Limits reading to [start, end) seconds and seeks before start.
    void setRange(double start, double end);
    std::optional<Frame> next();
    // Hands out pictures kept as the decoder's planes (see VideoImage); their
    // RGBA rows are then made on the thread that first reads them.
    void setKeepsPlanes(bool keep) { keepsPlanes_ = keep; }
    bool failed() const { return !error_.isEmpty(); }
    const QString& error() const { return error_; }

private:
    MovieFrameReader() = default;
    // The next decoded frame of the track, any time; none at the end or on error.
    bool decodeNext();
    Frame convert(const AVFrame& frame);
    double secondsOf(const AVFrame& frame) const;
    // Whether the frame is still on screen at t (the last frame of the movie).
    bool shownAt(const AVFrame& frame, double t) const;

    media::InputContextPtr input_;
    media::CodecContextPtr decoder_;
    int stream_ = -1;
    AVRational timeBase_{1, 1};
    media::ReadableEnd readableEnd_; // stream time base
    double length_ = 0;
    media::PacketPtr packet_;
    media::FramePtr frame_;
    class RgbaConversion;
    std::shared_ptr<RgbaConversion> conversion_; // shared with the pictures that convert later
    bool keepsPlanes_ = false;
    bool draining_ = false;
    bool ended_ = false;
    double rangeStart_ = -1e300;
    double rangeEnd_ = 1e300;
    media::FramePtr beforeStart_;          // the newest decoded frame that begins before the range
    std::optional<Frame> pending_;  // handed out by the next call
    QString error_;
};

} // namespace ostrel
