/*
 * Pulls decoded audio out of a file on demand. The constructor opens the input, picks the stream
 * and opens its codec, and throws at the first step that fails. After that next() asks the codec
 * for a frame before anything is read, and calls readPacket() only when the codec wants more
 * input. draining_ links the two: readPacket() sets it at the end of the file, and next() then
 * reads no further.
 */
#include "editor/AudioDecoder.h"

#include "editor/AudioRenderError.h"
#include "platform/media/FfmpegError.h"

#include <QFileInfo>

namespace ostrel {
namespace {

AudioRenderError openError(const QString& path, const QString& reason)
{
    return AudioRenderError(AudioRenderError::Step::openSource,
        QStringLiteral("Cannot open the audio file \u201c%1\u201d: %2").arg(path, reason));
}

} // namespace

AudioDecoder::AudioDecoder(const QString& path)
    : path_(path)
    , packet_(av_packet_alloc())
    , frame_(av_frame_alloc())
{
    // The "file:" prefix keeps a name that looks like a protocol ("concat:",
    // "http:") from being read as one.
    const QByteArray url = "file:" + QFileInfo(path).absoluteFilePath().toUtf8();
    AVFormatContext* raw = nullptr;
    if (int code = avformat_open_input(&raw, url.constData(), nullptr, nullptr); code < 0)
        throw openError(path, ffmpegErrorText(code));
    // Ownership passes only after success: on failure avformat_open_input has already freed the
    // context.
    input_.reset(raw);
    if (int code = avformat_find_stream_info(input_.get(), nullptr); code < 0)
        throw openError(path, ffmpegErrorText(code));
    const AVCodec* decoder = nullptr;
    streamIndex_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (streamIndex_ < 0 || !decoder)
        throw openError(path, QStringLiteral("it holds no audio that can be decoded"));
    codec_.reset(avcodec_alloc_context3(decoder));
    // The packet and frame were allocated in the initialiser list; they are checked here, before
    // anything uses them.
    if (!codec_ || !packet_ || !frame_)
        throw openError(path, ffmpegErrorText(AVERROR(ENOMEM)));
    if (int code = avcodec_parameters_to_context(codec_.get(), input_->streams[streamIndex_]->codecpar); code < 0)
        throw openError(path, ffmpegErrorText(code));
    if (int code = avcodec_open2(codec_.get(), decoder, nullptr); code < 0)
        throw openError(path, ffmpegErrorText(code));
    if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0)
        throw AudioRenderError(AudioRenderError::Step::format,
            QStringLiteral("The audio file \u201c%1\u201d has no sample rate or channels.").arg(path));
}

AVFrame* AudioDecoder::next()
{
    for (;;) {
        av_frame_unref(frame_.get());
        // One packet can yield several frames, so the codec is emptied before it is fed again.
        const int code = avcodec_receive_frame(codec_.get(), frame_.get());
        if (code == 0)
            return frame_.get();
        if (code == AVERROR_EOF)
            return nullptr;
        if (code != AVERROR(EAGAIN))
            throw AudioRenderError(AudioRenderError::Step::process,
                QStringLiteral("Cannot decode \u201c%1\u201d: %2").arg(path_, ffmpegErrorText(code)));
        if (draining_)
            return nullptr;
        readPacket();
    }
}

// Feeds the decoder one packet of our stream, or the end of the stream.
void AudioDecoder::readPacket()
{
    for (;;) {
        const int code = av_read_frame(input_.get(), packet_.get());
        if (code == AVERROR_EOF) {
            // The null packet starts draining: frames the codec still holds come out of next()
            // before it reports the end.
            draining_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            return;
        }
        if (code < 0)
            throw AudioRenderError(AudioRenderError::Step::process,
                QStringLiteral("Cannot read \u201c%1\u201d: %2").arg(path_, ffmpegErrorText(code)));
        const bool ours = packet_->stream_index == streamIndex_;
        // The codec has just answered EAGAIN to next(), so it has room for a packet and a negative
        // result is a real error.
        const int sent = ours ? avcodec_send_packet(codec_.get(), packet_.get()) : 0;
        // Released before the check, so that neither a throw nor a skipped packet of another
        // stream keeps its data.
        av_packet_unref(packet_.get());
        if (sent < 0)
            throw AudioRenderError(AudioRenderError::Step::process,
                QStringLiteral("Cannot decode \u201c%1\u201d: %2").arg(path_, ffmpegErrorText(sent)));
        if (ours)
            return;
    }
}

} // namespace ostrel
