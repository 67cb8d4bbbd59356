// The scene: background, card shadow, card, cropped and zoomed video, masks,
// tilt and glare, premultiplied in the working space (linear light when
// LINEAR). Compiled in variants so that a frame pays only for what it shows
// (a software renderer runs every branch and every texture read):
//   BG_MODE 0 none, 1 gradient, 2 image; MASK_COUNT 0…4, MASK_SLOTS the
//   slots worked out (bit i for slot i); BLUR 1 when a blur mask reads the
//   blurred video; INSET 1 when the content's shape differs
//   from the card's; CONTINUOUS, TILT, GLARE, SHADOW, LINEAR, P3 as 1 or 0;
//   WRITE_OUTPUT 1 writes the 8-bit output directly (OPAQUE as in the resolve);
//   INTERIOR 1 is the cheap variant for pixels well inside the content;
//   MASKS_FAR 1 the variant for pixels outside every mask's area;
//   OUTSIDE 1 the variant for pixels off the card (background and shadow).
// Values that are the same for every pixel come from SceneDerived.
in vec2 canvasPoint;
out vec4 fragColor;

uniform sampler2D videoTexture;
uniform sampler2D backgroundTexture;
uniform sampler2D blurredTexture;

vec4 background(vec2 p)
{
#if BG_MODE == 1
    float t = clamp(dot(p, derived.gradient.xy) + derived.gradient.z, 0.0, 1.0);
    return mix(derived.bgTop, derived.bgBottom, t);
#elif BG_MODE == 2
    vec4 image = texture(backgroundTexture, scene.bgUVOffset + p / scene.canvasSize * scene.bgUVScale);
#if LINEAR
    return premultipliedToLinear(image);
#else
    return image;
#endif
#else
    return vec4(0.0);
#endif
}

vec3 videoColor(vec3 c)
{
#if P3
    vec3 light = clamp(P3_TO_SRGB * srgbToLinear(c), 0.0, 1.0);
#if LINEAR
    return light;
#else
    return linearToSrgb(light);
#endif
#elif LINEAR
    return srgbToLinear(c);
#else
    return c;
#endif
}

// Distance to a mask's rounded box (circular corners), video pixels.
float maskDistance(vec2 p, vec2 halfSize, float radius)
{
    float r = clamp(radius, 0.0, min(halfSize.x, halfSize.y));
    vec2 q = abs(p) - halfSize + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// One mask slot, unrolled with a constant index: the strength of its blur
// and of its highlight at video pixel vp.
#define MASK_SLOT(i)                                                                              \
    {                                                                                             \
        vec4 rect = scene.maskRect[i];                                                            \
        vec4 params = scene.maskParams[i];                                                        \
        float d = maskDistance(vp - rect.xy * scene.videoSize, rect.zw * scene.videoSize, params.x); \
        float feather = max(params.y, 1.0);                                                       \
        float inside = clamp(0.5 - d / feather, 0.0, 1.0) * params.w;                             \
        blurAmount = max(blurAmount, inside * params.z);                                          \
        highlight = max(highlight, inside * (1.0 - params.z));                                    \
    }

vec3 maskedVideo(vec3 video, vec2 videoUV)
{
#if MASK_COUNT > 0 && MASKS_FAR
    // Outside every mask's feathered box (the host draws this variant only
    // there): no blur and no highlight, only the dim outside highlights.
    video *= derived.maskTerms.x;
#elif MASK_COUNT > 0
    vec2 vp = videoUV * scene.videoSize;
    float blurAmount = 0.0;
    float highlight = 0.0;
    // Only the slots that reach these pixels (the others are 0 here).
#if (MASK_SLOTS & 1) != 0
    MASK_SLOT(0)
#endif
#if (MASK_SLOTS & 2) != 0
    MASK_SLOT(1)
#endif
#if (MASK_SLOTS & 4) != 0
    MASK_SLOT(2)
#endif
#if (MASK_SLOTS & 8) != 0
    MASK_SLOT(3)
#endif
#if BLUR
    video = mix(video, videoColor(texture(blurredTexture, videoUV).rgb), blurAmount);
#endif
    // Outside every highlight the video dims by maskDim, as far as the
    // strongest highlight has faded in.
    video *= 1.0 - derived.maskTerms.y * max(derived.maskTerms.z - highlight, 0.0);
#endif
    return video;
}

#if INTERIOR
// Deep inside the card's content (the host draws this variant only there,
// with the card opaque): nothing but the video, its masks, tilt and glare.
// The zone's vertices carry the card point after the tilt and the way from
// it to the eye, which the rasteriser interpolates in perspective.
in vec2 interiorPoint;
#if GLARE
in vec3 interiorToEye;
#endif

void main()
{
    vec2 q = interiorPoint;
    vec2 videoUV = q * derived.contentMap.xy + derived.contentMap.zw;
#if WRITE_OUTPUT && MASK_COUNT == 0 && !GLARE && !P3
    // Nothing changes the video here: its sRGB values are the output, and
    // the round trip through linear light would only cost time.
    fragColor = vec4(texture(videoTexture, videoUV).rgb, 1.0);
#else
    vec4 card = vec4(maskedVideo(videoColor(texture(videoTexture, videoUV).rgb), videoUV), 1.0);
#if GLARE
    card.rgb += vec3(glareTowards(interiorToEye));
#endif
    fragColor = card;
#if WRITE_OUTPUT
    // The card is opaque here: no alpha to take out before encoding.
    fragColor = vec4(encodeOpaqueOutput(card.rgb), 1.0);
#endif
#endif
}
#elif OUTSIDE
// Off the card (the host draws this variant only where the card's coverage
// is 0): the background and the card's shadow.
void main()
{
    vec2 p = canvasPoint;
    vec4 under = background(p);
#if SHADOW
    vec2 q = p * derived.screenToCard.xy + derived.screenToCard.zw;
    float front = 1.0;
#if TILT
    vec3 v = mat3(scene.tiltInv0.xyz, scene.tiltInv1.xyz, scene.tiltInv2.xyz) * vec3(q, 1.0);
    front = step(1e-6, v.z);
    q = v.xy / max(v.z, 1e-6);
#endif
    float shadowDistance = boxDistance(q - derived.shadowPlace.xy, derived.shadowShape);
    float t = clamp(0.5 - shadowDistance * derived.shadowShape.w, 0.0, 1.0);
    float shadowAlpha = derived.shadow.a * front * t * t * (3.0 - 2.0 * t);
    under = vec4(derived.shadow.rgb * shadowAlpha, shadowAlpha) + under * (1.0 - shadowAlpha);
#endif
    fragColor = under;
#if WRITE_OUTPUT
    fragColor = encodeOutput(fragColor);
#endif
}
#else
void main()
{
    vec2 p = canvasPoint;
    vec2 q = p * derived.screenToCard.xy + derived.screenToCard.zw;
    float front = 1.0;
#if TILT
    vec3 v = mat3(scene.tiltInv0.xyz, scene.tiltInv1.xyz, scene.tiltInv2.xyz) * vec3(q, 1.0);
    front = step(1e-6, v.z);
    q = v.xy / max(v.z, 1e-6);
#endif
    float zoom = derived.cardShape.w;
    float cardCover = clamp(0.5 - boxDistance(q, derived.cardShape) * zoom, 0.0, 1.0) * front;
#if INSET
    float contentCover = clamp(0.5 - boxDistance(q, derived.contentShape) * zoom, 0.0, 1.0);
#else
    float contentCover = 1.0;
#endif

    vec2 videoUV = q * derived.contentMap.xy + derived.contentMap.zw;
    vec3 video = maskedVideo(videoColor(texture(videoTexture, videoUV).rgb), videoUV);
    vec4 card = mix(derived.band, vec4(video, 1.0), contentCover);
#if GLARE
    card.rgb += vec3(glare(q) * contentCover);
#endif
    card *= cardCover * scene.cardAlpha;

    vec4 under = background(p);
#if SHADOW
    float shadowDistance = boxDistance(q - derived.shadowPlace.xy, derived.shadowShape);
    float t = clamp(0.5 - shadowDistance * derived.shadowShape.w, 0.0, 1.0);
    float shadowAlpha = derived.shadow.a * front * t * t * (3.0 - 2.0 * t);
    under = vec4(derived.shadow.rgb * shadowAlpha, shadowAlpha) + under * (1.0 - shadowAlpha);
#endif
    fragColor = card + under * (1.0 - card.a);
#if WRITE_OUTPUT
    // Straight into the 8-bit target where no overlay lies.
    fragColor = encodeOutput(fragColor);
#endif
}
#endif
