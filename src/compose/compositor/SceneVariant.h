#pragma once
// The scene pass is compiled in variants so that a frame pays only for what
// it shows (a software renderer runs every branch and every texture read).
// A SceneVariant names one by what it is drawn for; definitions() is the
// preprocessor text compositor_fragment is compiled with.

#include "compose/composer/Uniforms.h"

#include <QByteArray>

namespace ostrel {

struct SceneVariant {
    bool blurredVideo = false; // a blurred copy of the video is bound for the blur masks
    bool writesOutput = false; // writes the finished 8-bit pixels, not the half-float scene
    bool interior = false;     // for pixels well inside the content
    bool outside = false;      // for pixels off the card: background and shadow only
    // For pixels outside every mask area: there the masks only dim the video
    // as far as the highlights have faded in, and are left out when nothing
    // dims.
    bool farFromMasks = false;
    // Near the masks, the slots worked out (bit i for slot i): those whose
    // bounds reach the variant's pixels; the others are 0 there.
    unsigned maskSlots = 0xf;

    QByteArray definitions(const Uniforms& uniforms) const;
};

// The resolve pass's variant: LINEAR, and OPAQUE when nothing of the frame
// can be transparent.
QByteArray resolveDefinitions(const Uniforms& uniforms);

} // namespace ostrel
