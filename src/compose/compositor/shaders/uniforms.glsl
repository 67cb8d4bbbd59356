// Uniform blocks shared by the programs. Each record has its own binding
// point: SceneUniforms 0, OverlayUniforms 1, CameraUniforms 2. The layouts
// are std140 and match the C++ records byte for byte.

layout(std140) uniform SceneUniforms {
    vec4 bgTop;
    vec4 bgBottom;
    vec4 frameColor;
    vec2 canvasSize;
    vec2 frameCenter;
    vec2 frameHalfSize;
    vec2 focus;
    vec2 shadowOffset;
    vec2 cropOrigin;
    vec2 cropSize;
    vec2 bgUVScale;
    vec2 bgUVOffset;
    float cornerRadius;
    float zoom;
    float shadowOpacity;
    float shadowSoftness;
    float contentInset;
    float hasBgImage;
    float bgAngle;
    float cardAlpha;
    float maskCount;
    float maskDim;
    float bgNone;
    float cornerStyle;
    vec2 videoSize;
    vec4 maskRect[4];
    vec4 maskParams[4];
    float linearBlend;
    float videoP3ToSrgb;
    float tiltOn;
    float glareAmount;
    vec4 tiltInv0;
    vec4 tiltInv1;
    vec4 tiltInv2;
    vec4 tiltR1;
    vec4 tiltR2;
    vec4 glareLight;
    vec4 shadowTint;
} scene;

layout(std140) uniform OverlayUniforms {
    vec2 canvasSize;
    vec2 origin;
    vec2 size;
    float opacity;
    float progress;
    float maskToContent;
    float linearBlend;
    float chipRadius;
    float chipLight;
} overlay;
