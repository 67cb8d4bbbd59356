/*
 * Opens a capture device through libavdevice and delivers decoded frames stamped with steady-clock
 * capture times. open() sets up the input and its decoders; read() then alternates between taking
 * a decoded frame and feeding the next packet. pendingStream_ names the decoder that may still
 * hold frames, and draining_ marks the end of input. Each frame gets its capture time, waits until
 * that time if the input is not live, and is converted if asked. interrupt() sets a flag that
 * stops blocking reads, the wait and the read loop.
 */
#include "platform/media/DeviceInput.h"

#include "platform/media/CameraModes.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <chrono>
#include <mutex>
#include <thread>

namespace ostrel::media {
namespace {

// The same clock that pace() waits on, so capture times can be used there directly as deadlines.
std::int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void registerDevices()
{
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
}

bool isLiveFormat(const QString& format)
{
    // Hardware delivers at its own speed. Other inputs may produce frames as fast as they are
    // read, so pace() holds them back.
    return format == QLatin1String("video4linux2") || format == QLatin1String("v4l2");
}

// Opens the device asking for a mode; the context is freed on failure.
int openWithMode(AVFormatContext** context, const QByteArray& url, const AVInputFormat* format,
                 const CameraModeRequest& mode, AVIOInterruptCB interrupt)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "input_format", mode.inputFormat.toUtf8().constData(), 0);
    av_dict_set(&options, "video_size", QStringLiteral("%1x%2").arg(mode.width).arg(mode.height).toUtf8().constData(), 0);
    if (mode.framesPerSecond) {
        // Turns the rate back into a fraction: 29.97003 becomes 30000/1001 and 30 becomes 30/1.
        const AVRational rate = av_d2q(*mode.framesPerSecond, 1001000);
        av_dict_set(&options, "framerate", QStringLiteral("%1/%2").arg(rate.num).arg(rate.den).toUtf8().constData(), 0);
    }
    *context = avformat_alloc_context();
    (*context)->interrupt_callback = interrupt;
    const int code = avformat_open_input(context, url.constData(), format, &options);
    // Opening removes the options it used from the dictionary; what is left over must still be
    // freed.
    av_dict_free(&options);
    return code;
}

SharedFrame share(FramePtr frame)
{
    // The shared pointer takes over the frame. Its deleter casts const away because
    // av_frame_free() needs a pointer it can change.
    return SharedFrame(frame.release(), [](const AVFrame* f) {
        AVFrame* owned = const_cast<AVFrame*>(f);
        av_frame_free(&owned);
    });
}

} // namespace

std::unique_ptr<DeviceInput> DeviceInput::open(const DeviceInfo& device, Options options, QString* error)
{
    registerDevices();
    auto setError = [error](const QString& text) {
        if (error)
            *error = text;
        return nullptr;
    };
    const AVInputFormat* format = av_find_input_format(device.inputFormat.toUtf8().constData());
    if (!format)
        return setError(QStringLiteral("Could not open the device: no input \"%1\"").arg(device.inputFormat));
    std::unique_ptr<DeviceInput> input(new DeviceInput);
    input->options_ = options;
    input->live_ = isLiveFormat(device.inputFormat);
    const QByteArray url = device.url.toUtf8();
    std::optional<CameraModeRequest> mode;
    if (options.chooseCameraMode && input->live_)
        mode = CameraModes::choose(CameraModes::list(device.url));
    // The callback keeps a raw pointer to the object. It stays valid when the unique_ptr is
    // returned, since only the pointer moves.
    const AVIOInterruptCB interrupt{&DeviceInput::onInterrupt, input.get()};
    AVFormatContext* context = nullptr;
    // The -1 sends an input without a chosen mode down the same path as a camera that refused its
    // mode: opened with defaults. The context is allocated anew there because a failed open has
    // freed the earlier one.
    int opened = mode ? openWithMode(&context, url, format, *mode, interrupt) : -1;
    if (opened < 0) {
        context = avformat_alloc_context();
        context->interrupt_callback = interrupt;
        opened = avformat_open_input(&context, url.constData(), format, nullptr);
    }
    if (opened < 0)
        return setError(mediaError(QStringLiteral("Could not open the device"), opened));
    // Owned only from here, since avformat_open_input() frees the context itself when it fails.
    input->input_.reset(context);
    if (int code = avformat_find_stream_info(context, nullptr); code < 0)
        return setError(mediaError(QStringLiteral("Could not read the device"), code));
    input->videoStream_ = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (input->videoStream_ < 0)
        return setError(QStringLiteral("Could not open the device: it delivers no picture"));
    if (!input->openDecoder(input->videoStream_, &input->videoDecoder_))
        return setError(input->lastError_);
    if (options.readAudio) {
        const int audio = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        // Sound is optional: without a usable decoder audioStream_ is not set and the device is
        // opened for its picture alone.
        if (audio >= 0 && input->openDecoder(audio, &input->audioDecoder_))
            input->audioStream_ = audio;
    }
    input->packet_ = makePacket();
    return input;
}

DeviceInput::~DeviceInput() = default;

bool DeviceInput::openDecoder(int streamIndex, CodecContextPtr* decoder)
{
    // Sets lastError_ on failure and leaves it to open() whether that is fatal: it is for the
    // picture, not for the sound.
    const AVCodecParameters* parameters = input_->streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        lastError_ = QStringLiteral("Could not open the device: no decoder for its format");
        return false;
    }
    decoder->reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder->get(), parameters);
    (*decoder)->pkt_timebase = input_->streams[streamIndex]->time_base;
    if (int code = avcodec_open2(decoder->get(), codec, nullptr); code < 0) {
        lastError_ = mediaError(QStringLiteral("Could not open the device"), code);
        return false;
    }
    return true;
}

int DeviceInput::width() const { return videoDecoder_->width; }
int DeviceInput::height() const { return videoDecoder_->height; }

double DeviceInput::frameRate() const
{
    const AVRational rate = input_->streams[videoStream_]->avg_frame_rate;
    // An input that states no average rate counts as 30 frames a second.
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
}

int DeviceInput::onInterrupt(void* self)
{
    // libavformat polls this during blocking calls; a nonzero result makes them give up.
    return static_cast<DeviceInput*>(self)->interrupted_.load() ? 1 : 0;
}

void DeviceInput::interrupt()
{
    {
        // The flag is set under the lock so that it cannot change between pace() testing it and
        // going to sleep, which would lose the wake-up.
        std::lock_guard lock(paceMutex_);
        interrupted_ = true;
    }
    paceWake_.notify_all();
}

std::int64_t DeviceInput::captureTime(const AVStream* stream, std::int64_t timestamp)
{
    const std::int64_t timestampNs
        = timestamp == AV_NOPTS_VALUE ? 0 : av_rescale_q(timestamp, stream->time_base, AVRational{1, 1000000000});
    // The first frame of either stream is tied to the current time, and later ones keep their
    // distance from it. With the anchor at 5000 ms and a first time stamp of 100 ms, a frame
    // stamped 133 ms gets 5033 ms. One anchor for both streams keeps sound and picture in step.
    if (!anchored_) {
        anchored_ = true;
        anchorNs_ = steadyNowNs();
        firstTimestampNs_ = timestampNs;
    }
    return anchorNs_ + (timestampNs - firstTimestampNs_);
}

bool DeviceInput::pace(std::int64_t captureNs)
{
    if (live_)
        return !interrupted_;
    std::unique_lock lock(paceMutex_);
    const auto due = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(captureNs));
    // Returns at once when the time has passed, and early when interrupt() sets the flag; the
    // predicate also absorbs spurious wake-ups.
    paceWake_.wait_until(lock, due, [this] { return interrupted_.load(); });
    return !interrupted_;
}

SharedFrame DeviceInput::convertVideo(AVFrame* frame)
{
    // No conversion is needed, so the frame's buffers are moved rather than copied. On this path,
    // as after a conversion, the caller's frame is left empty.
    if (options_.videoFormat == AV_PIX_FMT_NONE || frame->format == options_.videoFormat) {
        FramePtr copy = makeFrame();
        av_frame_move_ref(copy.get(), frame);
        return share(std::move(copy));
    }
    // The call reuses the old scaler if size and format are unchanged, else frees it and makes
    // another. release() gives up ownership first so that it is not freed twice.
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                       AVPixelFormat(frame->format), frame->width, frame->height,
                                       options_.videoFormat, SWS_BILINEAR, nullptr, nullptr, nullptr));
    FramePtr converted = makeFrame();
    converted->format = options_.videoFormat;
    converted->width = frame->width;
    converted->height = frame->height;
    if (!scaler_ || av_frame_get_buffer(converted.get(), 0) < 0)
        return nullptr;
    sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, converted->data, converted->linesize);
    // Carries over time stamps and colour details, which scaling leaves out.
    av_frame_copy_props(converted.get(), frame);
    av_frame_unref(frame);
    return share(std::move(converted));
}

// Takes one decoded frame from the decoder that last got input, if any.
bool DeviceInput::receive(DeviceFrame* out, ReadResult* result)
{
    // While draining, the sound decoder is tried too once the picture decoder has nothing left.
    // The list holds copies, so clearing pendingStream_ inside the loop does not disturb it.
    for (int stream : {pendingStream_, draining_ ? audioStream_ : -1}) {
        if (stream < 0)
            continue;
        AVCodecContext* decoder = stream == videoStream_ ? videoDecoder_.get() : audioDecoder_.get();
        FramePtr frame = makeFrame();
        if (avcodec_receive_frame(decoder, frame.get()) < 0) {
            // This decoder gives nothing more for now; read() may feed the next packet.
            if (stream == pendingStream_)
                pendingStream_ = -1;
            continue;
        }
        const std::int64_t captureNs = captureTime(input_->streams[stream], frame->best_effort_timestamp);
        if (!pace(captureNs)) {
            *result = ReadResult::Interrupted;
            // true means that the result is settled, not that there is a frame.
            return true;
        }
        out->isVideo = stream == videoStream_;
        out->captureNs = captureNs;
        out->frame = out->isVideo ? convertVideo(frame.get()) : share(std::move(frame));
        *result = out->frame ? ReadResult::Frame : ReadResult::Failed;
        if (!out->frame)
            lastError_ = QStringLiteral("Could not convert the device's picture");
        return true;
    }
    return false;
}

DeviceInput::ReadResult DeviceInput::read(DeviceFrame* out)
{
    ReadResult result = ReadResult::Frame;
    for (;;) {
        if (interrupted_)
            return ReadResult::Interrupted;
        // Frames already decoded go out before another packet is read, because one packet can
        // yield several and a full decoder refuses input.
        if (receive(out, &result))
            return result;
        // Both decoders have just come up empty after the end of input.
        if (draining_)
            return ReadResult::EndOfInput;
        const int code = av_read_frame(input_.get(), packet_.get());
        if (code == AVERROR(EAGAIN)) {
            // The device has nothing ready yet; the short sleep keeps the loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // The flag is tested before the other codes, so a read broken off by interrupt() is not
        // reported as a device failure.
        if (interrupted_ || code == AVERROR_EXIT)
            return ReadResult::Interrupted;
        if (code == AVERROR_EOF) {
            draining_ = true;
            for (AVCodecContext* decoder : {videoDecoder_.get(), audioDecoder_.get()}) {
                // A null packet tells a decoder that no input follows, which releases the frames
                // it held back.
                if (decoder)
                    avcodec_send_packet(decoder, nullptr);
            }
            // Starts with the picture; receive() reaches the sound through draining_.
            pendingStream_ = videoStream_;
            continue;
        }
        if (code < 0) {
            lastError_ = mediaError(QStringLiteral("The device stopped delivering"), code);
            return ReadResult::Failed;
        }
        const int stream = packet_->stream_index;
        AVCodecContext* decoder = stream == videoStream_ ? videoDecoder_.get()
                                  : stream == audioStream_ ? audioDecoder_.get()
                                                           : nullptr;
        // A packet the decoder refuses is skipped and reading goes on, so one damaged picture does
        // not end the capture.
        if (decoder && avcodec_send_packet(decoder, packet_.get()) >= 0)
            pendingStream_ = stream;
        // Each read hands over a new reference, which must be dropped for skipped streams as well.
        av_packet_unref(packet_.get());
    }
}

} // namespace ostrel::media
