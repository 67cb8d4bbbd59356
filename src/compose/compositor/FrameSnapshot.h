#pragma once
// A still of the edited recording at one source time, composed offscreen at
// 1080 pixels on the short side: the exact video frame decoded with FFmpeg,
// the frame composer's scene, pointer, caption and annotation chips (no
// camera bubble: the camera video is not part of a copied frame), drawn by
// a compositor of its own and read back.
//
// Thread: the GUI thread (the offscreen GL context needs it). It blocks while
// the frame is decoded and until the GPU has finished. Failure: a null image,
// with no message, when the frame cannot be decoded or GL cannot make the
// compositor, a texture or the target; a background image, a cursor shape or
// a text sprite that cannot be made is left out of an otherwise whole frame.

#include "compose/composer/FrameComposer.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace ostrel {

struct FrameSnapshotRequest {
    QString videoPath;                    // the screen movie
    QSize videoSize;                      // its pixel size
    double seconds = 0;                   // source time of the frame
    std::optional<double> aspectRatio;    // the editor's output aspect, when chosen
    double croppedAspect = 16.0 / 9.0;    // else the video's aspect after the crop
    bool alwaysPointerCursor = false;
    // The editor's snapshot of its state for a canvas and video size.
    std::function<FrameComposer(QSizeF canvasSize, QSizeF videoSize)> makeComposer;
};

namespace FrameSnapshot {

// 1080 on the short side, the long side rounded to the nearest even number
// of pixels (an odd one loses a pixel).
QSize outputSize(double aspect);

// The frame shown at `seconds` (the last one starting at or before it), as
// RGBA converted with the frame's matrix and range as the player does; null
// when the file or the time cannot be decoded.
QImage decodeFrame(const QString& videoPath, double seconds);

// Premultiplied RGBA of the output size, transparency kept; null on failure.
QImage render(const FrameSnapshotRequest& request);

} // namespace FrameSnapshot

} // namespace ostrel
