/*
 * Deleters that let std::unique_ptr hold FFmpeg structs, with an alias pairing each struct with
 * its deleter. unique_ptr calls a deleter only for a non-null pointer, so none of them checks for
 * null. Input and output share the type AVFormatContext but must be closed differently, hence two
 * aliases for it.
 */
#pragma once
// Owners for the FFmpeg handles of the offline audio render: each frees its
// handle with the matching FFmpeg call when it goes out of scope.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <memory>

namespace ostrel::ffmpeg {

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputCloser {
    void operator()(AVFormatContext* context) const
    {
        // pb is null if no file was opened or avio_closep has already run; with AVFMT_NOFILE the
        // format does its own I/O and leaves nothing here to close.
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        // Comes last, because it frees the context that holds pb and does not close pb itself.
        avformat_free_context(context);
    }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct GraphFreer {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct InOutFreer {
    void operator()(AVFilterInOut* inOut) const { avfilter_inout_free(&inOut); }
};

using InputContext = std::unique_ptr<AVFormatContext, InputCloser>;
using OutputContext = std::unique_ptr<AVFormatContext, OutputCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecFreer>;
using FilterGraph = std::unique_ptr<AVFilterGraph, GraphFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using FilterInOut = std::unique_ptr<AVFilterInOut, InOutFreer>;

} // namespace ostrel::ffmpeg
