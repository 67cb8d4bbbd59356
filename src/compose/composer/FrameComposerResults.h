#pragma once
// What the frame composer computes for one frame: the card's layout, the
// virtual camera, the card's enter/exit animation state, the 3-D tilt pose,
// the visible annotations and the keystroke caption. Plain values; the
// composer's operations return fresh ones on every call.

#include "model/Annotation.h"

#include <QPointF>
#include <QSizeF>

#include <array>
#include <string>

namespace ostrel {

// The card on the canvas, in canvas pixels, before the camera zoom.
struct FrameGeometry {
    QPointF origin;     // top-left corner of the card
    QSizeF size{0, 0};  // including the inset band
    double inset = 0;   // band between the card's edge and the video; negative when the card is smaller
    double scale = 1;   // canvas pixels per video pixel

    // The part of the card that shows the cropped video.
    QPointF contentOrigin() const;
    QSizeF contentSize() const;
    QPointF center() const { return origin + QPointF(size.width(), size.height()) * 0.5; }

    bool operator==(const FrameGeometry&) const = default;
};

// A canvas point p is shown at C + (p − focus) × zoom, C the canvas centre.
struct FrameCamera {
    double zoom = 1;
    QPointF focus;      // canvas pixels

    bool operator==(const FrameCamera&) const = default;
};

// The card's intro/outro animation state at one time.
struct CardEffect {
    double alpha = 1;       // 0…1
    double scale = 1;       // ≥ 0.01, about the card's centre
    QSizeF offset{0, 0};    // fractions of the canvas width and height
    double visibility = 1;  // eased enter × exit progress; fades the keystroke caption

    bool operator==(const CardEffect&) const = default;
};

using FloatVector3 = std::array<float, 3>;
using FloatMatrix3 = std::array<FloatVector3, 3>; // three columns

// Rotation plus perspective of the tilted card about its animated centre.
// A card offset (dx, dy) maps to forward × (dx, dy, 1), divided by its z.
struct CardTiltPose {
    FloatVector3 axisX{1, 0, 0};
    FloatVector3 axisY{0, 1, 0};
    float distance = 1;     // viewing distance, canvas pixels
    std::array<float, 2> center{0, 0};
    FloatMatrix3 forward{};
    FloatMatrix3 inverse{};

    // A canvas point (before the camera zoom) through the pose; a point that
    // falls behind the viewer is returned unchanged.
    QPointF project(QPointF point) const;

    bool operator==(const CardTiltPose&) const = default;
};

// One visible annotation in one frame; the caller draws its chip so that the
// chip's edge named by the anchors lies at center.
struct AnnotationItem {
    std::string text;
    double opacity = 0;
    QPointF center;         // canvas pixels, after zoom, tilt and card animation
    bool light = false;
    double radius = defaultAnnotationRadius;
    AnnotationAnchorH anchorH = AnnotationAnchorH::Center;
    AnnotationAnchorV anchorV = AnnotationAnchorV::Center;
    AnnotationAlign alignment = AnnotationAlign::Center;
    double sizeScale = 1;   // text size factor
    double scale = 1;       // the card animation's scale, applied to the chip's size

    bool operator==(const AnnotationItem&) const = default;
};

// The keystroke caption of one frame.
struct KeystrokeCaption {
    std::string text;
    double opacity = 0;

    bool operator==(const KeystrokeCaption&) const = default;
};

} // namespace ostrel
