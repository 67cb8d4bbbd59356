#pragma once
// The cursor images of the preview: our arrow, made on first use (a failure
// is remembered), and one sprite per recorded cursor shape, decoded from its
// Base64 PNG. Shapes are decoded again only when their number changes; an
// undecodable shape keeps its slot empty so indices stay aligned with the
// recording's.
//
// Thread: the thread that owns the device's context, with it current.
#include "compose/composer/CursorSprite.h"
#include "compose/gpu/GpuDevice.h"
#include "model/RecordingMetadata.h"

#include <optional>
#include <vector>

namespace ostrel {

class CursorSpriteCache {
public:
    explicit CursorSpriteCache(GpuDevice& device) : device_(device) {}

    CursorSpriteSet sprites(const std::vector<CursorShape>& shapes, bool alwaysPointer);
    int shapeSpriteCount() const { return shapeSpriteCount_; }

    static std::optional<CursorSprite> decode(const CursorShape& shape, GpuDevice& device);

private:
    GpuDevice& device_;
    std::optional<std::optional<CursorSprite>> arrow_; // outer: made yet
    std::vector<std::optional<CursorSprite>> shapes_;
    int shapeSpriteCount_ = -1;
};

} // namespace ostrel
