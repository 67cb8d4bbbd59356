// The card's 3-D tilt: fixed angles, the camera path's per-segment tilt and
// the lean towards the pointer, turned into a pose with perspective.

#include "compose/composer/FrameComposer.h"
#include "compose/composer/Smoothstep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ostrel {

namespace {

// Builds the perspective pose that tilts the card at a given time. tiltPose() first asks
// tiltActive(), then takes the layout, the camera zoom and the card animation, gets the angles
// from tiltAngles() and turns them into a forward matrix and its inverse. The angles add up the
// fixed tilt, the camera track's weighted tilt and a lean towards the pointer, which several
// factors between 0 and 1 can reduce. Tilt settings are in degrees; the resulting angles are in
// radians. project() later applies the forward matrix to single points.
constexpr double kDegree = std::numbers::pi / 180;
// An edge-on card (±90°) has no inverse; stop just short of it.
constexpr double kLargestTilt = 89 * kDegree;

double clampedAngle(double radians)
{
    // Tested before clamping, because a NaN would pass through std::clamp unchanged.
    return std::isfinite(radians) ? std::clamp(radians, -kLargestTilt, kLargestTilt) : 0.0;
}

double signedPower(double value, double exponent)
{
    // std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken off
    // and put back: −0.25 to the power 1.5 is −0.125.
    return std::copysign(std::pow(std::abs(value), exponent), value);
}

// Viewing distance in card half sizes: perspective 0 is the flattest view.
double viewingDistanceFactor(double perspective)
{
    // Perspective 0.5 gives 3.75 and anything from 1 upwards gives 1.5, the closest view.
    return perspective <= 0 ? 6.0 : 6.0 - 4.5 * std::min(1.0, perspective);
}

// The mean pointer position over the last quarter second, steadier than one sample.
std::optional<QPointF> tiltCursorUV(const FrameComposer& composer, double t)
{
    QPointF sum;
    int count = 0;
    for (double back : {0.0, 0.12, 0.24}) {
        // Near the start the earlier samples collapse onto time 0 instead of going negative.
        if (const auto position = composer.visibleCursorUV(std::max(0.0, t - back))) {
            sum += *position;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

// Keeps the lean off during the enter and exit animations and eases it in
// and out around them.
double tiltFollowRamp(const FrameComposer& composer, double t)
{
    const double length = composer.outputLength();
    // Without a timeline there is no animation to stay clear of.
    if (length <= 0.01 || composer.clips.empty())
        return 1;
    const double time = composer.outputTime(t);
    const double enter = composer.enterAnimation != CardAnimationType::None ? composer.enterDuration : 0.0;
    const double exit = composer.exitAnimation != CardAnimationType::None ? composer.exitDuration : 0.0;
    const double rest = length - enter - exit;
    // At most half the resting time, so the rise and fall do not overlap: 10 s with 1 s animations
    // gives 0.9, while a rest of 1 s gives 0.5. The small fixed value keeps the divisor positive
    // when hardly any rest is left.
    const double ramp = rest <= 0.1 ? 0.05 : std::min(0.9, 0.5 * rest);
    // Zero until the enter animation ends, full one ramp later, and back to zero when the exit
    // animation begins.
    return smoothstep((time - enter) / ramp) * smoothstep((length - exit - time) / ramp);
}

// Lets the card come to rest while the pointer is idle: six samples over the
// last 0.75 s, each active when the pointer moved recently enough.
double tiltActivity(const FrameComposer& composer, double t)
{
    if (!composer.tiltRestWhenIdle || !composer.track || composer.track->size() == 0)
        return 1;
    const CursorTrack& track = *composer.track;
    const double idleLimit = std::max(composer.tiltIdleDelay, 0.1);
    int active = 0;
    for (int k = 0; k < 6; ++k) {
        const double sampleTime = std::max(0.0, t - 0.15 * k);
        // Sample times before the first track entry use entry 0.
        const auto index = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, track.indexBefore(sampleTime)));
        const double idle = sampleTime - track.lastActive(index);
        if (idle <= 0 || idle < idleLimit)
            ++active;
    }
    // As samples drop out one by one the lean fades in steps rather than at once; three active
    // samples out of six give 0.5.
    return smoothstep(active / 6.0);
}

FloatMatrix3 inverted(const FloatMatrix3& m)
{
    // Columns c0, c1, c2; the inverse's rows are the cross products divided
    // by the determinant.
    const auto cross = [](const FloatVector3& a, const FloatVector3& b) {
        // Computed in double, since the float products here can nearly cancel.
        return std::array<double, 3>{double(a[1]) * b[2] - double(a[2]) * b[1], double(a[2]) * b[0] - double(a[0]) * b[2],
            double(a[0]) * b[1] - double(a[1]) * b[0]};
    };
    const auto r0 = cross(m[1], m[2]);
    const auto r1 = cross(m[2], m[0]);
    const auto r2 = cross(m[0], m[1]);
    const double determinant = m[0][0] * r0[0] + m[0][1] * r0[1] + m[0][2] * r0[2];
    FloatMatrix3 inverse{};
    for (int column = 0; column < 3; ++column) {
        // Storage is by column, so each stored column collects one component from all three rows.
        // A zero determinant yields non-finite values, which tiltPose() tests for.
        inverse[column] = {float(r0[column] / determinant), float(r1[column] / determinant),
            float(r2[column] / determinant)};
    }
    return inverse;
}

bool allFinite(const FloatMatrix3& m)
{
    return std::all_of(m.begin(), m.end(), [](const FloatVector3& column) {
        return std::all_of(column.begin(), column.end(), [](float value) { return std::isfinite(value); });
    });
}

} // namespace

QPointF CardTiltPose::project(QPointF point) const
{
    const float dx = float(point.x()) - center[0];
    const float dy = float(point.y()) - center[1];
    // Matrix indices are column first, then row. With distance 1000 and a 30° turn about y, dx 200
    // gives z 1100 and lands at about 157, while dx −200 gives z 900 and lands at about −192: the
    // right side recedes.
    const float x = forward[0][0] * dx + forward[1][0] * dy + forward[2][0];
    const float y = forward[0][1] * dx + forward[1][1] * dy + forward[2][1];
    const float z = forward[0][2] * dx + forward[1][2] * dy + forward[2][2];
    if (z > 0.00001f)
        return {center[0] + x / z, center[1] + y / z};
    return point;
}

bool FrameComposer::tiltActive() const
{
    // Following the pointer counts as active even while the lean happens to be zero, so a pose is
    // still built.
    return std::abs(tiltX) > 0.001 || std::abs(tiltY) > 0.001 || tiltFollowCursor
        || (cameraMotionOn && cameraTrack && cameraTrack->hasTiltPoses());
}

FrameComposer::TiltAngles FrameComposer::tiltAngles(double t, double zoom) const
{
    double ax = tiltX;
    double ay = tiltY;
    if (cameraTrack) {
        const CameraTrack::TiltPose segment = cameraTrack->tilt(t);
        if (segment.w > 0.0001) {
            // The segment's tilt adds to the fixed one: weight 0.5 and 10° contribute 5°.
            ax += segment.w * segment.x;
            ay += segment.w * segment.y;
        }
    }
    double rx = ax * kDegree;
    double ry = ay * kDegree;

    if (tiltFollowCursor) {
        if (const auto pointer = tiltCursorUV(*this, t)) {
            const double u = pointer->x();
            const double v = pointer->y();
            // A tiltFollowAmount of 1 allows a lean of up to 12°.
            const double reach = tiltFollowAmount * 12 * kDegree;
            const double edge = std::min({u, 1 - u, v, 1 - v});
            // The lean is off within 0.015 of the video's edge, or beyond it, and full from 0.035
            // inwards.
            const double edgeFade = smoothstep((edge - 0.015) / 0.02);
            // Full lean up to zoom 1.15, none from zoom 2.
            const double zoomFade = smoothstep((zoom - 1.15) / 0.8500000000000001);
            const double lean = edgeFade * tiltActivity(*this, t) * tiltFollowRamp(*this, t) * reach * (1 - zoomFade);
            // The exponent 1.5 calms the middle: u 0.75 is halfway to the edge but gives only
            // 0.354 of the lean.
            rx -= lean * signedPower((v - 0.5) * 2, 1.5);
            ry += lean * signedPower((u - 0.5) * 2, 1.5);
        }
    }
    // Clamped after summing, so the limit holds for the combined tilt.
    return {clampedAngle(rx), clampedAngle(ry)};
}

std::optional<FrameComposer::TiltPose> FrameComposer::tiltPose(double t) const
{
    if (!tiltActive())
        return std::nullopt;
    const Geometry geo = geometry();
    const Camera cam = camera(t, geo);
    const TiltAngles angles = tiltAngles(t, cam.zoom);
    const CardEffect effect = cardEffect(t);

    TiltPose pose;
    // The animation offset is included here in unzoomed pixels, so the card turns about its moving
    // centre.
    pose.center = {float(geo.origin.x() + geo.size.width() * 0.5 + effect.offset.width() * canvasSize.width()),
        float(geo.origin.y() + geo.size.height() * 0.5 + effect.offset.height() * canvasSize.height())};
    // Distance follows the animated size, so the perspective looks equally strong while the card
    // scales.
    const float halfWidth = float(effect.scale * geo.size.width() * 0.5);
    const float halfHeight = float(effect.scale * geo.size.height() * 0.5);
    const float d = float(tiltViewingDistance(halfWidth, halfHeight));
    pose.distance = d;

    const float sx = float(std::sin(angles.rx));
    const float cx = float(std::cos(angles.rx));
    const float sy = float(std::sin(angles.ry));
    const float cy = float(std::cos(angles.ry));
    pose.axisX = {cy, 0, -sy};
    pose.axisY = {sx * sy, cx, sx * cy};
    // The first two columns are the axes with x and y multiplied by the distance and z negated.
    // Without tilt this is the distance times the identity, and dividing by z returns the point
    // unchanged.
    pose.forward = {FloatVector3{d * cy, 0, sy}, FloatVector3{d * sx * sy, d * cx, -sx * cy}, FloatVector3{0, 0, d}};
    pose.inverse = inverted(pose.forward);
    if (!allFinite(pose.inverse) || !std::isfinite(d))
        return std::nullopt; // a card too large for float maths: drawn flat rather than broken
    return pose;
}

double FrameComposer::tiltViewingDistance(double halfWidth, double halfHeight) const
{
    // The longer half side decides: halves of 500 and 300 at perspective 0 give 3000.
    return viewingDistanceFactor(tiltPerspective) * std::max({1.0, halfWidth, halfHeight});
}

} // namespace ostrel
