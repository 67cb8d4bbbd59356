/*
 * Encodes RGBA rows as H.264 or ProRes 4444 and muxes them into an MP4 or MOV file. The
 * constructor opens encoder and file and writes the header; write() is then called once per
 * picture in display order, and finish() closes the movie. Each picture is held until the next one
 * arrives, because its duration is the distance between the two. From there it goes through
 * submit() to the encoder, and drainPackets() moves what comes out into the file. Times count in
 * timeBase_ until a packet is rescaled for the muxer, and FFmpeg failures surface as exceptions.
 */
#include "export/MovieWriter.h"

#include "export/BandScaler.h"
#include "export/ExportError.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ostrel {

namespace {

constexpr int kBands = 4;

// A clock in which a frame lasts a whole number of ticks: 30 frames a second gives 600 ticks, 20 a
// frame, and 144 gives 3600, 25 a frame. The lower bound of 1 keeps a zero rate from yielding a
// clock of zero ticks.
AVRational clockFor(int fps)
{
    const int ticks = std::lcm(600, std::max(1, fps));
    return {1, ticks};
}

void setColourTags(AVCodecContext& context)
{
    context.color_primaries = AVCOL_PRI_BT709;
    context.color_trc = AVCOL_TRC_BT709;
    context.colorspace = AVCOL_SPC_BT709;
    context.color_range = AVCOL_RANGE_MPEG;
}

} // namespace

MovieWriter::MovieWriter(const MovieWriterSettings& settings) : settings_(settings), packet_(makePacket())
{
    const bool h264 = settings.codec == ExportCodec::H264;
    // 4:2:0 chroma covers two by two pixels, so H.264 needs even sides: a height of 1081 becomes
    // 1080, and the last row of the caller's picture isn't read.
    width_ = h264 ? settings.width & ~1 : settings.width;
    height_ = h264 ? settings.height & ~1 : settings.height;
    if (width_ < 2 || height_ < 2)
        throw ExportFailure(ExportError(ExportError::Code::WriterFailed));
    timeBase_ = clockFor(settings.fps);

    const QByteArray path = settings.path.toUtf8();
    const char* format = settings.fileType == ExportFileType::Mov ? "mov" : "mp4";
    AVFormatContext* raw = nullptr;
    checkFfmpeg(avformat_alloc_output_context2(&raw, nullptr, format, path.constData()), "Couldn't create the movie");
    output_.reset(raw);

    const AVCodec* codec = avcodec_find_encoder_by_name(h264 ? "libx264" : "prores_ks");
    if (!codec)
        throw ExportFailure(QStringLiteral("No encoder for %1").arg(codecDisplayName(settings.codec)));
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_)
        throw std::bad_alloc();
    encoder_->width = width_;
    encoder_->height = height_;
    encoder_->time_base = timeBase_;
    encoder_->framerate = {settings.fps, 1};
    encoder_->pix_fmt = h264 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUVA444P10LE;
    setColourTags(*encoder_);
    // Has to be set before the encoder opens, since it decides whether the parameter sets go into
    // the extradata that the track's header is built from.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (h264) {
        av_dict_set(&options, "preset", settings.preset.toUtf8().constData(), 0);
        if (settings.bitrate)
            encoder_->bit_rate = *settings.bitrate;
    } else {
        av_dict_set(&options, "profile", "4444", 0);
        av_dict_set(&options, "alpha_bits", "16", 0);
        av_dict_set(&options, "vendor", "apl0", 0);
        // Zero lets FFmpeg choose the number of threads.
        encoder_->thread_count = 0;
    }
    const int opened = avcodec_open2(encoder_.get(), codec, &options);
    av_dict_free(&options);
    checkFfmpeg(opened, "Couldn't start the video encoder");

    stream_ = avformat_new_stream(output_.get(), nullptr);
    if (!stream_)
        throw std::bad_alloc();
    // A wish only: writing the header may change the stream's time base, which is why
    // drainPackets() rescales to the stream's value and not to this one.
    stream_->time_base = timeBase_;
    stream_->avg_frame_rate = {settings.fps, 1};
    stream_->r_frame_rate = {settings.fps, 1};
    checkFfmpeg(avcodec_parameters_from_context(stream_->codecpar, encoder_.get()), "Couldn't set up the video track");

    checkFfmpeg(avio_open(&output_->pb, path.constData(), AVIO_FLAG_WRITE), "Couldn't write the export file");
    AVDictionary* muxOptions = nullptr;
    // Puts the index at the front of the file, so playback can begin before the whole file is
    // loaded. The muxer does the move while the trailer is written.
    av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    const int header = avformat_write_header(output_.get(), &muxOptions);
    av_dict_free(&muxOptions);
    checkFfmpeg(header, "Couldn't write the export file");

    scaler_ = BandScaler::create(width_, height_, AV_PIX_FMT_RGBA, encoder_->pix_fmt, kBands);
    if (!scaler_)
        throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
    held_ = makeFrame();
}

MovieWriter::~MovieWriter() = default;

void MovieWriter::convert(const std::uint8_t* rows, int stride, AVFrame& frame)
{
    if (codecHasAlpha(settings_.codec)) {
        // ProRes stores straight alpha; the compositor gives premultiplied colour.
        unpremultiplied_.resize(std::size_t(width_) * 4 * height_);
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* from = rows + std::ptrdiff_t(y) * stride;
            std::uint8_t* to = unpremultiplied_.data() + std::size_t(y) * width_ * 4;
            for (int x = 0; x < width_ * 4; x += 4) {
                const unsigned alpha = from[x + 3];
                // Opaque pixels are the same in both forms, and an alpha of zero would divide by
                // zero, so both are copied.
                if (alpha == 255 || alpha == 0) {
                    std::copy_n(from + x, 4, to + x);
                } else {
                    // Half of alpha is added to round to nearest: colour 64 at alpha 128 gives
                    // (16320 + 64) / 128 = 128. The cap catches a colour larger than its alpha,
                    // which would overflow the byte.
                    for (int c = 0; c < 3; ++c)
                        to[x + c] = std::uint8_t(std::min(255u, (from[x + c] * 255u + alpha / 2) / alpha));
                    to[x + 3] = std::uint8_t(alpha);
                }
            }
        }
        rows = unpremultiplied_.data();
        stride = width_ * 4;
    }
    const std::uint8_t* source[4] = {rows, nullptr, nullptr, nullptr};
    const int sourceStride[4] = {stride, 0, 0, 0};
    BandScaler::Colour colour;
    // Must agree with the colour tags on the encoder and on each frame, or players would decode
    // the colours with the wrong matrix or range.
    colour.targetMatrix = SWS_CS_ITU709;
    colour.targetFullRange = false;
    scaler_->convert(source, sourceStride, frame.data, frame.linesize, colour);
}

void MovieWriter::write(const std::uint8_t* rows, int stride, double pts)
{
    // A new frame each time, because the one before is still held and the encoder may keep
    // references to those already sent. Format and size must be set before the buffer is
    // allocated.
    FramePtr frame = makeFrame();
    frame->format = encoder_->pix_fmt;
    frame->width = width_;
    frame->height = height_;
    checkFfmpeg(av_frame_get_buffer(frame.get(), 0), "Couldn't create the pixel buffer");
    convert(rows, stride, *frame);
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    std::int64_t tick = std::llround(pts / av_q2d(timeBase_));
    // The encoder needs rising times. In a clock of 600, 0.5 s and 0.5001 s both round to tick
    // 300, so the second picture moves to 301.
    if (tick <= lastTick_)
        tick = lastTick_ + 1;
    lastTick_ = tick;
    frame->pts = tick;
    if (hasHeld_) {
        // Noted before the frame is submitted, since its packet may come out within that same
        // call. Ticks 300 and 320 give the first picture a duration of 20.
        durations_.emplace_back(held_->pts, tick - held_->pts);
        submit(held_.get());
    }
    held_ = std::move(frame);
    hasHeld_ = true;
}

void MovieWriter::submit(AVFrame* frame)
{
    checkFfmpeg(avcodec_send_frame(encoder_.get(), frame), "Couldn't encode the video");
    drainPackets();
}

void MovieWriter::drainPackets()
{
    for (;;) {
        const int received = avcodec_receive_packet(encoder_.get(), packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        checkFfmpeg(received, "Couldn't encode the video");
        // Packets leave the encoder in decoding order, which differs from display order when there
        // are B-frames, so the duration is found by time and not by position. This has to precede
        // the rescaling, which converts the duration along with the times.
        const auto known = std::find_if(durations_.begin(), durations_.end(),
                                        [&](const auto& entry) { return entry.first == packet_->pts; });
        if (known != durations_.end()) {
            packet_->duration = known->second;
            durations_.erase(known);
        }
        packet_->stream_index = stream_->index;
        av_packet_rescale_ts(packet_.get(), timeBase_, stream_->time_base);
        const int written = av_interleaved_write_frame(output_.get(), packet_.get());
        av_packet_unref(packet_.get());
        checkFfmpeg(written, "Couldn't write the export file");
        ++packets_;
    }
}

void MovieWriter::finish()
{
    // The flag is set before any work, so a second call does nothing even if the first one threw.
    if (finished_)
        return;
    finished_ = true;
    if (hasHeld_) {
        // No picture follows the last one to measure against, so it lasts one nominal frame, 20
        // ticks at 30 frames a second, and never less than one tick.
        const std::int64_t frameTicks = std::max<std::int64_t>(1, std::llround(1.0 / settings_.fps / av_q2d(timeBase_)));
        durations_.emplace_back(held_->pts, frameTicks);
        submit(held_.get());
        hasHeld_ = false;
    }
    // A null frame makes the encoder release the pictures it has kept back. Their packets must be
    // in the file before the trailer, which writes the index, and the trailer before the file is
    // closed.
    checkFfmpeg(avcodec_send_frame(encoder_.get(), nullptr), "Couldn't encode the video");
    drainPackets();
    checkFfmpeg(av_write_trailer(output_.get()), "Couldn't write the export file");
    checkFfmpeg(avio_closep(&output_->pb), "Couldn't write the export file");
}

} // namespace ostrel
