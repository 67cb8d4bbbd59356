#pragma once
// Keeps the direct scene's outside zone (the background and the card's
// shadow, off the card) in a texture while nothing that shapes it changes,
// so that a still look copies those pixels instead of working them out
// again each frame. It only decides; the compositor draws. A frame whose
// outside differs from the last one's is drawn as usual; the second frame
// alike draws it into the texture once, and later ones copy it.
//
// What shapes the outside: the record without the video's, the masks',
// the band's and the glare's fields, the target size, and the background
// image (the same texture, not uploaded to since). Pure value code, any
// thread.

#include "compose/composer/Uniforms.h"
#include "compose/gpu/GpuTexture.h"

#include <QSize>

namespace ostrel {

class OutsideLayerCache {
public:
    enum class Step {
        draw, // work the outside out as usual
        fill, // draw it into the texture, then copy it (call filled() once done)
        copy, // the texture holds it
    };

    // uniforms sanitized (GlCompositor::sanitized).
    Step step(const Uniforms& uniforms, QSize targetSize, const GpuTextureRef& background);
    void filled() { filled_ = true; }
    // The texture was lost or could not be drawn: start again.
    void forget();

    // The record with every field the outside does not read set to its default.
    static Uniforms shapeOf(const Uniforms& uniforms);

private:
    Uniforms shape_;
    QSize size_;
    GpuTextureRef background_; // held, so that its name is not reused while kept
    unsigned backgroundRevision_ = 0;
    bool seen_ = false;   // the last frame had this outside
    bool filled_ = false; // the texture holds it
};

} // namespace ostrel
