// A chip (see chip.glsl) laid over the finished half-float scene and written
// as the 8-bit output (see encodeOutput), for chips drawn straight into the
// target after the resolve.
in vec2 canvasPoint;
in vec2 quadUV;
out vec4 fragColor;

uniform sampler2D underTexture; // the scene, pixel for pixel

void main()
{
    vec4 chip = chipColor(canvasPoint, quadUV);
    vec4 under = texelFetch(underTexture, ivec2(gl_FragCoord.xy), 0);
    fragColor = encodeOutput(chip + under * (1.0 - chip.a));
}
