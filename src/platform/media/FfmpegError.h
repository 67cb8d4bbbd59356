#pragma once
// FFmpeg's own text for one of its status codes (a negative AVERROR), the
// one conversion every FFmpeg user of ours goes through.

#include <QString>

namespace ostrel {

QString ffmpegErrorText(int code);

} // namespace ostrel
