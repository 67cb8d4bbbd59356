// The soft dot that stands in for the pointer: a dark translucent disc with
// a blurred edge and a light rim.
in vec2 canvasPoint;
in vec2 quadUV;
out vec4 fragColor;

void main()
{
    float r = length(quadUV - 0.5) * 2.0;
    float body = 1.0 - smoothstep(0.45, 1.0, r);
    float rim = (1.0 - smoothstep(0.0, 0.12, abs(r - 0.62))) * 0.35;
    float alpha = body * 0.55 * overlay.opacity * contentClip(canvasPoint);
    vec3 color = overlayWorkingRgb(mix(vec3(0.09), vec3(1.0), rim));
    fragColor = vec4(color * alpha, alpha);
}
