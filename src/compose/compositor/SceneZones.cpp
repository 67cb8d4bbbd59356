#include "compose/compositor/SceneZones.h"

#include "compose/compositor/CardProjection.h"
#include "compose/compositor/SceneConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrel {

namespace {

using Polygon = std::vector<QPointF>;
using Quad = std::array<QPointF, 4>;

double crossOf(const QPointF& a, const QPointF& b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// The card's centred box of the given half size, projected; false when a
// corner does not land in front of the viewer.
bool projectedBox(const CardProjection& projection, double halfW, double halfH, Quad& quad)
{
    const double xs[4] = {-halfW, halfW, halfW, -halfW};
    const double ys[4] = {-halfH, -halfH, halfH, halfH};
    for (int i = 0; i < 4; ++i)
        if (!projection.toTarget(xs[i], ys[i], quad[i]))
            return false;
    return true;
}

double signedArea(const Quad& quad)
{
    double area = 0;
    for (int i = 0; i < 4; ++i)
        area += crossOf(quad[i], quad[(i + 1) % 4]);
    return area / 2;
}

// Keeps the part of a convex polygon where dot(normal, p) <= limit.
Polygon clipped(const Polygon& polygon, const QPointF& normal, double limit)
{
    Polygon kept;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % n];
        const double da = QPointF::dotProduct(normal, a) - limit;
        const double db = QPointF::dotProduct(normal, b) - limit;
        if (da <= 0)
            kept.push_back(a);
        if ((da < 0 && db > 0) || (da > 0 && db < 0))
            kept.push_back(a + (b - a) * (da / (da - db)));
    }
    return kept;
}

void addFan(const Polygon& polygon, std::vector<QPointF>& triangles)
{
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        triangles.push_back(polygon[0]);
        triangles.push_back(polygon[i]);
        triangles.push_back(polygon[i + 1]);
    }
}

// Clips to a box around the target (far enough out that its edges never
// show) so that no coordinate runs away when the card nears the viewer.
Polygon withinReach(Polygon polygon, QSize size)
{
    const double reachX = size.width(), reachY = size.height();
    polygon = clipped(polygon, QPointF(-1, 0), reachX);
    polygon = clipped(polygon, QPointF(1, 0), size.width() + reachX);
    polygon = clipped(polygon, QPointF(0, -1), reachY);
    polygon = clipped(polygon, QPointF(0, 1), size.height() + reachY);
    return polygon;
}

Polygon targetBox(QSize size)
{
    return {QPointF(0, 0), QPointF(size.width(), 0), QPointF(size.width(), size.height()),
            QPointF(0, size.height())};
}

// The target outside a counter-clockwise convex quad: one convex piece per
// edge (outside that edge, inside the ones before it). The pieces overlap
// by a pixel rather than leave slivers between them.
void addOutside(const Quad& quad, QSize size, std::vector<QPointF>& triangles)
{
    QPointF normals[4];
    double limits[4];
    for (int i = 0; i < 4; ++i) {
        const QPointF edge = quad[(i + 1) % 4] - quad[i];
        const double length = std::hypot(edge.x(), edge.y());
        if (!(length > 0))
            return addFan(targetBox(size), triangles);
        normals[i] = QPointF(edge.y(), -edge.x()) / length; // outward
        limits[i] = QPointF::dotProduct(normals[i], quad[i]);
    }
    for (int i = 0; i < 4; ++i) {
        Polygon piece = clipped(targetBox(size), -normals[i], -limits[i]);
        for (int j = 0; j < i && piece.size() >= 3; ++j)
            piece = clipped(piece, normals[j], limits[j] + 1.0);
        addFan(piece, triangles);
    }
}

} // namespace

SceneZones SceneZones::of(const Uniforms& u, QSize size)
{
    SceneZones zones;
    if (size.isEmpty())
        return zones;
    const SceneConstants k = SceneConstants::from(u);
    const CardProjection projection(u, size);
    const double pixel = 1.0 / u.zoom; // a target pixel in card units, untilted

    // Outside the card's box grown by a pixel no pixel shows the card (its
    // anti-aliased edge reaches half a pixel); the rim's box reaches further.
    Quad outer, rimOuter;
    const bool hasOuter = projectedBox(projection, u.frameHalfSize.x + pixel, u.frameHalfSize.y + pixel, outer)
                       && projectedBox(projection, u.frameHalfSize.x + 2 * pixel, u.frameHalfSize.y + 2 * pixel, rimOuter);
    if (!hasOuter || std::abs(signedArea(outer)) < 1) {
        addFan(targetBox(size), zones.rim);
        return zones;
    }
    // Within the content's straight edges, clear of its corners and of the
    // anti-aliased rim ; the rim reaches a pixel further in.
    Quad inner, rimInner;
    const double margin = k.contentShape.z + 2 * pixel;
    const double halfW = std::min<double>(k.contentShape.x, u.frameHalfSize.x) - margin;
    const double halfH = std::min<double>(k.contentShape.y, u.frameHalfSize.y) - margin;
    const bool hasInner = u.cardAlpha >= 1 && halfW - pixel > 0 && halfH - pixel > 0
                       && projectedBox(projection, halfW, halfH, inner)
                       && projectedBox(projection, halfW - pixel, halfH - pixel, rimInner);

    // Counter-clockwise (in GL's rows), the same turn for every quad.
    if (signedArea(outer) < 0) {
        std::reverse(outer.begin(), outer.end());
        std::reverse(rimOuter.begin(), rimOuter.end());
        std::reverse(inner.begin(), inner.end());
        std::reverse(rimInner.begin(), rimInner.end());
    }
    addOutside(outer, size, zones.outside);
    if (hasInner) {
        // Four trapezoids between the rim's boxes; neighbours share corners exactly.
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            addFan(withinReach({rimOuter[i], rimOuter[j], rimInner[j], rimInner[i]}, size), zones.rim);
        }
        addFan(withinReach({inner.begin(), inner.end()}, size), zones.interior);
    } else {
        addFan(withinReach({rimOuter.begin(), rimOuter.end()}, size), zones.rim);
    }
    return zones;
}

} // namespace ostrel
