// Quarters a texture: four bilinear reads, each the mean of a 2 × 2 block,
// together the mean of each 4 × 4 block.
out vec4 fragColor;

uniform sampler2D sourceTexture;
uniform vec2 sourceTexel;

void main()
{
    vec2 centre = gl_FragCoord.xy * 4.0;
    fragColor = 0.25 * (texture(sourceTexture, (centre + vec2(-1.0, -1.0)) * sourceTexel)
                      + texture(sourceTexture, (centre + vec2(1.0, -1.0)) * sourceTexel)
                      + texture(sourceTexture, (centre + vec2(-1.0, 1.0)) * sourceTexel)
                      + texture(sourceTexture, (centre + vec2(1.0, 1.0)) * sourceTexel));
}
