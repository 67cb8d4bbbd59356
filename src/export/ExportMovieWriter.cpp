/*
 * Encodes finished pictures to H.264 or ProRes 4444 in a movie file. RGBA rows are converted into
 * pooled frames, while ready YUV planes are shared with the encoder as they are; both end in
 * queue(). That holds back one frame, because a picture's duration is known only when the next one
 * arrives, and submit() then stamps the duration on the matching packet. finish() must be called
 * after the last picture: the destructor drops the held frame without encoding it.
 */
#include "export/ExportMovieWriter.h"

#include "export/BandScaler.h"
#include "export/EncodedStreamFile.h"
#include "export/ExportError.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ostrel {

namespace {

constexpr int kBands = 4;

AVRational clockFor(int fps)
{
    // A multiple of 600 and of the frame rate, so a frame lasts a whole number of ticks: 20 at 30
    // fps, and 25 at 144 fps, where the clock is 3600. The floor of 1 keeps the clock from
    // becoming zero.
    const int ticks = std::lcm(600, std::max(1, fps));
    return {1, ticks};
}

// Both conversions (swscale's and the GPU's) centre chroma in each 2 × 2
// block; untagged 4:2:0 H.264 would be read as sited at the left.
constexpr AVChromaLocation kChromaSiting = AVCHROMA_LOC_CENTER;

// Reads pix_fmt to decide on the chroma siting, so the pixel format must be set first. The tags
// must agree with the matrix and range convert() asks for, or players show shifted colours.
void setColourTags(AVCodecContext& context)
{
    context.color_primaries = AVCOL_PRI_BT709;
    context.color_trc = AVCOL_TRC_BT709;
    context.colorspace = AVCOL_SPC_BT709;
    context.color_range = AVCOL_RANGE_MPEG;
    if (context.pix_fmt == AV_PIX_FMT_YUV420P)
        context.chroma_sample_location = kChromaSiting;
}

void setColourTags(AVFrame& frame)
{
    frame.color_primaries = AVCOL_PRI_BT709;
    frame.color_trc = AVCOL_TRC_BT709;
    frame.colorspace = AVCOL_SPC_BT709;
    frame.color_range = AVCOL_RANGE_MPEG;
    if (frame.format == AV_PIX_FMT_YUV420P)
        frame.chroma_location = kChromaSiting;
}

} // namespace

ExportMovieWriter::ExportMovieWriter(const ExportMovieSettings& settings) : settings_(settings)
{
    const bool h264 = settings.codec == ExportCodec::H264;
    // 4:2:0 chroma covers 2 × 2 blocks, so H.264 sizes are rounded down to even: 1921 becomes
    // 1920.
    width_ = h264 ? settings.width & ~1 : settings.width;
    height_ = h264 ? settings.height & ~1 : settings.height;
    if (width_ < 2 || height_ < 2)
        throw ExportFailure(ExportError(ExportError::Code::WriterFailed));
    timeBase_ = clockFor(settings.fps);

    EncodedStreamFile::Setup setup;
    setup.path = settings.path;
    setup.format = settings.fileType == ExportFileType::Mov ? "mov" : "mp4";
    setup.codec = avcodec_find_encoder_by_name(h264 ? "libx264" : "prores_ks");
    // Captures locals of this constructor by reference, so it must not be called after the
    // constructor returns.
    setup.configure = [&](AVCodecContext& encoder) {
        encoder.width = width_;
        encoder.height = height_;
        encoder.time_base = timeBase_;
        encoder.framerate = {settings.fps, 1};
        encoder.pix_fmt = h264 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUVA444P10LE;
        setColourTags(encoder);
        if (h264 && settings.bitrate)
            encoder.bit_rate = *settings.bitrate;
        // No reordered frames: the pictures come at uneven times (a recording's
        // own), and a reordering encoder dates its packets' decoding by
        // earlier pictures' times, so the file's track would end before its
        // last picture does.
        if (h264)
            encoder.max_b_frames = 0;
    };
    if (h264) {
        av_dict_set(&setup.codecOptions, "preset", settings.preset.toUtf8().constData(), 0);
    } else {
        av_dict_set(&setup.codecOptions, "profile", "4444", 0);
        av_dict_set(&setup.codecOptions, "alpha_bits", "16", 0);
        av_dict_set(&setup.codecOptions, "vendor", "apl0", 0);
    }
    // Moves the movie's index to the front once the file is complete, so playback can begin before
    // all of it is loaded.
    av_dict_set(&setup.muxOptions, "movflags", "+faststart", 0);
    file_ = std::make_unique<EncodedStreamFile>(std::move(setup));

    scaler_ = BandScaler::create(width_, height_, AV_PIX_FMT_RGBA, file_->encoder().pix_fmt, kBands);
    if (!scaler_)
        throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
    held_ = allocateFrame();
    const AVPixelFormat format = file_->encoder().pix_fmt;
    constexpr int kRowAlignment = 64;
    // The width is aligned before the strides are derived from it: for 4:2:0, a width of 1300
    // gives rows of 1344 bytes for luma and 672 for chroma.
    if (av_image_fill_linesizes(pictureStrides_, format, FFALIGN(width_, kRowAlignment)) < 0)
        throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
    std::ptrdiff_t strides[4] = {pictureStrides_[0], pictureStrides_[1], pictureStrides_[2], pictureStrides_[3]};
    std::size_t planeBytes[4] = {};
    if (av_image_fill_plane_sizes(planeBytes, format, height_, strides) < 0)
        throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
    for (std::size_t bytes : planeBytes)
        pictureBytes_ += FFALIGN(bytes, std::size_t(kRowAlignment));
    // The extra 64 bytes leave room to move the first plane up to an aligned address in write().
    // The pool is made last, since a constructor that throws runs no destructor to release it.
    pictures_ = av_buffer_pool_init(pictureBytes_ + kRowAlignment, nullptr);
    if (!pictures_)
        throw std::bad_alloc();
}

ExportMovieWriter::~ExportMovieWriter()
{
    // Frames still held by the encoder keep the pool alive until they are freed.
    held_.reset();
    file_.reset();
    av_buffer_pool_uninit(&pictures_);
}

long long ExportMovieWriter::framesWritten() const
{
    // Comes from the file, so it does not count the held picture, which has yet to be passed to
    // the encoder.
    return file_->packets();
}

void ExportMovieWriter::convert(const std::uint8_t* rows, int stride, AVFrame& frame)
{
    if (codecHasAlpha(settings_.codec)) {
        // ProRes stores straight alpha; the compositor gives premultiplied colour.
        unpremultiplied_.resize(std::size_t(width_) * 4 * height_);
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* from = rows + std::ptrdiff_t(y) * stride;
            std::uint8_t* to = unpremultiplied_.data() + std::size_t(y) * width_ * 4;
            for (int x = 0; x < width_ * 4; x += 4) {
                const unsigned alpha = from[x + 3];
                // Opaque pixels need no change, and alpha 0 would divide by zero.
                if (alpha == 255 || alpha == 0) {
                    std::copy_n(from + x, 4, to + x);
                } else {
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
    colour.targetMatrix = SWS_CS_ITU709;
    colour.targetFullRange = false;
    scaler_->convert(source, sourceStride, frame.data, frame.linesize, colour);
}

void ExportMovieWriter::write(const std::uint8_t* rows, int stride, double pts)
{
    media::FramePtr frame = allocateFrame();
    frame->format = file_->encoder().pix_fmt;
    frame->width = width_;
    frame->height = height_;
    // The buffer returns to the pool when its last reference goes, so it may still be in the
    // encoder long after this call.
    frame->buf[0] = av_buffer_pool_get(pictures_);
    if (!frame->buf[0])
        throw std::bad_alloc();
    // Planes follow one another from the first 64-byte boundary. Their sizes are rounded as in the
    // constructor, and the two must stay in step or the last plane would run past the buffer.
    std::uint8_t* at = reinterpret_cast<std::uint8_t*>(FFALIGN(reinterpret_cast<std::uintptr_t>(frame->buf[0]->data), 64));
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    for (int plane = 0; plane < 4 && pictureStrides_[plane] > 0; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int rows = chroma ? AV_CEIL_RSHIFT(height_, descriptor->log2_chroma_h) : height_;
        frame->data[plane] = at;
        frame->linesize[plane] = pictureStrides_[plane];
        at += FFALIGN(std::size_t(pictureStrides_[plane]) * rows, std::size_t(64));
    }
    convert(rows, stride, *frame);
    queue(std::move(frame), pts);
}

bool ExportMovieWriter::takesYuv420() const
{
    return file_->encoder().pix_fmt == AV_PIX_FMT_YUV420P;
}

void ExportMovieWriter::write(const YuvPictureRef& picture, double pts)
{
    // Nothing is scaled or converted on this path, so the picture must already have the encoder's
    // exact format and size.
    if (!picture || !takesYuv420() || picture->width() != width_ || picture->height() != height_)
        throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
    media::FramePtr frame = allocateFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width_;
    frame->height = height_;
    // The frame shares the picture's buffer: the encoder holds it, no copy.
    frame->buf[0] = av_buffer_ref(picture->buffer());
    if (!frame->buf[0])
        throw ExportFailure(ExportError(ExportError::Code::PixelBufferFailed));
    for (int plane = 0; plane < 3; ++plane) {
        frame->data[plane] = picture->plane(plane);
        frame->linesize[plane] = picture->stride(plane);
    }
    queue(std::move(frame), pts);
}

void ExportMovieWriter::queue(media::FramePtr frame, double pts)
{
    setColourTags(*frame);
    std::int64_t tick = std::llround(pts / av_q2d(timeBase_));
    // Timestamps must rise strictly. At 600 ticks per second, a second picture at 0.5 s would also
    // land on 300 and is moved to 301; one that goes back in time is moved forward the same way.
    if (tick <= lastTick_)
        tick = lastTick_ + 1;
    lastTick_ = tick;
    frame->pts = tick;
    if (hasHeld_) {
        // Recorded before submit(), as the packet may come out during that very call.
        durations_.emplace_back(held_->pts, tick - held_->pts);
        submit(held_.get());
    }
    held_ = std::move(frame);
    hasHeld_ = true;
}

void ExportMovieWriter::submit(AVFrame* frame)
{
    file_->encode(frame, [this](AVPacket& packet) {
        // The encoder may return packets later than their frames went in, so the duration is
        // looked up by timestamp. This needs packet.pts to be still in timeBase_ ticks here.
        const auto known = std::find_if(durations_.begin(), durations_.end(),
                                        [&](const auto& entry) { return entry.first == packet.pts; });
        if (known != durations_.end()) {
            packet.duration = known->second;
            durations_.erase(known);
        }
    });
}

void ExportMovieWriter::finish()
{
    if (finished_)
        return;
    // Set before the work, so a second call does nothing even if this one throws.
    finished_ = true;
    if (hasHeld_) {
        // The last picture has no successor to measure against, so it lasts one nominal frame: 20
        // ticks at 30 fps.
        const std::int64_t frameTicks = std::max<std::int64_t>(1, std::llround(1.0 / settings_.fps / av_q2d(timeBase_)));
        durations_.emplace_back(held_->pts, frameTicks);
        submit(held_.get());
        hasHeld_ = false;
    }
    // Comes after the held frame is submitted, since that frame would otherwise miss the end of
    // the stream.
    file_->finish();
}

} // namespace ostrel
