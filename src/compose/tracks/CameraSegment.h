#pragma once
// A zoom segment as the camera track runs it: every absent field already
// given its meaning (default level, default curves and durations, fixed focus
// mapped into video fractions). Plain value, cheap to copy.

#include "model/ZoomSegment.h"

#include <QPointF>
#include <QUuid>

#include <functional>

namespace ostrel {

// One zoom-in or zoom-out.
struct CameraTransition {
    // Length before fitting into a segment shorter than both transitions.
    double seconds = 0.8;
    // An instant transition: the zoom jumps, and its samples are cuts.
    bool cut = false;
    // Eased progress for a progress q already clamped to 0..1; 1 at q = 1.
    std::function<double(double)> curve;

    // The response of a critically damped spring, scaled to reach exactly 1.
    static double smoothProgress(double q);
    static CameraTransition smooth(double seconds);
    // One frame long.
    static CameraTransition instant();
    static CameraTransition custom(double seconds, std::function<double(double)> curve);
    // Smooth, instant or the transition's own Bézier curve.
    static CameraTransition from(const ZoomSegment::Transition& transition);
};

struct CameraSegment {
    QUuid id;
    double start = 0;
    double end = 0;
    // The segment's own level or the default level, as given: the target the
    // camera heads for. The zoom itself never goes below 1.
    double level = 1;
    // The focus stays at `focus` instead of following the pointer.
    bool manualFocus = false;
    // Fixed focus in video fractions.
    QPointF focus{0.5, 0.5};
    CameraTransition zoomIn;
    CameraTransition zoomOut;
    double tiltDX = 0;
    double tiltDY = 0;

    bool hasTilt() const { return tiltDX != 0 || tiltDY != 0; }

    // Reads a timeline segment: an absent level is defaultLevel; the focus
    // is fixed for a manual segment, or for every segment when there is no
    // pointer to follow, at cardToVideoUV of (focusX, focusY), an absent
    // coordinate counting as 0.5.
    static CameraSegment from(const ZoomSegment& segment, double defaultLevel, bool followsPointer,
        const std::function<QPointF(QPointF)>& cardToVideoUV);
};

} // namespace ostrel
