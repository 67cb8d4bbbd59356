#pragma once
// Puts a CPU picture into a GL texture of its size, making (or remaking) the
// texture when there is none of that size yet; rows are uploaded straight
// from the picture's buffer. Thread: the device's, with its context current.
// Failure: false when GL refuses the texture.

#include "compose/gpu/GpuDevice.h"
#include "export/VideoImage.h"

namespace ostrel {

bool uploadVideoImage(GpuDevice& device, const VideoImage& image, GpuTextureRef& texture);

} // namespace ostrel
