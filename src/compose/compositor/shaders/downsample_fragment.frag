// Halves a texture: one bilinear read centred on each 2 × 2 block.
out vec4 fragColor;

uniform sampler2D sourceTexture;
uniform vec2 sourceTexel;

void main()
{
    fragColor = texture(sourceTexture, gl_FragCoord.xy * 2.0 * sourceTexel);
}
