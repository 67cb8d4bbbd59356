// Both directions of the 17-tap Gaussian at once: 9 × 9 bilinear reads with
// the products of the one-direction weights. For small regions, where one
// pass fewer saves more than the extra reads cost.
out vec4 fragColor;

uniform sampler2D sourceTexture;
uniform vec2 sourceTexel;
uniform float centerWeight;
uniform vec4 pairWeights;
uniform vec4 pairOffsets;

void main()
{
    vec2 uv = gl_FragCoord.xy * sourceTexel;
    float weights[9] = float[9](centerWeight, pairWeights.x, pairWeights.x, pairWeights.y, pairWeights.y,
                                pairWeights.z, pairWeights.z, pairWeights.w, pairWeights.w);
    float offsets[9] = float[9](0.0, pairOffsets.x, -pairOffsets.x, pairOffsets.y, -pairOffsets.y,
                                pairOffsets.z, -pairOffsets.z, pairOffsets.w, -pairOffsets.w);
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 9; ++j) {
        vec4 row = vec4(0.0);
        for (int i = 0; i < 9; ++i)
            row += texture(sourceTexture, uv + vec2(offsets[i], offsets[j]) * sourceTexel) * weights[i];
        sum += row * weights[j];
    }
    fragColor = sum;
}
