/*
 * Converts 4-byte pixels to planar 4:2:0 in integer arithmetic. The constructor turns the setup
 * into fixed-point weights once; convertRows then gathers the source and target rows of one chroma
 * row at a time. The AVX2 path, where the processor has it, takes groups of sixteen pixels from
 * the left, and the portable path finishes the row from the block where that stopped. Both use the
 * same weights, biases and shifts, and must keep doing so, or the last columns would differ
 * visibly from the rest.
 */
#include "platform/media/Yuv420Converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace ostrel::media {

namespace yuv420 {

constexpr int kBits = Yuv420Converter::kCoefficientBits;

// The rows one chroma row reads and writes.
struct RowSet {
    const std::uint8_t* top = nullptr;    // luma row 2j
    const std::uint8_t* bottom = nullptr; // luma row 2j + 1 (row 2j again past an odd last row)
    const std::uint8_t* above = nullptr;  // row 2j − 1, for the spread filter (clamped)
    const std::uint8_t* below = nullptr;  // row 2j + 2, for the spread filter (clamped)
    std::uint8_t* lumaTop = nullptr;
    std::uint8_t* lumaBottom = nullptr;   // null past an odd last row
    std::uint8_t* blue = nullptr;
    std::uint8_t* red = nullptr;
};

// The chroma sums carry 2 (pair) or 4 (spread) more bits than a pixel.
int chromaShift(bool spread)
{
    // Pair adds 4 pixels, which is 2 bits. Spread weighs the four rows 1, 3, 3, 1 over two
    // columns, 2 × 8 = 16 in all, which is 4 bits. The final shift thus also divides by the number
    // of pixels summed.
    return kBits + (spread ? 4 : 2);
}

std::uint8_t clampToByte(int value)
{
    return std::uint8_t(std::clamp(value, 0, 255));
}

// Luma of pixels [first, end) of one row.
void convertLumaPortably(const std::uint8_t* pixels, std::uint8_t* luma, const std::int16_t (&weights)[4],
                         int offset, int first, int end)
{
    // Offset and rounding half go in before the shift: black with offset 16 gives exactly 16.
    const int bias = (offset << kBits) + (1 << (kBits - 1));
    const int w0 = weights[0], w1 = weights[1], w2 = weights[2];
    for (int x = first; x < end; ++x) {
        const std::uint8_t* pixel = pixels + 4 * std::ptrdiff_t(x);
        luma[x] = clampToByte((w0 * pixel[0] + w1 * pixel[1] + w2 * pixel[2] + bias) >> kBits);
    }
}

// Blocks [firstBlock, endBlock) of one chroma row, one sample at a time.
void convertBlocksPortably(const RowSet& rows, const Yuv420Converter::Weights& weights, int width, bool spread,
                           int firstBlock, int endBlock)
{
    const int firstPixel = 2 * firstBlock;
    // With an odd width the last block has one column: at width 5, block 2 covers pixel 4 alone.
    const int endPixel = std::min(2 * endBlock, width);
    convertLumaPortably(rows.top, rows.lumaTop, weights.luma, weights.lumaOffset, firstPixel, endPixel);
    if (rows.lumaBottom)
        convertLumaPortably(rows.bottom, rows.lumaBottom, weights.luma, weights.lumaOffset, firstPixel, endPixel);
    const int shift = chromaShift(spread);
    // Centres chroma on 128 and rounds. The weights of each chroma sample add up to zero, so for
    // grey only this bias is left and the result is 128.
    const int bias = (128 << shift) + (1 << (shift - 1));
    for (int block = firstBlock; block < endBlock; ++block) {
        const std::ptrdiff_t left = 8 * std::ptrdiff_t(block);
        // Past an odd last column the left pixel counts twice, which keeps the divisor in the
        // shift right.
        const std::ptrdiff_t right = 2 * block + 1 < width ? left + 4 : left;
        int total[3];
        for (int c = 0; c < 3; ++c) {
            total[c] = rows.top[left + c] + rows.top[right + c] + rows.bottom[left + c] + rows.bottom[right + c];
            if (spread) {
                total[c] = 3 * total[c] + rows.above[left + c] + rows.above[right + c] + rows.below[left + c]
                    + rows.below[right + c];
            }
        }
        const int blue = bias + weights.blue[0] * total[0] + weights.blue[1] * total[1] + weights.blue[2] * total[2];
        const int red = bias + weights.red[0] * total[0] + weights.red[1] * total[1] + weights.red[2] * total[2];
        // The clamp is needed: full-range pure blue gives 127.5 + 128 + 0.5 = 256, one above the
        // largest byte.
        rows.blue[block] = clampToByte(blue >> shift);
        rows.red[block] = clampToByte(red >> shift);
    }
}

__attribute__((target("avx2"))) inline __m256i lumaOfSixteen(__m256i low, __m256i high, __m256i nextLow,
                                                               __m256i nextHigh, __m256i weights, __m256i bias)
{
    // Each madd gives (first two bytes, last two bytes) of a pixel; hadd joins them, in pixel order within a lane.
    __m256i first = _mm256_hadd_epi32(_mm256_madd_epi16(low, weights), _mm256_madd_epi16(high, weights));
    // With pixels 0-7 in the first two arguments and 8-15 in the last two, first holds 0-3 and 4-7
    // in its lanes, second 8-11 and 12-15.
    __m256i second = _mm256_hadd_epi32(_mm256_madd_epi16(nextLow, weights), _mm256_madd_epi16(nextHigh, weights));
    first = _mm256_srai_epi32(_mm256_add_epi32(first, bias), kBits);
    second = _mm256_srai_epi32(_mm256_add_epi32(second, bias), kBits);
    return _mm256_packs_epi32(first, second); // lane 0: pixels 0-3, 8-11; lane 1: 4-7, 12-15
}

// The four weights of a pixel, for every pixel of a vector.
__attribute__((target("avx2"))) inline __m256i weightVector(const std::int16_t (&w)[4])
{
    std::int64_t packed = 0;
    // Four 16-bit weights fill the 64 bits exactly, in the byte order of a pixel widened to 16
    // bits per channel.
    std::memcpy(&packed, w, sizeof packed);
    return _mm256_set1_epi64x(packed);
}

// Eight pixels starting at column x.
__attribute__((target("avx2"))) inline __m256i load(const std::uint8_t* row, int x)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * std::ptrdiff_t(x)));
}

// Both colour sums of a pixel pair side by side in each 64-bit half.
__attribute__((target("avx2"))) inline __m256i pairSums(__m256i low, __m256i high)
{
    // 0x4e swaps the 64-bit halves of each lane, so adding puts pixel 0 + pixel 1 into both
    // halves; the unpack below keeps one copy from low and one from high.
    const __m256i lowPairs = _mm256_add_epi16(low, _mm256_shuffle_epi32(low, 0x4e));
    const __m256i highPairs = _mm256_add_epi16(high, _mm256_shuffle_epi32(high, 0x4e));
    return _mm256_unpacklo_epi64(lowPairs, highPairs);
}

// Blocks of one chroma row, sixteen pixels at a time, as far as whole groups
// of sixteen reach; returns the first block left for the portable path.
__attribute__((target("avx2"))) int convertBlocksWithAvx2(const RowSet& rows, const Yuv420Converter::Weights& weights,
                                                         int width, bool spread)
{
    const __m256i lumaWeights = weightVector(weights.luma);
    const __m256i blueWeights = weightVector(weights.blue);
    const __m256i redWeights = weightVector(weights.red);
    const __m256i lumaBias = _mm256_set1_epi32((weights.lumaOffset << kBits) + (1 << (kBits - 1)));
    const int shift = chromaShift(spread);
    const __m256i chromaBias = _mm256_set1_epi32((128 << shift) + (1 << (shift - 1)));
    const __m128i shiftCount = _mm_cvtsi32_si128(shift);
    const __m256i zero = _mm256_setzero_si256();
    // AVX2 packs and unpacks within 128-bit lanes, so results come out interleaved by lane. This
    // takes 32-bit groups alternately from the lower and upper lane to restore column order.
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // After inOrder the blue bytes stand as blocks 0, 1, 4, 5, 2, 3, 6, 7, and the red ones
    // likewise in the upper eight bytes; this swaps the middle pairs of each.
    const __m128i chromaInOrder = _mm_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
    const __m256i three = _mm256_set1_epi16(3);
    int x = 0;
    // Whole groups only, so the 32-byte loads stay within the row's pixels: a width of 1366 gives
    // 85 groups, up to column 1360.
    for (; x + 16 <= width; x += 16) {
        const __m256i top[2] = {load(rows.top, x), load(rows.top, x + 8)};
        const __m256i bottom[2] = {load(rows.bottom, x), load(rows.bottom, x + 8)};
        __m256i topWide[4], bottomWide[4];
        for (int i = 0; i < 2; ++i) {
            topWide[2 * i] = _mm256_unpacklo_epi8(top[i], zero);
            topWide[2 * i + 1] = _mm256_unpackhi_epi8(top[i], zero);
            bottomWide[2 * i] = _mm256_unpacklo_epi8(bottom[i], zero);
            bottomWide[2 * i + 1] = _mm256_unpackhi_epi8(bottom[i], zero);
        }

        const __m256i topLuma = lumaOfSixteen(topWide[0], topWide[1], topWide[2], topWide[3], lumaWeights, lumaBias);
        const __m256i bottomLuma
            = lumaOfSixteen(bottomWide[0], bottomWide[1], bottomWide[2], bottomWide[3], lumaWeights, lumaBias);
        // Packing top with bottom handles both luma rows at once: after the permute the lower half
        // is the top row, the upper half the bottom one.
        const __m256i luma = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(topLuma, bottomLuma), inOrder);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.lumaTop + x), _mm256_castsi256_si128(luma));
        // Past an odd last row bottom repeats top, so its luma was computed but has nowhere to go.
        if (rows.lumaBottom)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.lumaBottom + x), _mm256_extracti128_si256(luma, 1));

        __m256i total[4];
        for (int i = 0; i < 4; ++i)
            total[i] = _mm256_add_epi16(topWide[i], bottomWide[i]);
        if (spread) {
            const __m256i above[2] = {load(rows.above, x), load(rows.above, x + 8)};
            const __m256i below[2] = {load(rows.below, x), load(rows.below, x + 8)};
            for (int i = 0; i < 4; ++i) {
                const __m256i outer = i % 2 ? _mm256_add_epi16(_mm256_unpackhi_epi8(above[i / 2], zero),
                                                               _mm256_unpackhi_epi8(below[i / 2], zero))
                                            : _mm256_add_epi16(_mm256_unpacklo_epi8(above[i / 2], zero),
                                                               _mm256_unpacklo_epi8(below[i / 2], zero));
                // 16 bits are enough: the largest spread sum over a pixel pair, formed in
                // pairSums, is 16 × 255 = 4080.
                total[i] = _mm256_add_epi16(_mm256_mullo_epi16(total[i], three), outer);
            }
        }
        const __m256i pairs[2] = {pairSums(total[0], total[1]), pairSums(total[2], total[3])};
        // Lane 0: blocks 0, 1, 4, 5; lane 1: blocks 2, 3, 6, 7.
        __m256i blue = _mm256_hadd_epi32(_mm256_madd_epi16(pairs[0], blueWeights),
                                         _mm256_madd_epi16(pairs[1], blueWeights));
        __m256i red = _mm256_hadd_epi32(_mm256_madd_epi16(pairs[0], redWeights),
                                        _mm256_madd_epi16(pairs[1], redWeights));
        blue = _mm256_sra_epi32(_mm256_add_epi32(blue, chromaBias), shiftCount);
        red = _mm256_sra_epi32(_mm256_add_epi32(red, chromaBias), shiftCount);
        // The two saturating packs do the work of clampToByte: first to signed 16 bits, then to
        // 0-255.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(blue, red), zero);
        const __m128i chroma = _mm_shuffle_epi8(
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, inOrder)), chromaInOrder);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows.blue + x / 2), chroma);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows.red + x / 2), _mm_unpackhi_epi64(chroma, chroma));
    }
    // Two pixels make a block, so 1360 converted columns return 680; a width below 16 returns 0
    // and leaves the whole row to the portable path.
    return x / 2;
}

// Coefficients in memory order with the rounding error moved into green, so
// that grey stays grey (chroma exactly 128) and white reaches the top level.
Yuv420Converter::Weights weightsFor(const Yuv420Converter::Setup& setup)
{
    // The red and blue shares of luma, from BT.709 or else BT.601; green is what remains to 1.
    const double kr = setup.matrix == Yuv420Converter::Matrix::Bt709 ? 0.2126 : 0.299;
    const double kb = setup.matrix == Yuv420Converter::Matrix::Bt709 ? 0.0722 : 0.114;
    const double one = double(1 << kBits);
    // Limited range squeezes 0-255 into 219 luma steps above 16, so white lands on 235; chroma
    // spans 224 steps, 112 either side of 128.
    const double lumaScale = (setup.fullRange ? 255.0 : 219.0) / 255.0 * one;
    const double chromaScale = (setup.fullRange ? 255.0 : 224.0) / 255.0 * one;
    const int lumaR = int(std::lround(kr * lumaScale));
    const int lumaB = int(std::lround(kb * lumaScale));
    const int lumaG = int(std::lround(lumaScale)) - lumaR - lumaB;
    // Blue chroma is (B − Y) / (2 (1 − kb)), which makes blue's own weight exactly 0.5 and red's
    // −kr / (2 (1 − kb)). Red chroma mirrors this with kr.
    const int blueR = int(std::lround(-kr / (2 * (1 - kb)) * chromaScale));
    const int blueB = int(std::lround(0.5 * chromaScale));
    const int blueG = -blueR - blueB;
    const int redR = int(std::lround(0.5 * chromaScale));
    const int redB = int(std::lround(-kb / (2 * (1 - kr)) * chromaScale));
    const int redG = -redR - redB;
    const bool bgra = setup.order == Yuv420Converter::ByteOrder::Bgra;
    // Both paths multiply by byte position, so the channel order is settled here alone. The zero
    // in the fourth place keeps the pixel's fourth byte out of every sum.
    auto place = [&](std::int16_t (&into)[4], int r, int g, int b) {
        into[0] = std::int16_t(bgra ? b : r);
        into[1] = std::int16_t(g);
        into[2] = std::int16_t(bgra ? r : b);
        into[3] = 0;
    };
    Yuv420Converter::Weights weights;
    place(weights.luma, lumaR, lumaG, lumaB);
    place(weights.blue, blueR, blueG, blueB);
    place(weights.red, redR, redG, redB);
    weights.lumaOffset = setup.fullRange ? 0 : 16;
    return weights;
}

} // namespace yuv420

Yuv420Converter::Yuv420Converter(const Setup& setup, Path path)
    : setup_(setup), weights_(yuv420::weightsFor(setup))
{
    // The AVX2 functions are compiled for that instruction set whatever the build targets, so
    // calling them on a processor without it would crash; hence the check at run time.
    vectorised_ = path == Path::Fastest && __builtin_cpu_supports("avx2");
}

void Yuv420Converter::convert(const std::uint8_t* pixels, std::ptrdiff_t stride, const Planes& planes) const
{
    convertRows(pixels, stride, planes, 0, chromaRows());
}

// Converts the chroma rows [firstChromaRow, endChromaRow) and the luma rows belonging to them.
// Neighbouring rows come from the whole picture, not just the range, so converting in bands gives
// the same result as one call. pixels and planes therefore point at the start of the picture, not
// of the band.
void Yuv420Converter::convertRows(const std::uint8_t* pixels, std::ptrdiff_t stride, const Planes& planes,
                                  int firstChromaRow, int endChromaRow) const
{
    const int width = setup_.width;
    const int height = setup_.height;
    // Must come before row is used: std::clamp is undefined when its upper bound, height - 1, is
    // below 0.
    if (width <= 0 || height <= 0)
        return;
    const bool spread = setup_.chroma == ChromaRows::Spread;
    const int blocks = (width + 1) / 2;
    // Rows outside the picture repeat its edge. At height 5, j = 2 has top 4 and above 3, while
    // bottom and below both fall back to 4; at j = 0 above is row 0.
    auto row = [&](int y) { return pixels + std::ptrdiff_t(std::clamp(y, 0, height - 1)) * stride; };
    for (int j = std::max(0, firstChromaRow); j < std::min(endChromaRow, chromaRows()); ++j) {
        yuv420::RowSet rows;
        rows.top = row(2 * j);
        rows.bottom = row(2 * j + 1);
        rows.above = row(2 * j - 1);
        rows.below = row(2 * j + 2);
        rows.lumaTop = planes.data[0] + std::ptrdiff_t(2 * j) * planes.stride[0];
        // Null for a luma row that the planes do not have, though rows.bottom still points at
        // pixels for the chroma sums.
        rows.lumaBottom = 2 * j + 1 < height ? rows.lumaTop + planes.stride[0] : nullptr;
        rows.blue = planes.data[1] + std::ptrdiff_t(j) * planes.stride[1];
        rows.red = planes.data[2] + std::ptrdiff_t(j) * planes.stride[2];
        const int done = vectorised_ ? yuv420::convertBlocksWithAvx2(rows, weights_, width, spread) : 0;
        // Does the columns left over on the right, or the whole row when done is 0.
        yuv420::convertBlocksPortably(rows, weights_, width, spread, done, blocks);
    }
}

} // namespace ostrel::media
