/*
 * Decodes recorded cursor images and uploads them as textures, giving nullopt at the first step
 * that fails, so a bad image costs one sprite and not the export.
 */
#include "export/ExportCursorSprites.h"

#include "compose/compositor/SpriteTextures.h"

#include <QByteArray>
#include <QImage>

namespace ostrel {

std::optional<CursorSprite> recordedCursorSprite(const std::string& png, QSizeF pointSize, QPointF hotspot,
                                                 GpuDevice& device)
{
    // Without the abort flag Qt skips invalid characters and would pass damaged bytes on to the
    // PNG reader.
    const auto decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(png), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(*decoded, "PNG") || image.isNull())
        return std::nullopt;
    GpuTextureRef texture = device.createTexture(image);
    if (!texture)
        return std::nullopt;
    return CursorSprite{texture, pointSize, hotspot};
}

std::optional<CursorSprite> arrowCursorSprite(GpuDevice& device)
{
    return makeCursorSprite(device);
}

} // namespace ostrel
