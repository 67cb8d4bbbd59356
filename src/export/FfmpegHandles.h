#pragma once
// RAII owners of the FFmpeg objects the export uses, and the conversion of an
// FFmpeg status code into an ExportFailure that keeps the library's own text.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QString>

#include <memory>

namespace ostrel {

struct InputFormatDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputFormatDeleter {
    void operator()(AVFormatContext* context) const;
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwsDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct FilterGraphDeleter {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatDeleter>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;

FramePtr makeFrame();
PacketPtr makePacket();

// FFmpeg's text for a status code.
QString ffmpegErrorText(int code);
// Throws ExportFailure("<what>: <FFmpeg's text>") when code is negative;
// returns code otherwise.
int checkFfmpeg(int code, const char* what);

// Opens a media file for reading (nothing when it cannot be opened or probed).
InputFormatPtr openInput(const QString& path);
// A decoder for a stream of an open input, with automatic threading.
// Nothing when the codec is unknown or refuses to open.
CodecContextPtr openDecoder(const AVStream* stream, int threads = 0);

} // namespace ostrel
