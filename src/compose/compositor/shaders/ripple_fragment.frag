// A click ripple: a ring that grows from a quarter of the quad to its edge
// while it thins and fades, over a faint disc. progress runs 0…1.
in vec2 canvasPoint;
in vec2 quadUV;
out vec4 fragColor;

void main()
{
    float t = clamp(overlay.progress, 0.0, 1.0);
    float r = length(quadUV - 0.5) * 2.0;
    float grown = 1.0 - (1.0 - t) * (1.0 - t);
    float ringRadius = mix(0.25, 0.92, grown);
    float width = mix(0.16, 0.05, t);
    float pixel = 2.0 / max(overlay.size.x, 1.0);
    float ring = 1.0 - smoothstep(width * 0.5 - pixel, width * 0.5 + pixel, abs(r - ringRadius));
    float disc = (1.0 - smoothstep(ringRadius - pixel, ringRadius + pixel, r)) * 0.35;
    float alpha = max(ring, disc) * (1.0 - t) * overlay.opacity * contentClip(canvasPoint);
    fragColor = vec4(vec3(alpha), alpha);
}
