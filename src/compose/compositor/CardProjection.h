#pragma once
// Where offsets on the card (from its centre, in canvas pixels before tilt
// and zoom) land in a target: the tilt's forward transform (the inverse of
// the record's inverse), then the virtual camera's zoom about its focus, in
// target pixels with GL's bottom-up rows. Pure value code, any thread.

#include "compose/composer/Uniforms.h"

#include <QPointF>
#include <QSize>

namespace ostrel {

class CardProjection {
public:
    // The record should be sanitized (GlCompositor::sanitized) first.
    CardProjection(const Uniforms& uniforms, QSize targetSize);

    // False when the point lies behind the viewer or does not land anywhere.
    bool toTarget(double dx, double dy, QPointF& point) const;

private:
    Float2 canvasSize_;
    Float2 frameCenter_;
    Float2 focus_;
    double zoom_ = 1;
    QSize size_;
    double forward_[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // [row][column]
};

} // namespace ostrel
