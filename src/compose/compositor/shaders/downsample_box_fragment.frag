// Reduces a texture by 2 × taps in each direction in one pass: the mean of
// each block, as taps × taps bilinear reads of its 2 × 2 sub-blocks (the
// same mean as halving or quartering step by step).
out vec4 fragColor;

uniform sampler2D sourceTexture;
uniform vec2 sourceTexel;
uniform int taps;

void main()
{
    vec2 corner = floor(gl_FragCoord.xy) * float(2 * taps);
    vec4 sum = vec4(0.0);
    for (int j = 0; j < taps; ++j)
        for (int i = 0; i < taps; ++i)
            sum += texture(sourceTexture, (corner + vec2(2 * i + 1, 2 * j + 1)) * sourceTexel);
    fragColor = sum / float(taps * taps);
}
