/*
 * Turns incoming audio into AAC packets through a resampler, a sample FIFO and the encoder.
 * Written audio is converted to planar float at the output rate and appended to the FIFO; whole
 * encoder frames are then cut from it, stamped and encoded, and their packets go to the sink.
 * Silence skips the resampler and enters at the FIFO. A failure sticks: later writes return false
 * at once. flush() comes last, because it ends the encoder's input.
 */
#include "platform/media/AudioEncoder.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <vector>

namespace ostrel::media {

std::unique_ptr<AudioEncoder> AudioEncoder::open(Settings settings, bool globalHeader, PacketSink sink,
                                                 QString* error)
{
    auto setError = [error](const QString& text) {
        if (error)
            *error = text;
        return nullptr;
    };
    // At most 8 channels, because encodeReady() reads planar audio through frame_->data, which
    // holds eight plane pointers.
    if (settings.sampleRate <= 0 || settings.channels <= 0 || settings.channels > 8)
        return setError(QStringLiteral("Unusable audio format: %1 Hz, %2 channels")
                            .arg(settings.sampleRate)
                            .arg(settings.channels));
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return setError(QStringLiteral("No AAC encoder is available."));
    std::unique_ptr<AudioEncoder> encoder(new AudioEncoder);
    encoder->settings_ = settings;
    encoder->sink_ = std::move(sink);
    encoder->codec_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* context = encoder->codec_.get();
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = settings.sampleRate;
    av_channel_layout_default(&context->ch_layout, settings.channels);
    context->bit_rate = settings.bitRate;
    context->time_base = AVRational{1, settings.sampleRate};
    // Containers such as MP4 keep the codec's setup in the file header; the flag makes the encoder
    // put it in extradata.
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int code = avcodec_open2(context, codec, nullptr); code < 0)
        return setError(mediaError(QStringLiteral("Could not start the AAC encoder"), code));
    // frame_size is known only once the codec is open. Four frames is a starting size; the FIFO
    // grows when a write needs more.
    encoder->fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channels, context->frame_size * 4));
    encoder->frame_ = makeFrame();
    encoder->packet_ = makePacket();
    return encoder;
}

bool AudioEncoder::fail(const QString& message)
{
    // Only the first failure sets the message. The false returned lets callers fail and leave in
    // one statement.
    if (!failed_)
        lastError_ = message;
    failed_ = true;
    return false;
}

bool AudioEncoder::configureResampler(const AVChannelLayout& layout, AVSampleFormat format, int sampleRate)
{
    // The resampler is kept while the input format stays the same, as it carries samples and
    // filter state from one write to the next.
    if (resampler_ && inFormat_ == format && inRate_ == sampleRate
        && av_channel_layout_compare(&inLayout_, &layout) == 0)
        return true;
    SwrContext* resampler = nullptr;
    int code = swr_alloc_set_opts2(&resampler, &codec_->ch_layout, AV_SAMPLE_FMT_FLTP, settings_.sampleRate,
                                   const_cast<AVChannelLayout*>(&layout), format, sampleRate, 0, nullptr);
    // Owned from here on, so a failed swr_init() frees it; resampler_ and the remembered input
    // format change only on success.
    ResamplerPtr owner(resampler);
    if (code >= 0)
        code = swr_init(resampler);
    if (code < 0)
        return fail(mediaError(QStringLiteral("Could not convert the audio"), code));
    resampler_ = std::move(owner);
    av_channel_layout_uninit(&inLayout_);
    av_channel_layout_copy(&inLayout_, &layout);
    inFormat_ = format;
    inRate_ = sampleRate;
    return true;
}

bool AudioEncoder::writeInterleaved(const float* samples, std::size_t frames, int sampleRate, int channels)
{
    if (failed_)
        return false;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    const bool ok = configureResampler(layout, AV_SAMPLE_FMT_FLT, sampleRate);
    av_channel_layout_uninit(&layout);
    if (!ok)
        return false;
    // Interleaved audio is a single plane whatever its channel count.
    const std::uint8_t* planes[1] = {reinterpret_cast<const std::uint8_t*>(samples)};
    return convert(planes, int(frames)) && encodeReady(false);
}

bool AudioEncoder::writeFrame(const AVFrame* frame)
{
    if (failed_)
        return false;
    if (!configureResampler(frame->ch_layout, AVSampleFormat(frame->format), frame->sample_rate))
        return false;
    // extended_data also reaches the planes of planar audio beyond the eight that data can hold.
    return convert(const_cast<const std::uint8_t* const*>(frame->extended_data), frame->nb_samples)
           && encodeReady(false);
}

bool AudioEncoder::convert(const std::uint8_t* const* data, int frames)
{
    // An upper bound that counts samples the resampler still holds, so swr_convert() may return
    // fewer. From 44100 to 48000 Hz, 441 frames become about 480.
    const int capacity = swr_get_out_samples(resampler_.get(), frames);
    if (capacity <= 0)
        return true;
    std::vector<std::vector<float>> planes(std::size_t(settings_.channels), std::vector<float>(std::size_t(capacity)));
    std::vector<std::uint8_t*> pointers;
    for (auto& plane : planes)
        pointers.push_back(reinterpret_cast<std::uint8_t*>(plane.data()));
    const int converted = swr_convert(resampler_.get(), pointers.data(), capacity,
                                      const_cast<const std::uint8_t**>(data), frames);
    if (converted < 0)
        return fail(mediaError(QStringLiteral("Could not convert the audio"), converted));
    if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(pointers.data()), converted) < converted)
        return fail(QStringLiteral("Out of memory while buffering audio"));
    framesQueued_ += converted;
    // The drop is taken from the front of the FIFO and may span several writes: with 1000 pending
    // and 480 frames in the FIFO, all 480 go, 520 stay pending and framesQueued_ falls by 480.
    if (pendingDrop_ > 0) {
        const int dropped = int(std::min<std::int64_t>(pendingDrop_, av_audio_fifo_size(fifo_.get())));
        av_audio_fifo_drain(fifo_.get(), dropped);
        pendingDrop_ -= dropped;
        framesQueued_ -= dropped;
    }
    return true;
}

bool AudioEncoder::writeSilence(std::int64_t frames)
{
    if (failed_)
        return false;
    // One zeroed block of 4096 frames per channel serves every round: 10000 frames go in as 4096,
    // 4096 and 1808. Encoding after each block keeps the FIFO short however long the gap is.
    std::vector<std::vector<float>> planes(std::size_t(settings_.channels), std::vector<float>(4096, 0.0f));
    std::vector<void*> pointers;
    for (auto& plane : planes)
        pointers.push_back(plane.data());
    while (frames > 0) {
        const int chunk = int(std::min<std::int64_t>(frames, 4096));
        if (av_audio_fifo_write(fifo_.get(), pointers.data(), chunk) < chunk)
            return fail(QStringLiteral("Out of memory while buffering audio"));
        framesQueued_ += chunk;
        frames -= chunk;
        if (!encodeReady(false))
            return false;
    }
    return true;
}

bool AudioEncoder::encodeReady(bool final)
{
    const int frameSize = codec_->frame_size;
    // Only whole frames are encoded until the end; final also lets the short rest out. With a
    // frame size of 1024, 2500 buffered frames give two frames stamped 0 and 1024, and 452 wait
    // for more audio or flush().
    while (av_audio_fifo_size(fifo_.get()) >= frameSize || (final && av_audio_fifo_size(fifo_.get()) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(fifo_.get()));
        // Unreferencing also clears the fields, so size, format and layout are set again before
        // av_frame_get_buffer(), which sizes the new buffer from them.
        av_frame_unref(frame_.get());
        frame_->nb_samples = count;
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = settings_.sampleRate;
        av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
        if (int code = av_frame_get_buffer(frame_.get(), 0); code < 0)
            return fail(mediaError(QStringLiteral("Out of memory while encoding audio"), code));
        av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->data), count);
        frame_->pts = nextPts_;
        nextPts_ += count;
        if (!send(frame_.get()))
            return false;
    }
    return true;
}

bool AudioEncoder::send(const AVFrame* frame)
{
    const int code = encodeFrame(codec_.get(), frame, packet_.get(), [this](AVPacket* packet) {
        // The time base is one sample, so the frame size is a full packet's duration in ticks.
        if (packet->duration <= 0)
            packet->duration = codec_->frame_size;
        return sink_ ? sink_(packet) : true;
    });
    if (code < 0)
        return fail(mediaError(QStringLiteral("Could not encode the audio"), code));
    if (code > 0)
        return fail(QStringLiteral("Could not write the audio"));
    return true;
}

bool AudioEncoder::flush()
{
    // The order matters: first the resampler's rest goes to the FIFO, then the FIFO to the
    // encoder, and only then does the null frame start draining. There is no resampler when only
    // silence was written.
    if (failed_)
        return false;
    if (resampler_) {
        // What the resampler still holds belongs at the end.
        const int capacity = swr_get_out_samples(resampler_.get(), 0);
        if (capacity > 0 && !convert(nullptr, 0))
            return false;
    }
    return encodeReady(true) && send(nullptr);
}

} // namespace ostrel::media
