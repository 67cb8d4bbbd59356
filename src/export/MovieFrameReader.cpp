/*
 * Demuxes and decodes one video track front to back and turns its pictures into RGBA, at once or
 * on demand. open() sets up the demuxer, decoder and readable end; setRange() has to come before
 * the first next(), since it may seek and flush the decoder. next() pulls pictures from
 * decodeNext(), drops those outside the range and passes the rest through convert(). The newest
 * picture from before the range waits in beforeStart_, because whether it is needed shows only
 * once the following picture's time is known. ended_ and error_ stay set once raised, so reading
 * doesn't resume after the end or damage.
 */
#include "export/MovieFrameReader.h"

#include "platform/media/ContainerDuration.h"
#include "platform/media/EmptyStream.h"
#include "platform/media/FfmpegError.h"
#include "platform/media/ReadableEnd.h"

#include <algorithm>
#include <mutex>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace ostrel {

namespace {
// Bands converted in parallel per picture.
constexpr int kBands = 4;

} // namespace

std::unique_ptr<MovieFrameReader> MovieFrameReader::open(const QString& path, OpenStatus* status)
{
    auto setStatus = [&](OpenStatus value) {
        if (status)
            *status = value;
    };
    std::unique_ptr<MovieFrameReader> reader(new MovieFrameReader);
    int error = 0;
    // Reads error when it is called, so it reflects whichever step failed last. A decoder that
    // opens but reports no width or height also ends here, as Unreadable.
    const auto unreadable = [&] {
        setStatus(error == AVERROR(ENOMEM) ? OpenStatus::OutOfMemory : OpenStatus::Unreadable);
        return std::unique_ptr<MovieFrameReader>();
    };
    reader->input_ = openInput(path, &error);
    if (!reader->input_)
        return unreadable();
    reader->stream_ = av_find_best_stream(reader->input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (reader->stream_ < 0) {
        setStatus(OpenStatus::NoVideoTrack);
        return {};
    }
    AVStream* stream = reader->input_->streams[reader->stream_];
    // Tested before the decoder is opened, so that an empty track is reported as NoPictures and
    // not as an unreadable file.
    if (media::holdsNoSamples(reader->input_.get(), stream)) {
        setStatus(OpenStatus::NoPictures);
        return {};
    }
    reader->decoder_ = openDecoder(stream, 0, &error);
    if (!reader->decoder_ || reader->decoder_->width <= 0 || reader->decoder_->height <= 0)
        return unreadable();
    reader->timeBase_ = stream->time_base;
    reader->readableEnd_ = media::readableEnd(reader->input_.get(), reader->input_->streams[reader->stream_]);
    reader->length_ = media::containerDuration(*reader->input_);
    // A recording cut short is as long as what it holds; a damaged file keeps
    // its stated length and fails where its data runs out.
    if (reader->readableEnd_.timestamp != INT64_MAX && !reader->readableEnd_.damaged)
        reader->length_ = std::min(reader->length_, double(reader->readableEnd_.timestamp) * av_q2d(reader->timeBase_));
    reader->packet_ = allocatePacket();
    reader->frame_ = allocateFrame();
    reader->beforeStart_ = allocateFrame();
    // The demuxer may then skip the packets of sound and other tracks, which decodeNext() would
    // otherwise read and throw away.
    for (unsigned i = 0; i < reader->input_->nb_streams; ++i) {
        if (int(i) != reader->stream_)
            reader->input_->streams[i]->discard = AVDISCARD_ALL;
    }
    setStatus(OpenStatus::Opened);
    return reader;
}

// Decoded planes to RGBA rows, for the reader and for the pictures it keeps
// as planes (which may convert on another thread, after the reader is gone).
class MovieFrameReader::RgbaConversion {
public:
    // Buffers still held by pictures stay valid: FFmpeg frees the pool itself once the last of
    // them is returned.
    ~RgbaConversion() { av_buffer_pool_uninit(&pool_); }

    // Bytes per row, rounded up to a multiple of 64: a width of 1366 needs 5464 bytes and gets
    // 5504. convert() hands the same figure to the image, so both must use this function.
    static int strideFor(int width) { return FFALIGN(width * 4, 64); }

    // Whether the planes are what the export's encoder takes unchanged.
    static bool fitsEncoder(const AVFrame& frame)
    {
        return frame.format == AV_PIX_FMT_YUV420P && frame.color_range != AVCOL_RANGE_JPEG
            && matrixOf(frame) == AVCOL_SPC_BT709;
    }

    AVBufferRef* toRgba(const AVFrame& frame)
    {
        // Pictures sharing this converter may ask for their rows on different threads, while the
        // scaler and the pool can serve one conversion at a time.
        std::lock_guard lock(mutex_);
        const int width = frame.width;
        const int height = frame.height;
        const int stride = strideFor(width);
        // The pool deals in one buffer size, so a change of picture size needs a new one. Rows
        // handed out from the old pool outlive it.
        if (!pool_ || poolBytes_ != std::size_t(stride) * height) {
            av_buffer_pool_uninit(&pool_);
            poolBytes_ = std::size_t(stride) * height;
            pool_ = av_buffer_pool_init(poolBytes_, nullptr);
        }
        AVBufferRef* buffer = pool_ ? av_buffer_pool_get(pool_) : nullptr;
        if (!buffer)
            throw std::bad_alloc();
        // The scaler is kept from picture to picture and rebuilt when the format or size changes
        // in mid-stream.
        if (!scaler_ || scaledFormat_ != frame.format || scaledSize_ != QSize(width, height)) {
            scaler_ = BandScaler::create(width, height, AVPixelFormat(frame.format), AV_PIX_FMT_RGBA, kBands);
            scaledFormat_ = frame.format;
            scaledSize_ = QSize(width, height);
        }
        if (scaler_) {
            BandScaler::Colour colour;
            colour.sourceMatrix = matrixOf(frame);
            colour.sourceFullRange = frame.color_range == AVCOL_RANGE_JPEG;
            std::uint8_t* const planes[4] = {buffer->data, nullptr, nullptr, nullptr};
            const int strides[4] = {stride, 0, 0, 0};
            scaler_->convert(frame.data, frame.linesize, planes, strides, colour);
        }
        return buffer;
    }

private:
    // The YUV matrix the picture is read with: its own, or by its size when untagged.
    static int matrixOf(const AVFrame& frame)
    {
        if (frame.colorspace == AVCOL_SPC_UNSPECIFIED || frame.colorspace == AVCOL_SPC_RGB)
            return frame.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
        return frame.colorspace;
    }

    std::mutex mutex_;
    std::unique_ptr<BandScaler> scaler_; // guarded by mutex_, as the rest
    int scaledFormat_ = -1;
    QSize scaledSize_;
    AVBufferPool* pool_ = nullptr;
    std::size_t poolBytes_ = 0;
};

MovieFrameReader::~MovieFrameReader() = default;

void MovieFrameReader::setRange(double start, double end)
{
    rangeStart_ = start;
    rangeEnd_ = end;
    // Half a millisecond early, so that rounding can't put the target past a frame that begins at
    // the start: 2.0 s in a 1/600 time base gives 1199.7, cut to 1199. The backward seek then
    // lands on a key frame at or before it, and next() drops the pictures in between. If the seek
    // fails, reading goes on from where it stands and the same dropping reaches the range.
    const int64_t target = int64_t((start - 0.0005) / av_q2d(timeBase_));
    if (start > 0 && av_seek_frame(input_.get(), stream_, target, AVSEEK_FLAG_BACKWARD) >= 0)
        avcodec_flush_buffers(decoder_.get());
}

double MovieFrameReader::secondsOf(const AVFrame& frame) const
{
    int64_t pts = frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame.pts;
    if (pts == AV_NOPTS_VALUE)
        return 0;
    return double(pts) * av_q2d(timeBase_);
}

bool MovieFrameReader::shownAt(const AVFrame& frame, double t) const
{
    double duration = frame.pkt_duration > 0 ? frame.pkt_duration * av_q2d(timeBase_) : 0;
    // Without a duration on the frame the average rate stands in, 1/30 s at 30 frames a second,
    // and a tenth of a second when there is no rate either.
    if (duration <= 0) {
        const AVRational rate = input_->streams[stream_]->avg_frame_rate;
        duration = rate.num > 0 ? av_q2d(av_inv_q(rate)) : 0.1;
    }
    return secondsOf(frame) + duration > t;
}

bool MovieFrameReader::decodeNext()
{
    // The decoder is asked for a picture before it is given another packet, as one packet may
    // yield none or several. EAGAIN is the sign that it wants input, and the rest of the loop
    // supplies one packet.
    while (!ended_) {
        const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (received >= 0)
            return true;
        if (received == AVERROR_EOF) {
            ended_ = true;
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            error_ = ffmpegErrorText(received);
            ended_ = true;
            break;
        }
        if (draining_) {
            ended_ = true;
            break;
        }
        const int read = av_read_frame(input_.get(), packet_.get());
        // The read result is tested first, because the packet holds nothing to inspect after a
        // failed read. Data past the readable end finishes the track just as the end of the file
        // does.
        if (read < 0 || (packet_->stream_index == stream_ && media::pastReadableEnd(*packet_, readableEnd_.timestamp))) {
            if (read >= 0)
                av_packet_unref(packet_.get());
            if (read >= 0 && readableEnd_.damaged)
                error_ = media::dataCutShortText();
            else if (read < 0 && read != AVERROR_EOF)
                error_ = ffmpegErrorText(read);
            draining_ = true;
            // A null packet starts draining: pictures the decoder holds back for reordering still
            // come out before it reports its end. An error noted above therefore doesn't cut off
            // the pictures decoded before it.
            avcodec_send_packet(decoder_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == stream_) {
            const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                // A rejected packet would leave the frame before it standing
                // in for it: the movie is damaged.
                error_ = ffmpegErrorText(sent);
                ended_ = true;
            }
        }
        av_packet_unref(packet_.get());
    }
    return false;
}

MovieFrameReader::Frame MovieFrameReader::convert(const AVFrame& frame)
{
    if (!conversion_)
        conversion_ = std::make_shared<RgbaConversion>();
    const int stride = RgbaConversion::strideFor(frame.width);
    if (keepsPlanes_) {
        // The image's callback holds its own reference to the converter, which keeps scaler, pool
        // and mutex alive for pictures read after the reader is gone.
        std::shared_ptr<RgbaConversion> conversion = conversion_;
        auto image = std::make_shared<VideoImage>(frame, stride, RgbaConversion::fitsEncoder(frame),
                                                  [conversion](const AVFrame& planes) { return conversion->toRgba(planes); });
        return {image, secondsOf(frame)};
    }
    return {std::make_shared<VideoImage>(conversion_->toRgba(frame), frame.width, frame.height, stride), secondsOf(frame)};
}

std::optional<MovieFrameReader::Frame> MovieFrameReader::next()
{
    if (pending_) {
        std::optional<Frame> frame = std::move(pending_);
        pending_.reset();
        return frame;
    }
    while (decodeNext()) {
        const double pts = secondsOf(*frame_);
        // The end is exclusive. Setting ended_ stops further decoding, and the code after the loop
        // can still hand out beforeStart_ when the range falls between two frames.
        if (pts >= rangeEnd_) {
            av_frame_unref(frame_.get());
            ended_ = true;
            break;
        }
        if (pts < rangeStart_ - 0.0005) {
            // Kept undecoded-to-RGBA: only the last one before the start is shown.
            av_frame_unref(beforeStart_.get());
            av_frame_move_ref(beforeStart_.get(), frame_.get());
            continue;
        }
        Frame frame = convert(*frame_);
        av_frame_unref(frame_.get());
        // With a start of 2.0 and frames at 1.98 and 2.013, the first is handed out now and the
        // second by the next call. A frame within half a millisecond of the start counts as
        // beginning there, and the earlier one is dropped. buf[0] is set while beforeStart_ holds
        // a picture.
        if (beforeStart_->buf[0] && pts > rangeStart_ + 0.0005) {
            // The frame on screen at the range's start began before it.
            pending_ = std::move(frame);
            frame = convert(*beforeStart_);
        }
        av_frame_unref(beforeStart_.get());
        return frame;
    }
    // No picture began inside the range. The last one before it still counts if it lasts past the
    // start: one at 9.9 lasting 0.2 s covers a start of 10.0 but not one of 10.2.
    if (beforeStart_->buf[0] && shownAt(*beforeStart_, rangeStart_)) {
        Frame frame = convert(*beforeStart_);
        av_frame_unref(beforeStart_.get());
        return frame;
    }
    return std::nullopt;
}

} // namespace ostrel
