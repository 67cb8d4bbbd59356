/*
 * Inverts the record's tilt matrix once on construction, then maps each card offset through the
 * result, the perspective division, the zoom and the scale to the target.
 */
#include "compose/compositor/CardProjection.h"

#include <cmath>

namespace ostrel {

CardProjection::CardProjection(const Uniforms& u, QSize size)
    : canvasSize_(u.canvasSize), frameCenter_(u.frameCenter), focus_(u.focus), zoom_(u.zoom), size_(size)
{
    // Without tilt the matrix stays the identity, so w is 1 and the division changes nothing.
    if (u.tiltOn < 0.5f)
        return;
    const double m[3][3] = {{u.tiltInv0.x, u.tiltInv1.x, u.tiltInv2.x},
                            {u.tiltInv0.y, u.tiltInv1.y, u.tiltInv2.y},
                            {u.tiltInv0.z, u.tiltInv1.z, u.tiltInv2.z}}; // [row][column]
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                     - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                     + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Cofactors over the determinant, already transposed. The cyclic indices supply the
    // alternating signs, so none are written out.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            forward_[r][c] = (m[(c + 1) % 3][(r + 1) % 3] * m[(c + 2) % 3][(r + 2) % 3]
                              - m[(c + 1) % 3][(r + 2) % 3] * m[(c + 2) % 3][(r + 1) % 3]) / det;
}

bool CardProjection::toTarget(double dx, double dy, QPointF& point) const
{
    const double x = forward_[0][0] * dx + forward_[0][1] * dy + forward_[0][2];
    const double y = forward_[1][0] * dx + forward_[1][1] * dy + forward_[1][2];
    const double w = forward_[2][0] * dx + forward_[2][1] * dy + forward_[2][2];
    // The negated test also rejects a NaN w.
    if (!(w > 1e-9))
        return false;
    const double cx = frameCenter_.x + x / w, cy = frameCenter_.y + y / w;
    // On a 1920-wide canvas and target with focus 960 and zoom 2, a card point at 1060 lands at
    // 1160.
    const double sx = (canvasSize_.x * 0.5 + (cx - focus_.x) * zoom_) * size_.width() / canvasSize_.x;
    const double sy = (canvasSize_.y * 0.5 + (cy - focus_.y) * zoom_) * size_.height() / canvasSize_.y;
    point = QPointF(sx, size_.height() - sy);
    return std::isfinite(sx) && std::isfinite(sy);
}

} // namespace ostrel
