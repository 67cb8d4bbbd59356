// Helpers of the overlay fragments: the working space and the clip to the
// card's video content.

// A premultiplied sRGB-encoded colour in the scene's working space.
vec4 overlayWorking(vec4 c)
{
    return overlay.linearBlend > 0.5 ? premultipliedToLinear(c) : c;
}

vec3 overlayWorkingRgb(vec3 srgb)
{
    return overlay.linearBlend > 0.5 ? srgbToLinear(srgb) : srgb;
}

float contentClip(vec2 p)
{
    return overlay.maskToContent > 0.5 ? contentCoverage(p) : 1.0;
}
