/*
 * Builds error messages from FFmpeg codes and runs the send-and-receive loop that turns one frame
 * into packets.
 */
#include "platform/media/DeviceMediaHandles.h"

#include "platform/media/FfmpegError.h"

namespace ostrel::media {

QString mediaError(const QString& what, int code)
{
    return QStringLiteral("%1: %2").arg(what, ffmpegErrorText(code));
}

int encodeFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet,
                const std::function<bool(AVPacket*)>& sink)
{
    int code = avcodec_send_frame(encoder, frame);
    // AVERROR_EOF means the encoder was already put into draining, so a second drain ends with 0
    // instead of an error.
    if (code < 0 && code != AVERROR_EOF)
        return code;
    for (;;) {
        code = avcodec_receive_packet(encoder, packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return 0;
        if (code < 0)
            return code;
        const bool kept = sink(packet);
        av_packet_unref(packet);
        if (!kept)
            return 1;
    }
}

} // namespace ostrel::media
