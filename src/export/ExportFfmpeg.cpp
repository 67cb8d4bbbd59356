#include "export/ExportFfmpeg.h"

#include "export/ExportError.h"
#include "platform/media/FfmpegError.h"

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

int checkFfmpeg(int code, const char* what)
{
    if (code < 0)
        throw ExportFailure(QString::fromUtf8(what) + QStringLiteral(": ") + ffmpegErrorText(code));
    return code;
}

std::unique_ptr<media::FilterGraph> openFilterGraph(const media::FilterGraph::Settings& settings, const char* what)
{
    media::FilterGraph::Failure failure;
    std::unique_ptr<media::FilterGraph> graph = media::FilterGraph::create(settings, &failure);
    if (!graph)
        checkFfmpeg(failure.code < 0 ? failure.code : AVERROR_UNKNOWN, what);
    return graph;
}

media::InputContextPtr openInput(const QString& path, int* error)
{
    AVFormatContext* raw = nullptr;
    int status = avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr);
    media::InputContextPtr input(status < 0 ? nullptr : raw);
    if (input)
        status = avformat_find_stream_info(input.get(), nullptr);
    if (error)
        *error = status < 0 ? status : 0;
    if (status < 0)
        return {};
    return input;
}

media::CodecContextPtr openDecoder(const AVStream* stream, int threads)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return {};
    media::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return {};
    context->thread_count = threads;
    context->pkt_timebase = stream->time_base;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    return context;
}

} // namespace ostrel
