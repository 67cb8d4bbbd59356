// The camera bubble: the camera frame, aspect-filled and optionally
// mirrored, in a rounded shape with a soft shadow inside the quad.
in vec2 canvasPoint;
in vec2 quadUV;
out vec4 fragColor;

uniform sampler2D spriteTexture;

layout(std140) uniform CameraUniforms {
    vec2 center;
    vec2 halfSize;
    vec2 uvScale;
    vec2 uvOffset;
    vec2 shadowOffset;
    float radius;
    float mirror;
    float shadowOpacity;
    float shadowSoftness;
    float cornerStyle;
} camera;

void main()
{
    vec2 local = canvasPoint - camera.center;
    float distance = roundedRectDistance(local, camera.halfSize, camera.radius, camera.cornerStyle);
    float inside = clamp(0.5 - distance, 0.0, 1.0);

    vec2 u = (local + camera.halfSize) / (2.0 * max(camera.halfSize, vec2(0.5)));
    u.x = mix(u.x, 1.0 - u.x, step(0.5, camera.mirror));
    vec3 frame = overlayWorkingRgb(texture(spriteTexture, camera.uvOffset + u * camera.uvScale).rgb);

    float softness = max(camera.shadowSoftness, 1.0);
    float shadowDistance = roundedRectDistance(local - camera.shadowOffset, camera.halfSize, camera.radius,
                                               camera.cornerStyle);
    float shadow = camera.shadowOpacity * (1.0 - smoothstep(-softness, softness, shadowDistance));

    float alpha = inside + shadow * (1.0 - inside);
    fragColor = vec4(frame * inside, alpha) * overlay.opacity;
}
