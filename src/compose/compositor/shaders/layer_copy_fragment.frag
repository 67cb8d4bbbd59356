// A kept layer of the target copied back pixel for pixel (the outside
// zone of a still look; see OutsideLayerCache).
out vec4 fragColor;

uniform sampler2D layerTexture;

void main()
{
    fragColor = texelFetch(layerTexture, ivec2(gl_FragCoord.xy), 0);
}
