#pragma once

#include <QString>

namespace ostrel::player {

// Failures a player reports for its item.
enum class PlayerError {
    cannotOpen,    // the file is missing or unreadable
    noPlayableStream,  // neither a video nor an audio stream can be decoded
    damaged,       // part of the file could not be read or decoded
    noPictures,    // a video stream without a single picture (a recording killed at once)
};

QString message(PlayerError error);
// The message with FFmpeg's own text for `ffmpegError` after it.
QString message(PlayerError error, int ffmpegError);

}  // namespace ostrel::player
