/*
 * Turns timed pictures and sound into one movie file. A picture passes through the scaler and the
 * H.264 encoder, is held back for one packet to learn its duration, and then takes the same muxing
 * step as the encoded audio. The write and query methods take the lock; the private helpers run
 * with it held and must not take it again, since the mutex is not recursive. The first failure is
 * remembered and turns later writes away. Finishing drains the encoders and the held packet before
 * the trailer.
 */
#include "platform/media/DeviceMovieWriter.h"

#include "platform/media/AacFileWriter.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cmath>

namespace ostrel::media {
namespace {

// Shared by the encoder and the video stream, so video packets reach the muxer without rescaling.
constexpr AVRational kVideoTimeBase{1, 90000};

} // namespace

std::unique_ptr<DeviceMovieWriter> DeviceMovieWriter::create(const QString& path, Settings settings, QString* error)
{
    auto setError = [error](const QString& text) {
        if (error)
            *error = text;
        return nullptr;
    };
    // openVideo() rounds each side down to an even number, so a side of 1 would become 0.
    if (settings.width < 2 || settings.height < 2)
        return setError(QStringLiteral("Could not create the movie: the picture is %1 × %2")
                            .arg(settings.width)
                            .arg(settings.height));
    std::unique_ptr<DeviceMovieWriter> writer(new DeviceMovieWriter);
    writer->settings_ = settings;
    const QByteArray file = path.toUtf8();
    AVFormatContext* output = nullptr;
    int code = avformat_alloc_output_context2(&output, nullptr, "mov", file.constData());
    if (code < 0)
        return setError(mediaError(QStringLiteral("Could not create the movie"), code));
    writer->output_.reset(output);
    if (!writer->openVideo(error))
        return nullptr;
    if (settings.audio) {
        DeviceMovieWriter* self = writer.get();
        writer->audio_ = AudioEncoder::open(*settings.audio, true, [self](AVPacket* p) { return self->muxAudio(p); },
                                            error);
        if (!writer->audio_)
            return nullptr;
        writer->audioStream_ = avformat_new_stream(output, nullptr);
        avcodec_parameters_from_context(writer->audioStream_->codecpar, writer->audio_->context());
        // Only a request: writing the header may replace it, which is why muxAudio() rescales
        // every packet.
        writer->audioStream_->time_base = writer->audio_->context()->time_base;
    }
    // The header is written through output->pb, so the file has to be open before
    // avformat_write_header().
    if (code = writer->end_.open(&output->pb, file.constData()); code < 0)
        return setError(mediaError(QStringLiteral("Could not create the movie"), code));
    AVDictionary* options = nullptr;
    setFragmentedOptions(&options, settings.fragmentUs);
    code = avformat_write_header(output, &options);
    // avformat_write_header() leaves the options nobody took in the dictionary, so it is freed
    // whatever the result.
    av_dict_free(&options);
    if (code >= 0 && !writer->end_.markWhole(output->pb))
        code = output->pb->error;
    if (code < 0)
        return setError(mediaError(QStringLiteral("Could not write the movie"), code));
    writer->videoPacket_ = makePacket();
    writer->converted_ = makeFrame();
    return writer;
}

bool DeviceMovieWriter::openVideo(QString* error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        if (error)
            *error = QStringLiteral("No H.264 encoder is available.");
        return false;
    }
    videoCodec_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* context = videoCodec_.get();
    // 4:2:0 shares one chroma sample among 2 × 2 pixels, so odd sides lose a pixel: 1281 × 721
    // becomes 1280 × 720.
    context->width = settings_.width & ~1;
    context->height = settings_.height & ~1;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = kVideoTimeBase;
    context->framerate = av_d2q(settings_.frameRate > 0 ? settings_.frameRate : 30.0, 1000);
    context->bit_rate = settings_.videoBitRate;
    context->max_b_frames = 0; // no frame reordering
    // About one second of frames: 29.97 gives 30, and a rate that rounds to 0 is raised to 1.
    // writeVideo() also asks for key frames by time, for devices that deliver fewer.
    context->gop_size = std::max(1, int(std::lround(av_q2d(context->framerate))));
    // QuickTime keeps the H.264 parameter sets in the track's description, so the encoder must put
    // them in its extradata; the flag has no effect after avcodec_open2().
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // These are libx264 options. With another encoder that lacks them av_opt_set() only returns an
    // error, and the encoder keeps its own settings.
    av_opt_set(context->priv_data, "preset", "veryfast", 0);
    av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    if (int code = avcodec_open2(context, codec, nullptr); code < 0) {
        if (error)
            *error = mediaError(QStringLiteral("Could not start the H.264 encoder"), code);
        return false;
    }
    videoStream_ = avformat_new_stream(output_.get(), nullptr);
    // Copied after avcodec_open2(), which fills in the extradata the header needs.
    avcodec_parameters_from_context(videoStream_->codecpar, context);
    videoStream_->time_base = kVideoTimeBase;
    videoStream_->avg_frame_rate = context->framerate;
    return true;
}

DeviceMovieWriter::~DeviceMovieWriter()
{
    if (!finished_)
        finish();
}

// Returns false so that a caller can record the failure and leave in one statement; a second
// message never replaces the first.
bool DeviceMovieWriter::fail(const QString& message)
{
    if (!failed_)
        error_ = message;
    failed_ = true;
    return false;
}

bool DeviceMovieWriter::muxAudio(AVPacket* packet)
{
    av_packet_rescale_ts(packet, audio_->context()->time_base, audioStream_->time_base);
    packet->stream_index = audioStream_->index;
    return mux(packet);
}

bool DeviceMovieWriter::mux(AVPacket* packet)
{
    // Takes over the packet's reference even on failure, and may queue the packet until the other
    // stream catches up.
    const int code = av_interleaved_write_frame(output_.get(), packet);
    if (code < 0 || !end_.markWhole(output_->pb)) {
        end_.cutToWhole();
        return fail(mediaError(QStringLiteral("Could not write the movie"), code < 0 ? code : output_->pb->error));
    }
    return true;
}

// Holds each video packet back until the next one, whose time gives its
// duration; the muxer needs every packet's duration for a true frame rate.
bool DeviceMovieWriter::muxVideo(AVPacket* packet)
{
    if (packet)
        packet->stream_index = videoStream_->index;
    // The first packet has no predecessor to release, so it is only stored. Draining with nothing
    // stored means that no picture came out, which is no error.
    if (!heldVideo_) {
        if (!packet)
            return true;
        heldVideo_ = makePacket();
        av_packet_move_ref(heldVideo_.get(), packet);
        return true;
    }
    // Without B-frames pts rises from packet to packet, so the difference is how long the picture
    // stays: 3000 followed by 6000 gives 3000 ticks. The last packet has no successor and gets one
    // frame at the nominal rate, 3000 ticks at 30 frames a second.
    heldVideo_->duration = packet ? packet->pts - heldVideo_->pts : 0;
    if (heldVideo_->duration <= 0)
        heldVideo_->duration = std::max<std::int64_t>(1, std::llround(90000.0 / settings_.frameRate));
    const bool ok = mux(heldVideo_.get());
    av_packet_unref(heldVideo_.get());
    // The new packet takes the emptied slot. When draining, the slot itself goes, so another call
    // with nullptr writes nothing.
    if (packet)
        av_packet_move_ref(heldVideo_.get(), packet);
    else
        heldVideo_.reset();
    return ok;
}

bool DeviceMovieWriter::encodeVideo(const AVFrame* frame)
{
    const int code = encodeFrame(videoCodec_.get(), frame, videoPacket_.get(),
                                 [this](AVPacket* packet) { return muxVideo(packet); });
    // A result of 1 means that muxVideo() returned false; mux() has then already recorded the
    // message, so only negative codes are reported here.
    if (code < 0)
        return fail(mediaError(QStringLiteral("Could not encode the picture"), code));
    return code == 0;
}

bool DeviceMovieWriter::writeVideo(const AVFrame* frame, std::int64_t timeNs)
{
    std::lock_guard lock(mutex_);
    if (failed_ || finished_ || !frame)
        return false;
    // 33,333,333 ns becomes tick 3000. Times before zero become 0, so at most one such frame is
    // taken and the next fails the test below.
    const std::int64_t pts = av_rescale_q(std::max<std::int64_t>(0, timeNs), AVRational{1, 1000000000},
                                          kVideoTimeBase);
    if (lastVideoPts_ != AV_NOPTS_VALUE && pts <= lastVideoPts_)
        return false; // its time does not advance
    AVCodecContext* context = videoCodec_.get();
    // sws_getCachedContext() returns the same context while sizes and formats match, and otherwise
    // frees it and makes another. Ownership is therefore handed over and taken back.
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                       AVPixelFormat(frame->format), context->width, context->height,
                                       context->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr));
    // Each picture gets a new buffer, because the encoder may still hold a reference to the
    // previous one.
    av_frame_unref(converted_.get());
    converted_->format = context->pix_fmt;
    converted_->width = context->width;
    converted_->height = context->height;
    if (!scaler_ || av_frame_get_buffer(converted_.get(), 0) < 0)
        return fail(QStringLiteral("Could not convert the picture"));
    sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, converted_->data,
              converted_->linesize);
    converted_->pts = pts;
    // A key frame at least every second of movie time, however few frames
    // the device delivers, so that every fragment a crash leaves starts
    // where decoding and seeking can.
    const bool keyDue = nextKeyPts_ == AV_NOPTS_VALUE || pts >= nextKeyPts_;
    converted_->pict_type = keyDue ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    // Counted from this picture, not from the time it was due: if a key frame due at tick 190000
    // comes at 200000, the next is due at 290000.
    if (keyDue)
        nextKeyPts_ = pts + kVideoTimeBase.den / kVideoTimeBase.num;
    lastVideoPts_ = pts;
    ++videoFrames_;
    return encodeVideo(converted_.get());
}

bool DeviceMovieWriter::writeAudio(const AVFrame* frame)
{
    std::lock_guard lock(mutex_);
    return !failed_ && !finished_ && audio_ && audio_->writeFrame(frame);
}

bool DeviceMovieWriter::writeAudio(const float* interleaved, std::size_t frames, int sampleRate, int channels)
{
    std::lock_guard lock(mutex_);
    return !failed_ && !finished_ && audio_ && audio_->writeInterleaved(interleaved, frames, sampleRate, channels);
}

bool DeviceMovieWriter::writeAudioSilence(std::int64_t frames)
{
    std::lock_guard lock(mutex_);
    return !failed_ && !finished_ && audio_ && audio_->writeSilence(frames);
}

bool DeviceMovieWriter::startAudioAt(std::int64_t startNs)
{
    std::lock_guard lock(mutex_);
    if (failed_ || finished_ || !audio_)
        return false;
    // At 48000 Hz with a lead-in of 1024 frames, a start at 0.5 s gives 24000 - 1024 = 22976
    // frames of silence. A start at 10 ms gives 480 - 1024 = -544, so the next 544 frames are
    // dropped.
    const std::int64_t offset
        = av_rescale(startNs, audio_->settings().sampleRate, 1'000'000'000) - audio_->leadInFrames();
    if (offset < 0) {
        audio_->dropNext(-offset);
        return true;
    }
    return audio_->writeSilence(offset);
}

std::int64_t DeviceMovieWriter::audioFramesQueued() const
{
    std::lock_guard lock(mutex_);
    return audio_ ? audio_->framesQueued() : 0;
}

std::int64_t DeviceMovieWriter::videoFramesWritten() const
{
    std::lock_guard lock(mutex_);
    return videoFrames_;
}

QString DeviceMovieWriter::lastError() const
{
    std::lock_guard lock(mutex_);
    if (!error_.isEmpty())
        return error_;
    // A failed audio write does not pass through fail() unless muxing failed, so the encoder's own
    // message is the fallback.
    return audio_ ? audio_->lastError() : QString();
}

bool DeviceMovieWriter::finish()
{
    std::lock_guard lock(mutex_);
    if (finished_)
        return false;
    // Set before any writing, so neither a second call nor the destructor repeats the work; a
    // second call returns false even after a success.
    finished_ = true;
    bool ok = !failed_;
    // Draining the encoder may pass more packets to muxVideo(), so the held one can only be
    // released afterwards.
    if (ok)
        ok = encodeVideo(nullptr) && muxVideo(nullptr);
    if (ok && audio_)
        ok = audio_->flush();
    // Runs after a failure too, since it also writes out packets queued for interleaving and frees
    // the muxer's private data.
    const int code = av_write_trailer(output_.get());
    if (code < 0)
        ok = fail(mediaError(QStringLiteral("Could not finish the movie"), code));
    // Pushes out buffered bytes, so that a write error shows in pb->error before the file is
    // closed.
    avio_flush(output_->pb);
    bool written = code >= 0 && output_->pb->error >= 0;
    if (output_->pb->error < 0)
        ok = fail(mediaError(QStringLiteral("Could not finish the movie"), output_->pb->error));
    if (avio_closep(&output_->pb) < 0)
        ok = written = false;
    // Depends on the trailer and the close, not on ok: an encoding failure alone does not cut the
    // file here.
    if (!written)
        end_.cutToWhole();
    return ok && !failed_;
}

} // namespace ostrel::media
