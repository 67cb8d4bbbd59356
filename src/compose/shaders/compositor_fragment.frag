// The scene: background, card shadow, card, cropped and zoomed video, masks,
// tilt and glare, premultiplied in the working space (linear light when
// LINEAR). Compiled in variants so that a frame pays only for what it shows
// (a software renderer runs every branch and every texture read):
//   BG_MODE 0 none, 1 gradient, 2 image; MASK_COUNT 0…4; BLUR 1 when a blur
//   mask reads the blurred video; TILT, GLARE, SHADOW, LINEAR, P3 as 1 or 0.
in vec2 canvasPoint;
out vec4 fragColor;

uniform sampler2D videoTexture;
uniform sampler2D backgroundTexture;
uniform sampler2D blurredTexture;

vec3 toWorking(vec3 srgb)
{
#if LINEAR
    return srgbToLinear(srgb);
#else
    return srgb;
#endif
}

vec4 background(vec2 p)
{
#if BG_MODE == 1
    // Angle 0 runs from bgTop at the top to bgBottom at the bottom; positive
    // angles turn the direction clockwise.
    vec2 direction = vec2(sin(scene.bgAngle), cos(scene.bgAngle));
    float extent = abs(direction.x) * scene.canvasSize.x + abs(direction.y) * scene.canvasSize.y;
    float t = clamp(dot(p - scene.canvasSize * 0.5, direction) / max(extent, 1.0) + 0.5, 0.0, 1.0);
    vec4 top = vec4(toWorking(scene.bgTop.rgb) * scene.bgTop.a, scene.bgTop.a);
    vec4 bottom = vec4(toWorking(scene.bgBottom.rgb) * scene.bgBottom.a, scene.bgBottom.a);
    return mix(top, bottom, t);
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
#else
    return toWorking(c);
#endif
}

// One mask slot, unrolled with a constant index: the strength of its blur
// and of its highlight at video pixel vp.
#define MASK_SLOT(i)                                                                         \
    {                                                                                        \
        vec4 rect = scene.maskRect[i];                                                       \
        vec4 params = scene.maskParams[i];                                                   \
        float d = roundedRectDistance(vp - rect.xy * scene.videoSize, rect.zw * scene.videoSize, \
                                      params.x, 0.0);                                        \
        float feather = max(params.y, 1.0);                                                  \
        float inside = (1.0 - smoothstep(-0.5 * feather, 0.5 * feather, d)) * params.w;     \
        blurAmount = max(blurAmount, inside * params.z);                                     \
        highlight = max(highlight, inside * (1.0 - params.z));                               \
        highlightOn = max(highlightOn, params.w * (1.0 - params.z));                         \
    }

vec3 maskedVideo(vec3 video, vec2 videoUV)
{
#if MASK_COUNT > 0
    vec2 vp = videoUV * scene.videoSize;
    float blurAmount = 0.0;
    float highlight = 0.0;
    float highlightOn = 0.0;
    MASK_SLOT(0)
#if MASK_COUNT > 1
    MASK_SLOT(1)
#endif
#if MASK_COUNT > 2
    MASK_SLOT(2)
#endif
#if MASK_COUNT > 3
    MASK_SLOT(3)
#endif
#if BLUR
    video = mix(video, videoColor(texture(blurredTexture, videoUV).rgb), blurAmount);
#endif
    // Outside every highlight the video dims by maskDim, as far as the
    // strongest highlight has faded in.
    video *= 1.0 - scene.maskDim * max(highlightOn - highlight, 0.0);
#endif
    return video;
}

float glare(vec2 q)
{
#if GLARE
    vec3 axisX = scene.tiltR1.xyz;
    vec3 axisY = scene.tiltR2.xyz;
    vec3 point = axisX * q.x + axisY * q.y;
    vec3 eye = vec3(scene.tiltInv0.w, scene.tiltInv1.w, scene.tiltInv2.w);
    vec3 normal = normalize(cross(axisX, axisY));
    vec3 halfway = normalize(normalize(scene.glareLight.xyz) + normalize(eye - point));
    float facing = max(dot(normal, halfway), 0.0);
    float gloss = max(scene.glareLight.w, 1.0);
    // A sharp highlight on a broad sheen.
    return scene.glareAmount * (pow(facing, gloss) * 0.6 + pow(facing, gloss * 0.125) * 0.18);
#else
    return 0.0;
#endif
}

void main()
{
    vec2 p = canvasPoint;
    vec3 plane = cardPoint(unzoomed(p));
    vec2 q = plane.xy;

    float cardCover = coverage(roundedRectDistance(q, scene.frameHalfSize, scene.cornerRadius, scene.cornerStyle)) * plane.z;
    vec2 contentHalf = contentHalfSize();
    float contentCover = coverage(roundedRectDistance(q, contentHalf, contentRadius(), scene.cornerStyle));

    vec2 videoUV = scene.cropOrigin + (q + contentHalf) / (2.0 * contentHalf) * scene.cropSize;
    vec3 video = maskedVideo(videoColor(texture(videoTexture, videoUV).rgb), videoUV);

    float bandAlpha = scene.frameColor.a;
    vec3 band = toWorking(scene.frameColor.rgb) * bandAlpha;
    vec4 card = vec4(mix(band, video, contentCover), mix(bandAlpha, 1.0, contentCover));
    card.rgb += vec3(glare(q)) * contentCover;
    card *= cardCover * scene.cardAlpha;

    vec4 under = background(p);
#if SHADOW
    float spread = scene.shadowTint.w;
    float shadowDistance = roundedRectDistance(q - scene.shadowOffset, scene.frameHalfSize + spread,
                                               scene.cornerRadius + spread, scene.cornerStyle);
    float softness = max(scene.shadowSoftness, 0.5);
    float shadowAlpha = scene.shadowOpacity * scene.cardAlpha * plane.z
                      * (1.0 - smoothstep(-softness, softness, shadowDistance));
    vec4 shadow = vec4(toWorking(scene.shadowTint.rgb) * shadowAlpha, shadowAlpha);
    under = shadow + under * (1.0 - shadowAlpha);
#endif
    fragColor = card + under * (1.0 - card.a);
}
