/*
 * Renders each sprite's picture on the CPU first, then uploads it as a texture on the given device
 * and returns the texture together with the measurements that belong to it.
 */
#include "compose/compositor/SpriteTextures.h"

#include "compose/compositor/ArrowCursorImage.h"
#include "compose/compositor/KeystrokeImage.h"

namespace ostrel {

std::optional<CursorSprite> makeCursorSprite(GpuDevice& device)
{
    const ArrowCursorImage arrow = ArrowCursorImage::render();
    if (arrow.image.isNull() || !device.makeCurrent())
        return std::nullopt;
    GpuTextureRef texture = device.createTexture(arrow.image);
    if (!texture)
        return std::nullopt;
    return CursorSprite{texture, arrow.pointSize, arrow.hotspot};
}

std::optional<KeystrokeSprite> makeKeystrokeSprite(const QString& text, Qt::Alignment alignment, bool light,
                                                   GpuDevice& device)
{
    const QImage image = KeystrokeImage::render(text, alignment, light);
    // Rendering comes before makeCurrent(), so a null image ends the call without touching the
    // context.
    if (image.isNull() || !device.makeCurrent())
        return std::nullopt;
    GpuTextureRef texture = device.createTexture(image);
    if (!texture)
        return std::nullopt;
    return KeystrokeSprite{texture, image.size()};
}

} // namespace ostrel
