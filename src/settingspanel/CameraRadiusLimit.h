#pragma once
// The largest corner radius the camera bubble's field offers: half the
// bubble's shorter side at a 1080-pixel frame, from the bubble's size and
// its shape's aspect (the camera's own aspect for Original). Always a
// number of at least 0, whatever size or aspect a stored project holds.

#include "model/StyleEnums.h"

namespace ostrel {

double cameraShapeAspect(CameraShape shape, double cameraAspect);
double maximumCameraRadiusPx(double cameraSize, CameraShape shape, double cameraAspect);

} // namespace ostrel
