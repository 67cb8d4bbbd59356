// One direction of a 17-tap Gaussian as 9 bilinear reads; the weights and
// offsets come from the host for the reduced-resolution sigma.
out vec4 fragColor;

uniform sampler2D sourceTexture;
uniform vec2 sourceTexel;
uniform vec2 direction;
uniform float centerWeight;
uniform vec4 pairWeights;
uniform vec4 pairOffsets;

void main()
{
    vec2 uv = gl_FragCoord.xy * sourceTexel;
    vec2 stride = direction * sourceTexel;
    vec4 sum = texture(sourceTexture, uv) * centerWeight;
    sum += (texture(sourceTexture, uv + stride * pairOffsets.x) + texture(sourceTexture, uv - stride * pairOffsets.x)) * pairWeights.x;
    sum += (texture(sourceTexture, uv + stride * pairOffsets.y) + texture(sourceTexture, uv - stride * pairOffsets.y)) * pairWeights.y;
    sum += (texture(sourceTexture, uv + stride * pairOffsets.z) + texture(sourceTexture, uv - stride * pairOffsets.z)) * pairWeights.z;
    sum += (texture(sourceTexture, uv + stride * pairOffsets.w) + texture(sourceTexture, uv - stride * pairOffsets.w)) * pairWeights.w;
    fragColor = sum;
}
