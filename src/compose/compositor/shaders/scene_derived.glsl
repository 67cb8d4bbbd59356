// Per-frame values the host derives from SceneUniforms (SceneConstants),
// binding point 3.
layout(std140) uniform SceneDerived {
    vec4 bgTop;
    vec4 bgBottom;
    vec4 band;
    vec4 shadow;
    vec4 gradient;
    vec4 screenToCard;
    vec4 cardShape;
    vec4 contentShape;
    vec4 shadowShape;
    vec4 shadowPlace;
    vec4 contentMap;
    vec4 glareNormal;
    vec4 glareLight;
    vec4 glareTerms;
    vec4 maskTerms;
} derived;

// Distance to a rounded box whose radius is already effective (see
// SceneConstants::effectiveRadius); the corner kind is a variant.
float boxDistance(vec2 p, vec4 shape)
{
    float r = shape.z;
    vec2 q = abs(p) - shape.xy + r;
    vec2 m = max(q, 0.0);
#if CONTINUOUS
    vec2 m2 = m * m;
    float corner = sqrt(sqrt(dot(m2, m2)));
#else
    float corner = length(m);
#endif
    return corner + min(max(q.x, q.y), 0.0) - r;
}
