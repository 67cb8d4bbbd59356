#include "platform/media/player/PlayerError.h"

namespace ostrel::player {

QString message(PlayerError error)
{
    switch (error) {
    case PlayerError::cannotOpen:
        return QStringLiteral("The media file could not be opened.");
    case PlayerError::noPlayableStream:
        return QStringLiteral("The media file has no video or audio that can be played.");
    }
    return {};
}

}  // namespace ostrel::player
