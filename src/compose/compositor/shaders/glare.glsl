// The glare's brightness (working space, added to the card) at card point q,
// after the tilt. Needs SceneDerived.

// toEye: the way from the card point to the eye (affine in the card point,
// so the zone vertices can carry it for the rasteriser to interpolate).
float glareTowards(vec3 toEye)
{
#if GLARE
    // The Blinn half-way vector h = L + E/|E| for E, the way from the card
    // point to the eye: N·h and |h|² follow from dot products, N·E being
    // the same over the whole card, so no vector is normalised per pixel.
    float reciprocal = inversesqrt(dot(toEye, toEye));
    float halfwayLength2 = 2.0 + 2.0 * dot(derived.glareLight.xyz, toEye) * reciprocal;
    float facing = max((derived.glareTerms.x + derived.glareTerms.y * reciprocal)
                       * inversesqrt(max(halfwayLength2, 1e-12)), 0.0);
    // Schlick's rational stand-in for pow(facing, gloss): a sharp highlight
    // on a broad sheen, without a transcendental per pixel; the two
    // fractions share one division.
    float gloss = derived.glareLight.w;
    float broadGloss = gloss * 0.125;
    float sharpBase = gloss + facing * (1.0 - gloss);
    float broadBase = broadGloss + facing * (1.0 - broadGloss);
    return scene.glareAmount * facing * (0.6 * broadBase + 0.18 * sharpBase) / (sharpBase * broadBase);
#else
    return 0.0;
#endif
}

vec3 glareToEye(vec2 q)
{
    return vec3(scene.tiltInv0.w, scene.tiltInv1.w, scene.tiltInv2.w) - scene.tiltR1.xyz * q.x - scene.tiltR2.xyz * q.y;
}

float glare(vec2 q)
{
    return glareTowards(glareToEye(q));
}
