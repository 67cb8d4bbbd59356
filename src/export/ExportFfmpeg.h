#pragma once
// The FFmpeg steps the export shares, on the media library's owners: the
// conversion of an FFmpeg status code into an ExportFailure that keeps the
// library's own text, allocations that throw, and opening a file to read.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/media/FfmpegHandles.h"
#include "platform/media/FilterGraph.h"

#include <QString>

#include <memory>

namespace ostrel {

// Like media::makeFrame() and media::makePacket(), but throw std::bad_alloc
// instead of returning nothing.
media::FramePtr allocateFrame();
media::PacketPtr allocatePacket();

// FFmpeg's code of a failed call, read right after it (errno still that of
// the call): AVERROR(ENOMEM) also when a library under FFmpeg ran out of
// memory and FFmpeg only says "external library" or "try again" (x264 failing
// to allocate, a thread without room for its stack), which errno tells.
int failureCode(int code);

// Throws ExportFailure("<what>: <FFmpeg's text>") when code is negative, or
// ExportError::outOfMemory(what) when it ran out of memory (failureCode);
// returns code otherwise. Call it right on the call it checks.
int checkFfmpeg(int code, const char* what);

// A configured filter graph; throws ExportFailure("<what>: <FFmpeg's text>")
// when it cannot be built.
std::unique_ptr<media::FilterGraph> openFilterGraph(const media::FilterGraph::Settings& settings, const char* what);

// Opens a media file for reading (nothing when it cannot be opened or probed,
// with FFmpeg's error code in `error` when given).
media::InputContextPtr openInput(const QString& path, int* error = nullptr);
// A decoder for a stream of an open input, with automatic threading.
// Nothing when the codec is unknown or refuses to open, with the reason in
// `error` when given (failureCode's).
media::CodecContextPtr openDecoder(const AVStream* stream, int threads = 0, int* error = nullptr);

} // namespace ostrel
