#pragma once
// The target split by how much of the scene each pixel needs, so that the
// direct scene pass can give each part its own variant of the program:
//   outside   — off the card: the background and the card's shadow only;
//   rim       — the card's edge and band: the whole scene;
//   interior  — well inside the content's straight edges, clear of its
//               corners (the card opaque): the video only.
// Each zone is a list of triangles (three points each) in target pixels with
// GL's bottom-up rows. Neighbouring zones overlap by about a pixel and never
// leave a gap: the outside stops a pixel short of the card's anti-aliased
// edge, the rim reaches a pixel beyond it and into the interior, and on the
// overlap both variants give the same pixel. The rim is the whole target
// when part of the card lies behind the viewer. Pure value code, any thread.

#include "compose/composer/Uniforms.h"

#include <QPointF>
#include <QSize>

#include <vector>

namespace ostrel {

struct SceneZones {
    std::vector<QPointF> outside;
    std::vector<QPointF> rim;
    std::vector<QPointF> interior;

    // uniforms sanitized (GlCompositor::sanitized).
    static SceneZones of(const Uniforms& uniforms, QSize targetSize);
};

} // namespace ostrel
