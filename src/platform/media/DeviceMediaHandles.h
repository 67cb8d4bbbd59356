#pragma once
// Helpers shared by the audio and device wrappers: the library's error text
// for messages and the encoder's send/receive loop.

#include "platform/media/FfmpegHandles.h"

#include <QString>

#include <functional>
#include <memory>

namespace ostrel::media {

// Frames shared between a reader and its consumers (preview, writer).
using SharedFrame = std::shared_ptr<const AVFrame>;

// "<what>: <FFmpeg's own text>".
QString mediaError(const QString& what, int code);

// Sends one frame (nullptr: drain) to an encoder and hands every packet it
// gives back to sink, which returns false to stop. Returns 0, an FFmpeg
// error code, or 1 when the sink stopped.
int encodeFrame(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet,
                const std::function<bool(AVPacket*)>& sink);

} // namespace ostrel::media
