// A cursor sprite (premultiplied) at the overlay's opacity.
in vec2 canvasPoint;
in vec2 quadUV;
out vec4 fragColor;

uniform sampler2D spriteTexture;

void main()
{
    vec4 sprite = overlayWorking(texture(spriteTexture, quadUV));
    fragColor = sprite * (overlay.opacity * contentClip(canvasPoint));
}
