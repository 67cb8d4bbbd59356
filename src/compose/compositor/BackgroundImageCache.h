#pragma once
// The preview's one background image, loaded from its file and blurred once
// for the sigma the look asks for. A look change that moves the sigma by less
// than half a pixel keeps the texture; a new file or sigma loads and blurs
// again (on the calling thread, waiting for the GPU). A file that cannot be
// read yields nothing and keeps the previous entry.
//
// Thread: the thread that owns the compositor's context, with it current.
#include "compose/compositor/GlCompositor.h"

#include <QString>

#include <optional>

namespace ostrel {

class BackgroundImageCache {
public:
    struct Entry {
        QString path;
        float sigma = 0;
        GpuTextureRef texture;
    };

    static bool reusable(const Entry& entry, const QString& path, float sigma);

    // The texture for the image file at path blurred by sigma.
    GpuTextureRef texture(const std::optional<QString>& path, float sigma, GlCompositor& compositor);
    const std::optional<Entry>& entry() const { return entry_; }

private:
    std::optional<Entry> entry_;
};

} // namespace ostrel
