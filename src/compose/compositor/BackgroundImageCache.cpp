#include "compose/compositor/BackgroundImageCache.h"

#include <QImage>

#include <cmath>

namespace ostrel {

bool BackgroundImageCache::reusable(const Entry& entry, const QUrl& url, float sigma)
{
    return entry.url == url && std::abs(entry.sigma - sigma) < 0.5f;
}

GpuTextureRef BackgroundImageCache::texture(const std::optional<QUrl>& url, float sigma, GlCompositor& compositor)
{
    if (!url) {
        entry_.reset();
        return nullptr;
    }
    if (entry_ && reusable(*entry_, *url, sigma))
        return entry_->texture;
    // Only local files: a background never reaches out to the network.
    if (!url->isLocalFile())
        return nullptr;
    const QImage image(url->toLocalFile());
    if (image.isNull())
        return nullptr;
    GpuTextureRef texture = compositor.device().createTexture(image);
    if (!texture)
        return nullptr;
    if (sigma > 0.5f) {
        if (GpuTextureRef blurred = compositor.blurredImageTexture(texture, sigma))
            texture = blurred;
    }
    entry_ = Entry{*url, sigma, texture};
    return texture;
}

} // namespace ostrel
