#pragma once
// Where a stream's data ends in a file cut short. A recording that stopped by
// a crash keeps the index of its last fragment, but part of that fragment's
// samples never reached the disk. The first such sample is the end of the
// stream: everything before it decodes, and reading on would only meet
// "partial file" errors that are no damage of what was recorded.

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>

namespace ostrel::media {

// The decoding timestamp (in the stream's time base) of the first sample of
// `stream` whose bytes lie beyond the end of the file; INT64_MAX when the
// file holds every sample (or its size cannot be told). Reads only the
// demuxer's index.
int64_t readableEndTimestamp(AVFormatContext* format, AVStream* stream);

// Whether `packet`, read from that stream, lies at or past the readable end.
bool pastReadableEnd(const AVPacket& packet, int64_t readableEnd);

}  // namespace ostrel::media
