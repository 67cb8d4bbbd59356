#pragma once
// Everything one redraw of the live preview composes its picture from: the
// drawable's size, the editor's look and composer, the player's time and
// whether it plays, and the screen and camera pictures taken. Two redraws
// from equal inputs draw the same picture, so the preview compares the
// inputs of now with those of its last redraw and draws nothing new while
// they stay equal.
#include "compose/composer/FrameComposer.h"
#include "platform/media/player/VideoFrame.h"
#include "preview/PreviewEditor.h"

#include <QSize>

#include <optional>

namespace ostrel {

struct PreviewInputs {
    QSize targetSize;
    PreviewEditorState state;
    double t = 0;
    bool playing = false;        // motion blur applies only while the player plays
    player::VideoFrame frame;    // the screen picture drawn (none before the first)
    player::VideoFrame cameraFrame; // the camera picture, while the bubble shows
    std::optional<FrameComposer> composer; // none without an editor
    bool operator==(const PreviewInputs&) const = default;
};

} // namespace ostrel
