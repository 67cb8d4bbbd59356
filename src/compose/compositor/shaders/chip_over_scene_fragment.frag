// A chip (see chip.glsl) laid over the finished half-float scene and written
// as the 8-bit output (see encodeOutput), for chips drawn straight into the
// target: drawn over a whole-pixel box around the chip (with the plain
// vertex), it gives the resolved scene wherever the chip does not reach.
out vec4 fragColor;

uniform sampler2D underTexture; // the scene, pixel for pixel
uniform vec2 targetSize;

void main()
{
    // The points the overlay's quad would give this pixel.
    vec2 canvasPoint = vec2(gl_FragCoord.x, targetSize.y - gl_FragCoord.y) * (overlay.canvasSize / targetSize);
    vec2 quadUV = (canvasPoint - overlay.origin) / overlay.size;
    vec4 chip = chipColor(canvasPoint, quadUV);
    vec4 under = texelFetch(underTexture, ivec2(gl_FragCoord.xy), 0);
    fragColor = encodeOutput(chip + under * (1.0 - chip.a));
}
