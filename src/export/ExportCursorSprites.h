#pragma once
// The recording's cursor images as GPU sprites, made once per export before
// the first frame: our arrow, and one entry per recorded shape at the same
// index (absent where the image cannot be decoded, so the shape-change log's
// indices keep pointing at the right entries). Sizes and hot spots are the
// recorded values in points, not the images' pixel sizes.
//
// Thread: the device's, with its context current. Never fails as a whole.

#include "compose/composer/CursorSprite.h"
#include "compose/gpu/GpuDevice.h"

#include <optional>
#include <string>

namespace ostrel {

// One recorded shape: base64 PNG, size and hot spot in points.
std::optional<CursorSprite> recordedCursorSprite(const std::string& png, QSizeF pointSize, QPointF hotspot,
                                                 GpuDevice& device);
std::optional<CursorSprite> arrowCursorSprite(GpuDevice& device);

// Shapes: any list of records with png, w, h, hotX and hotY (the recording's
// CursorShape, or the cursor track's copy of it).
template <typename Shapes>
CursorSpriteSet cursorSpriteSet(const Shapes& shapes, bool alwaysPointer, GpuDevice& device)
{
    CursorSpriteSet set;
    set.arrow = arrowCursorSprite(device);
    for (const auto& shape : shapes)
        set.shapes.push_back(recordedCursorSprite(shape.png, QSizeF(shape.w, shape.h), QPointF(shape.hotX, shape.hotY), device));
    set.alwaysPointer = alwaysPointer;
    return set;
}

} // namespace ostrel
