// The 8-bit output: the premultiplied scene encoded to sRGB, alpha kept (a
// transparent background stays transparent).
out vec4 fragColor;

uniform sampler2D sceneTexture;

void main()
{
    vec4 c = clamp(texelFetch(sceneTexture, ivec2(gl_FragCoord.xy), 0), 0.0, 1.0);
#if LINEAR
    vec3 straight = min(c.rgb / max(c.a, 1e-5), vec3(1.0));
    c.rgb = linearToSrgb(straight) * c.a;
#endif
    fragColor = c;
}
