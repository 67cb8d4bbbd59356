/*
 * Cuts the target into draws, each far from the masks or inside one mask area, then copies for
 * each draw and zone the triangles that may touch it. The cutting must be finished first, as the
 * second step walks the list of draws and fills in their vertex ranges.
 */
#include "compose/compositor/ZoneMesh.h"

#include "compose/compositor/RectArithmetic.h"

#include <algorithm>

namespace ostrel {

namespace {

bool reaches(const QPointF& a, const QPointF& b, const QPointF& c, const QRectF& area)
{
    const double left = std::min({a.x(), b.x(), c.x()}), right = std::max({a.x(), b.x(), c.x()});
    const double low = std::min({a.y(), b.y(), c.y()}), high = std::max({a.y(), b.y(), c.y()});
    // Compares bounding boxes only, edges included, so it may keep a triangle that misses the area
    // but does not drop one that touches it.
    return !(right < area.left() || left > area.right() || high < area.top() || low > area.bottom());
}

} // namespace

ZoneMesh ZoneMesh::build(const SceneZones& zones, const std::vector<QRect>& parts, const std::vector<MaskArea>& masks,
                         QSize size)
{
    ZoneMesh mesh;
    std::vector<QRect> maskBounds;
    for (const MaskArea& area : masks)
        maskBounds.push_back(area.bounds);
    for (const QRect& part : subtracted(parts, maskBounds))
        mesh.draws.push_back({part});
    for (size_t area = 0; area < masks.size(); ++area)
        for (const QRect& part : parts)
            if (const QRect cut = masks[area].bounds.intersected(part); !cut.isEmpty())
                mesh.draws.push_back({cut, int(area)});

    auto addPoint = [&](const QPointF& point) {
        // Scales pixels to the 0…1 range: x = 480 in a 1920 wide target becomes 0.25. The size is
        // a divisor, so it must not be empty.
        mesh.points.push_back(float(point.x() / size.width()));
        mesh.points.push_back(float(point.y() / size.height()));
    };
    for (const QPointF& point : zones.outside)
        addPoint(point);
    mesh.outsideCount = int(zones.outside.size());
    // The order must match enum Zone, which indexes this list.
    const std::vector<QPointF>* zoneList[zoneCount] = {&zones.outside, &zones.rim, &zones.interior};
    for (PartDraw& draw : mesh.draws) {
        // One pixel of slack on each side: a part covering x from 10 to 20 accepts triangles from
        // 9 to 21.
        const QRectF reach = QRectF(draw.part).adjusted(-1, -1, 1, 1);
        for (int zone = 0; zone < zoneCount; ++zone) {
            // Two floats make one vertex, so first and count are in vertices, not floats.
            draw.first[zone] = int(mesh.points.size() / 2);
            const std::vector<QPointF>& triangles = *zoneList[zone];
            for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
                if (!reaches(triangles[i], triangles[i + 1], triangles[i + 2], reach))
                    continue;
                for (size_t corner = i; corner < i + 3; ++corner)
                    addPoint(triangles[corner]);
            }
            draw.count[zone] = int(mesh.points.size() / 2) - draw.first[zone];
        }
    }
    return mesh;
}

} // namespace ostrel
