#pragma once
// Copies the sound of a movie into an .m4a file of its own, without
// re-encoding. Blocks the calling thread (run it off the main thread).
// Failure: false with a message when the movie cannot be read, has no sound,
// or the file cannot be written; a file left half-written is removed.

#include <QString>

namespace ostrel::media {

class AudioTrackExtractor {
public:
    static bool extract(const QString& moviePath, const QString& audioPath, QString* error);
};

} // namespace ostrel::media
