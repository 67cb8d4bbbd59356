#pragma once
// A movie's length in seconds from its start, as the editor and the export
// both read it: the container's duration (after its start time), else its
// longest stream's.

extern "C" {
#include <libavformat/avformat.h>
}

namespace ostrel::media {

double containerDuration(const AVFormatContext& format);

}  // namespace ostrel::media
