// BT.709 limited-range 4:2:0 planes of the composed 8-bit picture, packed
// four bytes to a texel so that one read-back gives the encoder's planes:
// rows [0, lumaRows) hold Y (row 0 the picture's top row), the rows after
// them one chroma row each, Cb in the left half and Cr in the right. The
// picture is the top-left part of the source (GL rows, bottom-up).
// Chroma is filtered as the CPU conversion (swscale) does it: the mean of
// each horizontal pair and 1/8 3/8 3/8 1/8 down the rows, centred in each
// 2 × 2 block, taken as two bilinear reads; the conversion is linear, so
// converting the filtered colour equals filtering the converted one.
// CHROMA 0 draws the luma rows, 1 the chroma rows (the host scissors).
out vec4 fragColor;

uniform sampler2D sourceTexture;
uniform vec2 sourceSize;  // pixels of the source texture
uniform int pictureWidth; // pixels of the picture
uniform int lumaRows;     // the picture's height
uniform int chromaTexels; // texels of one chroma half-row

const vec3 LUMA = vec3(0.2126, 0.7152, 0.0722) * (219.0 / 255.0);
const vec3 BLUE = vec3(-0.2126 / 1.8556, -0.7152 / 1.8556, 0.5) * (224.0 / 255.0);
const vec3 RED = vec3(0.5, -0.7152 / 1.5748, -0.0722 / 1.5748) * (224.0 / 255.0);

#if CHROMA
// The mean colour around chroma sample (column cx, row k) of the picture.
vec3 chromaSource(int cx, int k)
{
    float u = float(2 * cx + 1) / sourceSize.x;
    // Top rows 2k−1, 2k weighted 1/4, 3/4 and 2k+1, 2k+2 weighted 3/4, 1/4.
    float a = (sourceSize.y - float(2 * k) - 0.25) / sourceSize.y;
    float b = (sourceSize.y - float(2 * k) - 1.75) / sourceSize.y;
    // Below the picture's last row (a dropped odd row), that row alone.
    b = max(b, (sourceSize.y - float(lumaRows) + 0.5) / sourceSize.y);
    return 0.5 * (texture(sourceTexture, vec2(u, a)).rgb + texture(sourceTexture, vec2(u, b)).rgb);
}

void main()
{
    ivec2 cell = ivec2(gl_FragCoord.xy);
    int k = cell.y - lumaRows;
    bool red = cell.x >= chromaTexels;
    vec3 weights = red ? RED : BLUE;
    int cx = (red ? cell.x - chromaTexels : cell.x) * 4;
    int last = max(pictureWidth / 2 - 1, 0);
    fragColor = vec4(128.0 / 255.0) + vec4(dot(chromaSource(min(cx, last), k), weights),
                                           dot(chromaSource(min(cx + 1, last), k), weights),
                                           dot(chromaSource(min(cx + 2, last), k), weights),
                                           dot(chromaSource(min(cx + 3, last), k), weights));
}
#else
void main()
{
    ivec2 cell = ivec2(gl_FragCoord.xy);
    int y = int(sourceSize.y) - 1 - cell.y;
    int x = cell.x * 4;
    int last = pictureWidth - 1;
    fragColor = vec4(16.0 / 255.0) + vec4(dot(texelFetch(sourceTexture, ivec2(min(x, last), y), 0).rgb, LUMA),
                                          dot(texelFetch(sourceTexture, ivec2(min(x + 1, last), y), 0).rgb, LUMA),
                                          dot(texelFetch(sourceTexture, ivec2(min(x + 2, last), y), 0).rgb, LUMA),
                                          dot(texelFetch(sourceTexture, ivec2(min(x + 3, last), y), 0).rgb, LUMA));
}
#endif
