#pragma once
// The FFmpeg owners the export uses, and the conversion of an
// FFmpeg status code into an ExportFailure that keeps the library's own text.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/media/FfmpegHandles.h"

#include <QString>

#include <memory>

namespace ostrel {

// The owners themselves are the media library's; these names are the ones
// the export code reads best with.
using InputFormatPtr = media::InputContextPtr;
using OutputFormatPtr = media::OutputContextPtr;
using CodecContextPtr = media::CodecContextPtr;
using FramePtr = media::FramePtr;
using PacketPtr = media::PacketPtr;
using SwsPtr = media::ScalerPtr;
using FilterGraphPtr = media::FilterGraphPtr;

// Like the media library's, but throw std::bad_alloc instead of returning
// nothing.
FramePtr makeFrame();
PacketPtr makePacket();

// Throws ExportFailure("<what>: <FFmpeg's text>") when code is negative;
// returns code otherwise.
int checkFfmpeg(int code, const char* what);

// Opens a media file for reading (nothing when it cannot be opened or probed).
InputFormatPtr openInput(const QString& path);
// A decoder for a stream of an open input, with automatic threading.
// Nothing when the codec is unknown or refuses to open.
CodecContextPtr openDecoder(const AVStream* stream, int threads = 0);

} // namespace ostrel
