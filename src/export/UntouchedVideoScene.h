#pragma once
// Whether a scene shows the recording's picture exactly as decoded over the
// whole canvas, so that only its overlays need drawing: the card covers the
// canvas one video pixel to one output pixel (no zoom, crop, inset, corners,
// tilt or glare, not faded), nothing on the card changes the video (no masks,
// no Display P3 conversion), and no chip is drawn (a chip's frosted backdrop
// is made from the scene under it). Linear blending alone leaves the video
// as it is: the scene converts it to linear light and back.

#include "compose/compositor/GlCompositor.h"

#include <QSize>

namespace ostrel {

bool sceneLeavesVideoUntouched(const GlCompositor::Sample& scene, QSize canvas);

} // namespace ostrel
