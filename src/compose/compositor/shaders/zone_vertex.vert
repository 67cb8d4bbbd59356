// Triangles of one zone of the target (see SceneZones), given in units of
// the target (0…1, GL rows); canvasPoint as in compositor_vertex. For the
// content's interior the vertex also carries the card point after the tilt
// and the way from it to the eye (both affine in the card point), with w the
// reciprocal of the tilt's depth, so that the rasteriser's perspective
// interpolation gives every pixel its exact values.
layout(location = 0) in vec2 unitPoint;
out vec2 canvasPoint;
#if INTERIOR
out vec2 interiorPoint;
#if GLARE
out vec3 interiorToEye;
#endif
#endif

void main()
{
    canvasPoint = vec2(unitPoint.x, 1.0 - unitPoint.y) * scene.canvasSize;
#if INTERIOR
    vec2 q = canvasPoint * derived.screenToCard.xy + derived.screenToCard.zw;
    // v is affine in the screen and q = v.xy / v.z; with w = 1 / v.z, q / w
    // and 1 / w are affine too, which is what perspective interpolation needs.
    float w = 1.0;
#if TILT
    vec3 v = mat3(scene.tiltInv0.xyz, scene.tiltInv1.xyz, scene.tiltInv2.xyz) * vec3(q, 1.0);
    w = 1.0 / max(v.z, 1e-6);
    q = v.xy * w;
#endif
    interiorPoint = q;
#if GLARE
    interiorToEye = glareToEye(q);
#endif
    gl_Position = vec4((unitPoint * 2.0 - 1.0) * w, 0.0, w);
#else
    gl_Position = vec4(unitPoint * 2.0 - 1.0, 0.0, 1.0);
#endif
}
