// A keystroke or annotation chip at canvas point p (quadUV across its quad):
// its text sprite over a frosted backdrop taken from the blurred scene, in a
// rounded shape (chipRadius 1 is a pill), light or dark; premultiplied in the
// working space, nothing outside the shape. A chip is drawn whole wherever it
// lies: an annotation anchored on the video's edge reaches out over the
// padding, and cutting it at the card would leave half a label.
uniform sampler2D spriteTexture;
uniform sampler2D backdropTexture;

vec4 chipColor(vec2 canvasPoint, vec2 quadUV)
{
    vec2 halfSize = overlay.size * 0.5;
    float radius = clamp(overlay.chipRadius, 0.0, 1.0) * min(halfSize.x, halfSize.y);
    float inside = clamp(0.5 - roundedRectDistance(canvasPoint - overlay.origin - halfSize, halfSize, radius, 1.0),
                         0.0, 1.0);

    // The backdrop texture is a render target: its rows run bottom-up.
    vec2 backdropUV = vec2(canvasPoint.x / overlay.canvasSize.x, 1.0 - canvasPoint.y / overlay.canvasSize.y);
    vec3 backdrop = texture(backdropTexture, backdropUV).rgb;
    vec3 tint = overlayWorkingRgb(overlay.chipLight > 0.5 ? vec3(0.97) : vec3(0.11));
    float tintAmount = overlay.chipLight > 0.5 ? 0.72 : 0.68;
    vec4 chip = vec4(mix(backdrop, tint, tintAmount), 1.0);

    vec4 text = overlayWorking(texture(spriteTexture, quadUV));
    chip = text + chip * (1.0 - text.a);
    return chip * (inside * overlay.opacity);
}
