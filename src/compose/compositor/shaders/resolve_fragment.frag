// The 8-bit output from the half-float scene (see encodeOutput).
out vec4 fragColor;

uniform sampler2D sceneTexture;

void main()
{
    fragColor = encodeOutput(texelFetch(sceneTexture, ivec2(gl_FragCoord.xy), 0));
}
