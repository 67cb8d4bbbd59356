#pragma once
// The demuxer that probing a media file opened, kept for the file's first
// video decoder: parsing an hour-long movie's index again would cost as
// much as the probe itself.

#include "platform/media/FfmpegHandles.h"

namespace ostrel::player {

struct ProbedInput {
    media::InputContextPtr format;
};

}  // namespace ostrel::player
