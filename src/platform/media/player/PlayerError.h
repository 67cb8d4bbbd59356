#pragma once

#include <QString>

namespace ostrel::player {

// Failures a player reports for its item.
enum class PlayerError {
    cannotOpen,    // the file is missing or unreadable
    noPlayableStream,  // neither a video nor an audio stream can be decoded
};

QString message(PlayerError error);

}  // namespace ostrel::player
