#pragma once
// Whether a stream of an opened file holds no sample that can be read: a
// recording killed before its first fragment reached the disk has a header
// that names its picture stream and nothing else, which FFmpeg opens as a
// stream of length 0 without a word.

extern "C" {
#include <libavformat/avformat.h>
}

#include <QString>

#include <optional>

namespace ostrel::media {

// True when the file holds no readable sample of stream: none is listed, or
// the first listed one lies past the end of a file cut short. A stream
// without an index is read from a second opening of the file, so the
// caller's reading position stays where it is.
bool holdsNoSamples(AVFormatContext* format, AVStream* stream);

// What a movie that opens lacks of pictures: a picture stream at all (a
// file of sound only; a sound file's cover picture is no picture stream), or
// any sample in the one it names. None when it holds pictures, and when it
// does not open or names no stream: whoever reads it tells of that.
enum class MissingPictures { stream, samples };
std::optional<MissingPictures> missingPictures(const QString& path);

// Whether the app's own file at path opens and its sound stream holds a
// readable sample: a companion whose writing broke off (a full disk) still
// plays up to there. A link at the name, or anything but a regular file,
// holds none and is not read (PrivateInput).
bool holdsSound(const QString& path);

// How the player and the export tell of a movie whose picture stream holds
// no sample.
QString noPicturesText();
// How the editor tells of a file that holds sound only.
QString noPictureStreamText();

}  // namespace ostrel::media
