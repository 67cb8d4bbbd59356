// Adds a scaled copy of a texture into the target (additive blending): the
// motion-blur mean of several scenes.
out vec4 fragColor;

uniform sampler2D sourceTexture;
uniform float scale;

void main()
{
    fragColor = texelFetch(sourceTexture, ivec2(gl_FragCoord.xy), 0) * scale;
}
