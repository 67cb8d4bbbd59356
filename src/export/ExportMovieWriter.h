#pragma once
// Encodes composed RGBA frames into a movie file: H.264 (libx264, yuv420p)
// or ProRes 4444 with alpha (prores_ks, yuva444p10le), tagged BT.709
// (primaries, transfer and matrix, limited range; H.264's chroma sited at
// the centre of each 2 × 2 block, where the conversion puts it), with the
// index at the front of the file. Frames arrive with their presentation times in seconds;
// times are kept on a clock of 600 ticks a second (or a multiple that also
// divides by the frame rate), each packet carries its duration so the
// container reports the right frame rate, and a time that does not advance
// is moved one tick past the previous one.
//
// H.264 also takes the planes ready-made (YuvPicture), held without a copy.
//
// Thread: one thread at a time; the colour conversion splits each frame into
// bands converted in parallel. Failure: every FFmpeg failure throws
// ExportFailure with FFmpeg's text (writerFailed when FFmpeg gives none).
// The file is left as far as it was written; the caller removes it.

#include "export/ExportFormat.h"
#include "export/BandScaler.h"
#include "export/ExportFfmpeg.h"
#include "export/YuvPicture.h"

#include <memory>

#include <QString>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace ostrel {

struct ExportMovieSettings {
    QString path;
    ExportFileType fileType = ExportFileType::Mp4;
    ExportCodec codec = ExportCodec::H264;
    int width = 0; // H.264 drops an odd last column or row
    int height = 0;
    int fps = 30;
    std::optional<std::int64_t> bitrate; // H.264 only
    QString preset = QStringLiteral("veryfast");
};

class EncodedStreamFile;

class ExportMovieWriter {
public:
    explicit ExportMovieWriter(const ExportMovieSettings& settings);
    ~ExportMovieWriter();
    ExportMovieWriter(const ExportMovieWriter&) = delete;
    ExportMovieWriter& operator=(const ExportMovieWriter&) = delete;

    // rows points at the top row; stride may be negative (rows stored bottom-up).
    // Colour is premultiplied RGBA.
    void write(const std::uint8_t* rows, int stride, double pts);
    // Whether write(YuvPicture) fits: H.264, which takes 4:2:0 planes of width() × height().
    bool takesYuv420() const;
    // A picture already converted (BT.709, limited range); throws
    // ExportFailure(pixelBufferFailed) when it does not fit.
    void write(const YuvPictureRef& picture, double pts);
    // Flushes the encoder and closes the file.
    void finish();
    long long framesWritten() const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void convert(const std::uint8_t* rows, int stride, AVFrame& frame);
    void submit(AVFrame* frame);
    void queue(media::FramePtr frame, double pts);

    ExportMovieSettings settings_;
    int width_ = 0;
    int height_ = 0;
    AVRational timeBase_{1, 600};
    std::unique_ptr<EncodedStreamFile> file_;
    std::unique_ptr<BandScaler> scaler_;
    // Pictures for converted frames, reused once the encoder lets them go:
    // fresh memory for every frame costs more in page faults than converting.
    AVBufferPool* pictures_ = nullptr;
    int pictureStrides_[4] = {};
    std::size_t pictureBytes_ = 0;
    std::vector<std::uint8_t> unpremultiplied_;
    media::FramePtr held_; // the newest frame, encoded once the next one tells its duration
    bool hasHeld_ = false;
    std::int64_t lastTick_ = -1;
    std::deque<std::pair<std::int64_t, std::int64_t>> durations_; // (pts, duration) of submitted frames
    bool finished_ = false;
};

} // namespace ostrel
