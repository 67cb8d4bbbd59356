#include "settingspanel/CameraRadiusLimit.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

double cameraShapeAspect(CameraShape shape, double cameraAspect)
{
    switch (shape) {
    case CameraShape::Square:
        return 1;
    case CameraShape::Portrait:
        return 0.5625;
    case CameraShape::Landscape:
        return 16.0 / 9.0;
    case CameraShape::Original:
        break;
    }
    return cameraAspect;
}

double maximumCameraRadiusPx(double cameraSize, CameraShape shape, double cameraAspect)
{
    const double maximum = cameraSize * 1080 * std::min(cameraShapeAspect(shape, cameraAspect), 1.0) * 0.5;
    // A stored size or aspect that is negative, infinite or not a number
    // would give no usable range; the field then offers 0 … 0.
    if (!std::isfinite(maximum) || maximum < 0)
        return 0;
    return maximum;
}

} // namespace ostrel
