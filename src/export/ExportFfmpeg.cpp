/*
 * Wraps FFmpeg calls so that their failures reach the export either as exceptions or as error
 * codes handed to the caller. The allocators, checkFfmpeg() and openFilterGraph() throw;
 * openInput() and openDecoder() return an empty owner and fill the optional error. Both ways go
 * through failureCode(), which relies on errno, so errno is cleared before the calls that open
 * things and read before other work can change it.
 */
#include "export/ExportFfmpeg.h"

#include "export/ExportError.h"
#include "platform/media/FfmpegError.h"

#include <cerrno>

namespace ostrel {

media::FramePtr allocateFrame()
{
    media::FramePtr frame(av_frame_alloc());
    if (!frame)
        throw std::bad_alloc();
    return frame;
}

media::PacketPtr allocatePacket()
{
    media::PacketPtr packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    return packet;
}

int failureCode(int code)
{
    // Copied first, before anything else here could overwrite it.
    const int error = errno;
    if (code < 0 && (code == AVERROR_EXTERNAL || code == AVERROR(EAGAIN)) && error == ENOMEM)
        return AVERROR(ENOMEM);
    return code;
}

int checkFfmpeg(int code, const char* what)
{
    if (code < 0 && failureCode(code) == AVERROR(ENOMEM))
        throw ExportFailure(ExportError::outOfMemory(QString::fromUtf8(what)));
    if (code < 0)
        throw ExportFailure(QString::fromUtf8(what) + QStringLiteral(": ") + ffmpegErrorText(code));
    return code;
}

std::unique_ptr<media::FilterGraph> openFilterGraph(const media::FilterGraph::Settings& settings, const char* what)
{
    media::FilterGraph::Failure failure;
    std::unique_ptr<media::FilterGraph> graph = media::FilterGraph::create(settings, &failure);
    // A missing graph must never be returned, so a failure without a negative code becomes
    // AVERROR_UNKNOWN and checkFfmpeg() throws in either case.
    if (!graph)
        checkFfmpeg(failure.code < 0 ? failure.code : AVERROR_UNKNOWN, what);
    return graph;
}

media::InputContextPtr openInput(const QString& path, int* error)
{
    AVFormatContext* raw = nullptr;
    const QByteArray url = path.toUtf8();
    // Successful calls leave errno alone, so an old ENOMEM would make an unrelated external error
    // look like lack of memory.
    errno = 0;
    int status = avformat_open_input(&raw, url.constData(), nullptr, nullptr);
    // On failure avformat_open_input has already freed the context, so ownership is taken only on
    // success.
    media::InputContextPtr input(status < 0 ? nullptr : raw);
    if (input) {
        errno = 0;
        status = avformat_find_stream_info(input.get(), nullptr);
    }
    // Read before returning, because closing the input on the way out may change errno.
    if (error)
        *error = status < 0 ? failureCode(status) : 0;
    if (status < 0)
        return {};
    return input;
}

media::CodecContextPtr openDecoder(const AVStream* stream, int threads, int* error)
{
    const auto fail = [error](int code) {
        if (error)
            *error = code;
        return media::CodecContextPtr();
    };
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return fail(AVERROR_DECODER_NOT_FOUND);
    media::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context)
        return fail(AVERROR(ENOMEM));
    if (const int copied = avcodec_parameters_to_context(context.get(), stream->codecpar); copied < 0)
        return fail(copied);
    // Zero lets FFmpeg choose the thread count. Like pkt_timebase, which tells the decoder the
    // unit of packet timestamps, it has to be set before the codec is opened.
    context->thread_count = threads;
    context->pkt_timebase = stream->time_base;
    errno = 0;
    if (const int opened = avcodec_open2(context.get(), codec, nullptr); opened < 0)
        return fail(failureCode(opened));
    if (error)
        *error = 0;
    return context;
}

} // namespace ostrel
