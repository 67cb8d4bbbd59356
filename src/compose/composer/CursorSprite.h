#pragma once
// Cursor images handed to the frame composer: the texture with the image's
// size and hot spot in points of the recorded screen (the composer sizes the
// quad from pointSize, never from the texture's pixels).

#include "compose/gpu/GpuTexture.h"

#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace ostrel {

struct CursorSprite {
    GpuTextureRef texture;
    QSizeF pointSize;
    QPointF hotspot; // points from the image's top-left corner

    friend bool operator==(const CursorSprite&, const CursorSprite&) = default;
};

struct CursorSpriteSet {
    std::optional<CursorSprite> arrow;               // our own arrow pointer
    std::vector<std::optional<CursorSprite>> shapes; // one per recorded shape, absent when undecodable
    bool alwaysPointer = false;                      // draw the arrow whatever was recorded

    friend bool operator==(const CursorSpriteSet&, const CursorSpriteSet&) = default;
};

} // namespace ostrel
