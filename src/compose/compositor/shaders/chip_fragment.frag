// A chip (see chip.glsl) blended over the half-float scene.
in vec2 canvasPoint;
in vec2 quadUV;
out vec4 fragColor;

void main()
{
    fragColor = chipColor(canvasPoint, quadUV);
}
