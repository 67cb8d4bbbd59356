// The 8-bit output of a premultiplied working-space colour: encoded to sRGB
// when the scene is linear, alpha kept. OPAQUE frames skip un-premultiplying.
vec4 encodeOutput(vec4 c)
{
    c = clamp(c, 0.0, 1.0);
#if LINEAR
#if OPAQUE
    c.rgb = linearToSrgb(c.rgb);
#else
    vec3 straight = min(c.rgb / max(c.a, 1e-5), vec3(1.0));
    c.rgb = linearToSrgb(straight) * c.a;
#endif
#endif
    return c;
}

// encodeOutput() of an opaque colour.
vec3 encodeOpaqueOutput(vec3 c)
{
    c = clamp(c, 0.0, 1.0);
#if LINEAR
    c = linearToSrgb(c);
#endif
    return c;
}
