/*
 * Maps each player failure to a translation-free text for the user, optionally followed by
 * FFmpeg's own words in brackets.
 */
#include "platform/media/player/PlayerError.h"

#include "platform/media/EmptyStream.h"
#include "platform/media/FfmpegError.h"

namespace ostrel::player {

QString message(PlayerError error)
{
    switch (error) {
    case PlayerError::cannotOpen:
        return QStringLiteral("The media file could not be opened.");
    case PlayerError::noPlayableStream:
        return QStringLiteral("The media file has no video or audio that can be played.");
    case PlayerError::damaged:
        return QStringLiteral("The media file is damaged: part of it cannot be played.");
    case PlayerError::noPictures:
        return media::noPicturesText();
    }
    // Reached only by a value outside the enumerators, which gives an empty text.
    return {};
}

QString message(PlayerError error, int ffmpegError)
{
    // FFmpeg's text is appended whatever the error code is.
    return message(error) + QStringLiteral(" (") + ffmpegErrorText(ffmpegError) + QLatin1Char(')');
}

}  // namespace ostrel::player
