#pragma once
// Where a stream's data ends in a file cut short. A recording that stopped by
// a crash keeps the index of its last fragment, but part of that fragment's
// samples never reached the disk. The first such sample is the end of the
// stream: everything before it decodes, and reading on would only meet
// "partial file" errors that are no damage of what was recorded.
//
// A file whose one index lists every sample (a movie written whole, its index
// before or after its data) was complete once: when its samples run past the
// end of the file, the file lost data (a copy broken off), and reaching them
// is damage to report, not the end of the movie.

extern "C" {
#include <libavformat/avformat.h>
}

#include <QString>

#include <cstdint>

namespace ostrel::media {

struct ReadableEnd {
    // The decoding timestamp (in the stream's time base) of the first sample
    // whose bytes lie beyond the end of the file; INT64_MAX when the file
    // holds every sample (or its size cannot be told).
    int64_t timestamp = INT64_MAX;
    // That sample is listed by the file's main index, not by a fragment's.
    bool damaged = false;
};

// FFmpeg's error code that stands for data lost at a damaged readable end,
// and how that loss reads in a message.
inline constexpr int kDataCutShortError = AVERROR_EOF;
QString dataCutShortText();

// Reads only the demuxer's index.
ReadableEnd readableEnd(AVFormatContext* format, AVStream* stream);

// Whether `packet`, read from that stream, lies at or past the readable end.
bool pastReadableEnd(const AVPacket& packet, int64_t readableEnd);

}  // namespace ostrel::media
