#pragma once
// The direct scene's zones (SceneZones) laid out in one vertex list for
// drawing part by part: each part of the target draws, per zone, only the
// triangles that reach into it (the vertex shader runs for every vertex a
// draw names, and the interior's mesh would otherwise be set up again for
// every part). Parts away from the masks are drawn with the variants that
// leave the masks out; the parts within a mask area with that area's own.
// Pure value code, any thread.

#include "compose/compositor/MaskAreas.h"
#include "compose/compositor/SceneZones.h"

#include <QRect>
#include <QSize>

#include <vector>

namespace ostrel {

struct ZoneMesh {
    enum Zone { outside, rim, interior, zoneCount };
    struct PartDraw {
        QRect part;        // target pixels, GL rows; the draw's scissor
        int nearArea = -1; // index of the mask area it lies in; -1: far from the masks
        int first[zoneCount] = {};
        int count[zoneCount] = {};
    };
    // Points (x, y in 0…1 of the target); the whole outside zone comes first
    // (outsideCount points), for a caller that draws it into a layer of its own.
    std::vector<float> points;
    int outsideCount = 0;
    std::vector<PartDraw> draws;

    // parts: where to draw (target pixels, GL rows); masks: the record's mask
    // areas, or none when it has no masks.
    static ZoneMesh build(const SceneZones& zones, const std::vector<QRect>& parts,
                          const std::vector<MaskArea>& masks, QSize targetSize);
};

} // namespace ostrel
