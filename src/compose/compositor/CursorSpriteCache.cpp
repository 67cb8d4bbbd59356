/*
 * Builds the sprite set for the overlays from cached parts: the arrow is tried once, the recorded
 * shapes are decoded as a batch. The cache compares only the number of shapes, not their content.
 */
#include "compose/compositor/CursorSpriteCache.h"

#include "compose/compositor/SpriteTextures.h"

#include <QByteArray>
#include <QImage>

namespace ostrel {

std::optional<CursorSprite> CursorSpriteCache::decode(const CursorShape& shape, GpuDevice& device)
{
    const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(shape.png));
    QImage image;
    if (png.isEmpty() || !image.loadFromData(png, "PNG") || image.isNull())
        return std::nullopt;
    GpuTextureRef texture = device.createTexture(image);
    if (!texture)
        return std::nullopt;
    return CursorSprite{texture, QSizeF(shape.w, shape.h), QPointF(shape.hotX, shape.hotY)};
}

CursorSpriteSet CursorSpriteCache::sprites(const std::vector<CursorShape>& shapes, bool alwaysPointer)
{
    // The count starts at -1, so the first call gets here even with an empty list.
    if (int(shapes.size()) != shapeSpriteCount_) {
        shapes_.clear();
        for (const CursorShape& shape : shapes)
            shapes_.push_back(decode(shape, device_));
        shapeSpriteCount_ = int(shapes.size());
    }
    // Tests the outer optional: a failed attempt leaves an empty inner one and isn't repeated.
    if (!arrow_)
        arrow_ = makeCursorSprite(device_);
    return CursorSpriteSet{*arrow_, shapes_, alwaysPointer};
}

} // namespace ostrel
