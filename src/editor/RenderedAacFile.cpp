/*
 * Turns audio frames into AAC packets and writes them to an M4A file. The constructor sets up the
 * encoder, then the file with its header; after that come write() for each frame and finish() once
 * at the end. Both go through send(), which moves finished packets from the encoder into the file.
 * Checked failures are thrown as AudioRenderError with the step they belong to.
 */
#include "editor/RenderedAacFile.h"

#include "editor/AudioRenderError.h"
#include "platform/media/FfmpegError.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace ostrel {
namespace {

bool supportsRate(const AVCodec* codec, int sampleRate)
{
    // Without a list the codec states no limit; a list ends with a 0 entry.
    if (!codec->supported_samplerates)
        return true;
    for (const int* rate = codec->supported_samplerates; *rate; ++rate) {
        if (*rate == sampleRate)
            return true;
    }
    return false;
}

} // namespace

RenderedAacFile::RenderedAacFile(const QString& path, int sampleRate)
    : path_(path)
    , packet_(av_packet_alloc())
{
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        throw AudioRenderError(AudioRenderError::Step::format, QStringLiteral("The AAC encoder is not available."));
    if (!supportsRate(codec, sampleRate))
        throw AudioRenderError(AudioRenderError::Step::format,
            QStringLiteral("AAC cannot carry audio at %1 Hz.").arg(sampleRate));
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_ || !packet_)
        throw AudioRenderError(AudioRenderError::Step::process, ffmpegErrorText(AVERROR(ENOMEM)));
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder_->sample_rate = sampleRate;
    encoder_->bit_rate = kBitRate;
    // One tick is one sample, so write() can use its sample count as the timestamp.
    encoder_->time_base = AVRational{1, sampleRate};
    av_channel_layout_from_mask(&encoder_->ch_layout, AV_CH_LAYOUT_STEREO);
    open(path);
}

void RenderedAacFile::open(const QString& path)
{
    AVFormatContext* raw = nullptr;
    avformat_alloc_output_context2(&raw, nullptr, "ipod", nullptr);
    if (!raw)
        throw AudioRenderError(AudioRenderError::Step::outputFile, QStringLiteral("The M4A writer is not available."));
    output_.reset(raw);
    // Must be set before avcodec_open2: such a container keeps the codec's setup data in its
    // header instead of in the packets, and the encoder prepares that data when it is opened.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int code = avcodec_open2(encoder_.get(), encoder_->codec, nullptr); code < 0)
        throw AudioRenderError(AudioRenderError::Step::process,
            QStringLiteral("Cannot start the AAC encoder: %1").arg(ffmpegErrorText(code)));
    stream_ = avformat_new_stream(output_.get(), nullptr);
    if (!stream_)
        throw AudioRenderError(AudioRenderError::Step::outputFile, ffmpegErrorText(AVERROR(ENOMEM)));
    stream_->time_base = encoder_->time_base;
    // Copied after opening, when the encoder has filled in its setup data.
    avcodec_parameters_from_context(stream_->codecpar, encoder_.get());
    // With the protocol spelled out, a colon in the path is not taken for the end of a protocol
    // name.
    const QByteArray url = "file:" + path.toUtf8();
    if (int code = avio_open(&output_->pb, url.constData(), AVIO_FLAG_WRITE); code < 0)
        throw AudioRenderError(AudioRenderError::Step::outputFile,
            QStringLiteral("Cannot create \u201c%1\u201d: %2").arg(path, ffmpegErrorText(code)));
    if (int code = avformat_write_header(output_.get(), nullptr); code < 0)
        throw AudioRenderError(AudioRenderError::Step::write,
            QStringLiteral("Cannot write \u201c%1\u201d: %2").arg(path, ffmpegErrorText(code)));
}

void RenderedAacFile::write(AVFrame* frame)
{
    // Frames of 1024 samples get the timestamps 0, 1024, 2048 and so on.
    frame->pts = samplesWritten_;
    samplesWritten_ += frame->nb_samples;
    send(frame);
}

void RenderedAacFile::finish()
{
    // A null frame ends the input, so the encoder gives out the packets it still holds; they must
    // be in the file before the trailer.
    send(nullptr);
    if (int code = av_write_trailer(output_.get()); code < 0)
        throw AudioRenderError(AudioRenderError::Step::write,
            QStringLiteral("Cannot finish \u201c%1\u201d: %2").arg(path_, ffmpegErrorText(code)));
    // Closing flushes the last buffered bytes, so a write error can still show up here.
    if (int code = avio_closep(&output_->pb); code < 0)
        throw AudioRenderError(AudioRenderError::Step::write,
            QStringLiteral("Cannot finish \u201c%1\u201d: %2").arg(path_, ffmpegErrorText(code)));
}

void RenderedAacFile::send(AVFrame* frame)
{
    int code = avcodec_send_frame(encoder_.get(), frame);
    while (code >= 0) {
        code = avcodec_receive_packet(encoder_.get(), packet_.get());
        // One frame can yield no packet or several. EAGAIN means the encoder wants more input, EOF
        // that it is drained after the null frame; both are the normal way out.
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return;
        if (code < 0)
            break;
        // avformat_write_header may have changed the stream's time base, so timestamps are
        // converted from the encoder's.
        av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        code = av_interleaved_write_frame(output_.get(), packet_.get());
        if (code < 0)
            throw AudioRenderError(AudioRenderError::Step::write,
                QStringLiteral("Cannot write \u201c%1\u201d: %2").arg(path_, ffmpegErrorText(code)));
    }
    throw AudioRenderError(AudioRenderError::Step::process,
        QStringLiteral("Cannot encode AAC: %1").arg(ffmpegErrorText(code)));
}

} // namespace ostrel
