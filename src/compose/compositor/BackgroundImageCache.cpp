/*
 * Holds a single entry and answers from it while path and sigma still fit. Otherwise it loads,
 * uploads and blurs, and replaces the entry only once a texture exists.
 */
#include "compose/compositor/BackgroundImageCache.h"

#include <QImage>

#include <cmath>

namespace ostrel {

bool BackgroundImageCache::reusable(const Entry& entry, const QString& path, float sigma)
{
    // Measured against the sigma the texture was made with: made at 10, it serves 10.4 but not
    // 10.5.
    return entry.path == path && std::abs(entry.sigma - sigma) < 0.5f;
}

GpuTextureRef BackgroundImageCache::texture(const std::optional<QString>& path, float sigma, GlCompositor& compositor)
{
    if (!path) {
        entry_.reset();
        return nullptr;
    }
    if (entry_ && reusable(*entry_, *path, sigma))
        return entry_->texture;
    const QImage image(*path);
    if (image.isNull())
        return nullptr;
    GpuTextureRef texture = compositor.device().createTexture(image);
    if (!texture)
        return nullptr;
    if (sigma > 0.5f) {
        if (GpuTextureRef blurred = compositor.blurredImageTexture(texture, sigma))
            texture = blurred;
    }
    entry_ = Entry{*path, sigma, texture};
    return texture;
}

} // namespace ostrel
