// Colour transfer. Images, sprites and the video hold sRGB-encoded values;
// with linear blending the scene is composed in linear light and the resolve
// encodes it again. Cheap fits stand in for pow(), which costs a full pass
// on a software renderer.

vec3 srgbToLinear(vec3 c)
{
    // A quartic fitted to the curve above its linear toe: a round trip
    // through linearToSrgb stays within 0.2 of an 8-bit level.
    vec3 curve = 0.0010076422 + c * (0.0297686432 + c * (0.5492431687 + c * (0.5532162434 - c * 0.1349814828)));
    return mix(curve, c * (1.0 / 12.92), step(c, vec3(0.04045)));
}

vec3 linearToSrgb(vec3 c)
{
    vec3 s1 = sqrt(c);
    vec3 s2 = sqrt(s1);
    vec3 s3 = sqrt(s2);
    vec3 curve = 0.585122381 * s1 + 0.783140355 * s2 - 0.368262736 * s3;
    return mix(curve, c * 12.92, step(c, vec3(0.0031308)));
}

// Display P3 to sRGB primaries, both linear, D65 white.
const mat3 P3_TO_SRGB = mat3(1.2249401, -0.0420569, -0.0196376,
                             -0.2249404, 1.0420571, -0.0786361,
                             0.0, 0.0, 1.0982735);

// A premultiplied sRGB-encoded colour in the working space of the scene.
vec4 premultipliedToLinear(vec4 c)
{
    vec3 straight = c.rgb / max(c.a, 1e-5);
    return vec4(srgbToLinear(clamp(straight, 0.0, 1.0)) * c.a, c.a);
}
