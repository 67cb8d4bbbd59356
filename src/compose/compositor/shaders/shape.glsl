// Shapes of the card and the overlays, and the mapping from a screen point
// back onto the card. Needs SceneUniforms; TILT_ON is a constant in the scene
// program's variants and a test of scene.tiltOn in the overlay programs.

// Signed distance to a rounded rectangle centred at the origin, negative
// inside. Continuous corners start 1.6 radii from the corner and follow a
// superellipse of power 4, which has no jump in curvature where it meets the
// straight edge.
float roundedRectDistance(vec2 p, vec2 halfSize, float radius, float continuous)
{
    float r = clamp(radius * mix(1.0, 1.6, continuous), 0.0, min(halfSize.x, halfSize.y));
    vec2 q = abs(p) - halfSize + r;
    vec2 m = max(q, 0.0);
    vec2 m2 = m * m;
    float corner = mix(length(m), sqrt(sqrt(dot(m2, m2))), continuous);
    return corner + min(max(q.x, q.y), 0.0) - r;
}

// The canvas point that the virtual camera shows at screen point p.
vec2 unzoomed(vec2 p)
{
    return scene.focus + (p - scene.canvasSize * 0.5) / scene.zoom;
}

// Offset of canvas point c from the card centre, in the card's own plane,
// and 1 in z when the point lies in front of the viewer (0 behind).
vec3 cardPoint(vec2 c)
{
    vec2 d = c - scene.frameCenter;
    if (TILT_ON) {
        vec3 v = mat3(scene.tiltInv0.xyz, scene.tiltInv1.xyz, scene.tiltInv2.xyz) * vec3(d, 1.0);
        float front = step(1e-6, v.z);
        return vec3(v.xy / max(v.z, 1e-6), front);
    }
    return vec3(d, 1.0);
}

vec2 contentHalfSize()
{
    return max(scene.frameHalfSize - scene.contentInset, vec2(0.5));
}

float contentRadius()
{
    return max(scene.cornerRadius - max(scene.contentInset, 0.0), 0.0);
}

// Anti-aliased coverage of a distance field measured in canvas pixels.
float coverage(float distance)
{
    return clamp(0.5 - distance * scene.zoom, 0.0, 1.0);
}

// How much of screen point p shows the card's video content (clipped by the card).
float contentCoverage(vec2 p)
{
    vec3 q = cardPoint(unzoomed(p));
    float card = coverage(roundedRectDistance(q.xy, scene.frameHalfSize, scene.cornerRadius, scene.cornerStyle));
    float content = coverage(roundedRectDistance(q.xy, contentHalfSize(), contentRadius(), scene.cornerStyle));
    return card * content * q.z;
}
