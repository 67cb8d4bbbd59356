#pragma once
// Whether a stream of an opened file holds no sample that can be read: a
// recording killed before its first fragment reached the disk has a header
// that names its picture stream and nothing else, which FFmpeg opens as a
// stream of length 0 without a word.

extern "C" {
#include <libavformat/avformat.h>
}

#include <QString>

namespace ostrel::media {

// True when the file holds no readable sample of stream: none is listed, or
// the first listed one lies past the end of a file cut short. A stream
// without an index is read from a second opening of the file, so the
// caller's reading position stays where it is.
bool holdsNoSamples(AVFormatContext* format, AVStream* stream);

// True when the movie at path opens and names a picture stream that holds
// no sample. A file that does not open, or has no picture stream, is not
// such a movie: whoever reads it tells of that.
bool movieHoldsNoPictures(const QString& path);

// How the player and the export tell of a movie whose picture stream holds
// no sample.
QString noPicturesText();

}  // namespace ostrel::media
