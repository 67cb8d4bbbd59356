// The zones of the direct scene pass, checked on the CPU pixel by pixel: no
// pixel is left out, the outside never reaches a pixel the card covers, and
// the interior holds only pixels deep inside the content.

#include "compose/compositor/GlCompositor.h"
#include "compose/compositor/SceneZones.h"
#include "compose/support/SceneReference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::test {
namespace {

constexpr int zoneWidth = 320;
constexpr int zoneHeight = 180;

// The card is 280 × 156 in the 320 × 180 target, leaving margins of 20 pixels at the sides and 12
// above and below, enough for an outside zone when flat.
Uniforms zoneLook()
{
    Uniforms u;
    u.canvasSize = {zoneWidth, zoneHeight};
    u.frameCenter = {zoneWidth / 2.0f, zoneHeight / 2.0f};
    u.frameHalfSize = {140, 78};
    u.focus = u.frameCenter;
    u.zoom = 1;
    u.cornerRadius = 10;
    u.cornerStyle = 1;
    u.shadowOpacity = 0.4f;
    u.shadowSoftness = 8;
    u.cropSize = {1, 1};
    u.videoSize = {zoneWidth, zoneHeight};
    u.linearBlend = 1;
    return u;
}

// A pose turned about x and y, seen from distance d (canvas pixels), as the
// record's inverse.
void turn(Uniforms& u, double rxDegrees, double ryDegrees, double d)
{
    const double rx = rxDegrees * M_PI / 180, ry = ryDegrees * M_PI / 180;
    // Takes a card point (x, y, 1), relative to the card's centre, to a canvas offset after
    // division by the third row. With both angles zero it is d times the identity, so the division
    // gives the point back unchanged.
    const double f[3][3] = {{d * std::cos(ry), d * std::sin(rx) * std::sin(ry), 0},
                            {0, d * std::cos(rx), 0},
                            {std::sin(ry), -std::sin(rx) * std::cos(ry), d}}; // [row][column]
    const double det = f[0][0] * (f[1][1] * f[2][2] - f[1][2] * f[2][1])
                     - f[0][1] * (f[1][0] * f[2][2] - f[1][2] * f[2][0])
                     + f[0][2] * (f[1][0] * f[2][1] - f[1][1] * f[2][0]);
    double inv[3][3]; // [row][column]
    // The inverse as transposed cofactors over the determinant. Taking the indices cyclically,
    // modulo 3, builds the alternating signs in, so none are written out.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv[r][c] = (f[(c + 1) % 3][(r + 1) % 3] * f[(c + 2) % 3][(r + 2) % 3]
                         - f[(c + 1) % 3][(r + 2) % 3] * f[(c + 2) % 3][(r + 1) % 3]) / det;
    // Each tiltInv vector holds one column of the inverse, the layout in which cardPointAt() sums
    // them; swapping rows and columns would describe another pose.
    u.tiltOn = 1;
    u.tiltInv0 = {float(inv[0][0]), float(inv[1][0]), float(inv[2][0]), 0};
    u.tiltInv1 = {float(inv[0][1]), float(inv[1][1]), float(inv[2][1]), 0};
    u.tiltInv2 = {float(inv[0][2]), float(inv[1][2]), float(inv[2][2]), float(d)};
}

// The three cross products share a sign when the point is inside, so either winding is accepted.
// The small tolerance counts points on an edge as inside, which keeps a pixel centre on the seam
// of two triangles from being seen as a gap.
bool inTriangle(const QPointF& p, const QPointF& a, const QPointF& b, const QPointF& c)
{
    auto side = [&](const QPointF& from, const QPointF& to) {
        return (to.x() - from.x()) * (p.y() - from.y()) - (to.y() - from.y()) * (p.x() - from.x());
    };
    const double ab = side(a, b), bc = side(b, c), ca = side(c, a);
    const double eps = 1e-7;
    return (ab >= -eps && bc >= -eps && ca >= -eps) || (ab <= eps && bc <= eps && ca <= eps);
}

// Every three points form one triangle. Comparing i + 2 with the size, not i with size - 2, keeps
// an empty list from wrapping round the unsigned size.
bool inZone(const std::vector<QPointF>& triangles, const QPointF& p)
{
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        if (inTriangle(p, triangles[i], triangles[i + 1], triangles[i + 2]))
            return true;
    return false;
}

struct CardPoint {
    double x = 0, y = 0;
    bool front = false;
};

// The card point a target pixel centre (GL rows) shows, as the scene pass maps it.
CardPoint cardPointAt(const Uniforms& u, double x, double glY)
{
    // GL rows count from the bottom and the canvas from the top: row centre 0.5 becomes 179.5.
    const double cx = x, cy = zoneHeight - glY;
    // Undoes the zoom about the focus and makes the point relative to the card's centre. With zoom
    // 3, focus x 60 and card centre x 160, the pixel centre 160.5 gives 0.5 / 3 + 60 - 160, about
    // -99.8.
    double qx = (cx - u.canvasSize.x * 0.5) / u.zoom + u.focus.x - u.frameCenter.x;
    double qy = (cy - u.canvasSize.y * 0.5) / u.zoom + u.focus.y - u.frameCenter.y;
    if (u.tiltOn < 0.5f)
        return {qx, qy, true};
    const double vx = u.tiltInv0.x * qx + u.tiltInv1.x * qy + u.tiltInv2.x;
    const double vy = u.tiltInv0.y * qx + u.tiltInv1.y * qy + u.tiltInv2.y;
    const double vz = u.tiltInv0.z * qx + u.tiltInv1.z * qy + u.tiltInv2.z;
    // A point at or behind the viewer has no place on the card. The negated comparison also turns
    // away NaN, which would pass a plain vz <= 1e-6 test.
    if (!(vz > 1e-6))
        return {};
    return {vx / vz, vy / vz, true};
}

TEST(SceneZones, CoverEveryPixelWithAVariantThatFitsIt)
{
    struct ZoneCase {
        const char* name;
        void (*change)(Uniforms&);
        bool outside; // whether an outside zone is expected
    };
    const ZoneCase cases[] = {
        {"flat", [](Uniforms&) {}, true},
        {"inset, circular corners", [](Uniforms& u) { u.contentInset = 6; u.cornerStyle = 0; }, true},
        {"turned a little", [](Uniforms& u) { turn(u, 6, -10, 500); }, true},
        {"turned steeply", [](Uniforms& u) { turn(u, 35, 55, 400); }, true},
        {"zoomed past the edges", [](Uniforms& u) { u.zoom = 3; u.focus = {60, 40}; }, true},
        {"turned and zoomed", [](Uniforms& u) { turn(u, -20, 30, 400); u.zoom = 1.7f; u.focus = {250, 120}; }, true},
        {"partly behind the viewer", [](Uniforms& u) { turn(u, 0, 75, 60); }, false},
        {"half faded", [](Uniforms& u) { u.cardAlpha = 0.5f; }, true},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        Uniforms look = zoneLook();
        c.change(look);
        // The zones and the distances below must start from the same sanitized values, or they
        // could disagree about the outline.
        const Uniforms u = GlCompositor::sanitized(look);
        const SceneZones zones = SceneZones::of(u, {zoneWidth, zoneHeight});
        // The one case without an outside zone is turned 75 degrees at distance 60: at x = -140
        // the divisor is about 60 - 135 = -75, so part of the card lies behind the viewer.
        EXPECT_EQ(!zones.outside.empty(), c.outside);
        // A card below full opacity must have no interior, although its outside zone remains;
        // without an outside zone there is no interior either.
        EXPECT_EQ(zones.interior.empty(), u.cardAlpha < 1 || !c.outside);
        const bool continuous = u.cornerStyle >= 0.5f;
        // The content's outline follows the rule in sceneAt(): an inset of 6 leaves half sizes of
        // 134 × 72 and a radius of 4.
        const double contentHalfW = std::max(u.frameHalfSize.x - u.contentInset, 0.5f);
        const double contentHalfH = std::max(u.frameHalfSize.y - u.contentInset, 0.5f);
        const double contentRadius = std::max(u.cornerRadius - std::max(u.contentInset, 0.0f), 0.0f);
        int gaps = 0, outsideOnCard = 0, interiorOffContent = 0, interiorPixels = 0;
        for (int y = 0; y < zoneHeight; ++y) {
            for (int x = 0; x < zoneWidth; ++x) {
                const QPointF centre(x + 0.5, y + 0.5);
                const bool outside = inZone(zones.outside, centre);
                const bool interior = inZone(zones.interior, centre);
                // Only a pixel in none of the three zones counts as a gap; one that lies in two of
                // them is not counted here.
                if (!outside && !interior && !inZone(zones.rim, centre))
                    ++gaps;
                const CardPoint q = cardPointAt(u, centre.x(), centre.y());
                const double card = roundedRectDistance(q.x, q.y, u.frameHalfSize.x, u.frameHalfSize.y,
                                                        u.cornerRadius, continuous) * u.zoom;
                // Coverage fades out half a pixel beyond the outline, so a distance of 0.4 still
                // means a tenth of the card. The front check must stay: a point behind the viewer
                // comes back as (0, 0), which would measure as deep inside the card.
                if (outside && q.front && card < 0.5)
                    ++outsideOnCard;
                if (interior) {
                    ++interiorPixels;
                    const double content = roundedRectDistance(q.x, q.y, contentHalfW, contentHalfH, contentRadius,
                                                                continuous) * u.zoom;
                    // From -0.5 inwards both coverages are full, so neither the background nor the
                    // frame band shows through.
                    if (!q.front || card > -0.5 || content > -0.5)
                        ++interiorOffContent;
                }
            }
        }
        EXPECT_EQ(gaps, 0);
        EXPECT_EQ(outsideOnCard, 0);
        EXPECT_EQ(interiorOffContent, 0);
        // Keeps the interior check from passing on nothing: a zone that has triangles must also
        // hold pixel centres.
        EXPECT_EQ(interiorPixels > 0, !zones.interior.empty());
    }
}

} // namespace
} // namespace ostrel::test
