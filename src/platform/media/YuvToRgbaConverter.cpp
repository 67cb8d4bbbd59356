/*
 * Converts planar 4:2:0 to packed RGBA in integer arithmetic. The constructor turns the matrix and
 * range into a fixed set of factors and picks the code path once; after that convertRows() only
 * reads this state. For each row it finds the luma row and the chroma row shared by two picture
 * rows, lets the AVX2 loop take whole groups of eight pixels if enabled, and hands the remainder
 * to the scalar loop. Both loops must keep the same arithmetic, since one row can be made by both.
 */
#include "platform/media/YuvToRgbaConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace ostrel::media {

namespace yuvtorgba {

constexpr int kBits = YuvToRgbaConverter::kFactorBits;
// Half a level, added before the shift so that it rounds instead of cutting off. Video-range white
// shows the need: Y = 235 gives 76309 × 219 = 16711671, which shifts down to 254 without this term
// and to 255 with it.
constexpr int kHalf = 1 << (kBits - 1);

// Inverts the luma equation Y = kr·R + kg·G + kb·B. Red and blue follow from their own colour
// difference alone; green is what remains after taking both out, hence its two negative factors
// divided by kg. Video range also stretches 219 luma steps and 224 chroma steps to 255.
YuvToRgbaConverter::Factors factorsFor(const YuvToRgbaConverter::Setup& setup)
{
    const bool bt709 = setup.matrix == YuvToRgbaConverter::Matrix::Bt709;
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double kg = 1 - kr - kb;
    const double lumaScale = setup.fullRange ? 1.0 : 255.0 / 219.0;
    const double chromaScale = setup.fullRange ? 1.0 : 255.0 / 224.0;
    const double one = double(1 << kBits);
    YuvToRgbaConverter::Factors factors;
    factors.luma = int(std::lround(lumaScale * one));
    factors.redFromCr = int(std::lround(2 * (1 - kr) * chromaScale * one));
    factors.blueFromCb = int(std::lround(2 * (1 - kb) * chromaScale * one));
    factors.greenFromCb = int(std::lround(-2 * (1 - kb) * kb / kg * chromaScale * one));
    factors.greenFromCr = int(std::lround(-2 * (1 - kr) * kr / kg * chromaScale * one));
    factors.lumaOffset = setup.fullRange ? 0 : 16;
    return factors;
}

std::uint32_t clampedChannel(int value)
{
    // The clamp has to come before the cast: a negative sum turned unsigned would be huge and
    // spill into the neighbouring channels when shifted and combined.
    return std::uint32_t(std::clamp(value >> kBits, 0, 255));
}

// Pixels [first, end) of one row, one at a time.
void convertPixelsPortably(const std::uint8_t* luma, const std::uint8_t* blue, const std::uint8_t* red,
                           std::uint8_t* rgba, const YuvToRgbaConverter::Factors& f, int first, int end)
{
    for (int x = first; x < end; ++x) {
        const int y = f.luma * (luma[x] - f.lumaOffset) + kHalf;
        // Two neighbouring pixels share a sample: x = 6 and 7 both read sample 3. With an odd
        // width of 5, the last pixel, x = 4, reads sample 2, the last of three.
        const int cb = blue[x >> 1] - 128;
        const int cr = red[x >> 1] - 128;
        const std::uint32_t pixel = clampedChannel(y + f.redFromCr * cr)
            | clampedChannel(y + f.greenFromCb * cb + f.greenFromCr * cr) << 8
            | clampedChannel(y + f.blueFromCb * cb) << 16 | 0xff000000u;
        std::memcpy(rgba + 4 * std::ptrdiff_t(x), &pixel, 4); // little-endian: R G B A in memory
    }
}

// One channel of eight pixels out of fixed point, held to 0–255.
__attribute__((target("avx2"))) inline __m256i channelOfEight(__m256i value)
{
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(value, kBits), _mm256_setzero_si256()),
                            _mm256_set1_epi32(255));
}

// Eight pixels at a time from the row's start; returns the pixels done.
__attribute__((target("avx2"))) int convertPixelsWithAvx2(const std::uint8_t* luma, const std::uint8_t* blue,
                                                          const std::uint8_t* red, std::uint8_t* rgba,
                                                          const YuvToRgbaConverter::Factors& f, int width)
{
    const __m256i lumaFactor = _mm256_set1_epi32(f.luma);
    // Folds the rounding half and the luma offset into one constant, so each pixel needs one
    // multiply and one add; the sum equals the scalar loop's exactly.
    const __m256i lumaBias = _mm256_set1_epi32(kHalf - f.luma * f.lumaOffset);
    const __m256i redFromCr = _mm256_set1_epi32(f.redFromCr);
    const __m256i greenFromCb = _mm256_set1_epi32(f.greenFromCb);
    const __m256i greenFromCr = _mm256_set1_epi32(f.greenFromCr);
    const __m256i blueFromCb = _mm256_set1_epi32(f.blueFromCb);
    const __m256i centre = _mm256_set1_epi32(128);
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    // Lane indices that double each chroma sample: a b c d becomes a a b b c c d d, one per luma
    // pixel.
    const __m256i twice = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    int x = 0;
    // Runs only while eight whole pixels remain, so the 8-byte luma and 4-byte chroma loads stay
    // inside the row. A width of 21 returns 16, leaving five pixels to the caller.
    for (; x + 8 <= width; x += 8) {
        std::int64_t lumaBytes;
        std::memcpy(&lumaBytes, luma + x, 8);
        std::int32_t blueBytes;
        std::int32_t redBytes;
        std::memcpy(&blueBytes, blue + x / 2, 4);
        std::memcpy(&redBytes, red + x / 2, 4);
        const __m256i y = _mm256_add_epi32(
            _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(lumaBytes)), lumaFactor), lumaBias);
        const __m256i cb = _mm256_sub_epi32(
            _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi32_si128(blueBytes)), twice), centre);
        const __m256i cr = _mm256_sub_epi32(
            _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi32_si128(redBytes)), twice), centre);
        const __m256i r = channelOfEight(_mm256_add_epi32(y, _mm256_mullo_epi32(cr, redFromCr)));
        const __m256i g = channelOfEight(_mm256_add_epi32(
            y, _mm256_add_epi32(_mm256_mullo_epi32(cb, greenFromCb), _mm256_mullo_epi32(cr, greenFromCr))));
        const __m256i b = channelOfEight(_mm256_add_epi32(y, _mm256_mullo_epi32(cb, blueFromCb)));
        const __m256i pixels = _mm256_or_si256(
            _mm256_or_si256(r, _mm256_slli_epi32(g, 8)), _mm256_or_si256(_mm256_slli_epi32(b, 16), opaque));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rgba + 4 * std::ptrdiff_t(x)), pixels);
    }
    return x;
}

} // namespace yuvtorgba

YuvToRgbaConverter::YuvToRgbaConverter(const Setup& setup, Path path)
    : setup_(setup), factors_(yuvtorgba::factorsFor(setup))
{
    // The AVX2 function is compiled for that instruction set regardless of the build's target, so
    // it may be called only after this check.
    vectorised_ = path == Path::Fastest && __builtin_cpu_supports("avx2");
}

void YuvToRgbaConverter::convert(const Planes& planes, std::uint8_t* rgba, std::ptrdiff_t rgbaStride) const
{
    convertRows(planes, rgba, rgbaStride, 0, setup_.height);
}

void YuvToRgbaConverter::convertRows(const Planes& planes, std::uint8_t* rgba, std::ptrdiff_t rgbaStride,
                                     int firstRow, int endRow) const
{
    const int width = setup_.width;
    if (width <= 0)
        return;
    // Clips the range to the picture; an empty or reversed range converts nothing.
    for (int y = std::max(0, firstRow); y < std::min(endRow, setup_.height); ++y) {
        const std::uint8_t* luma = planes.data[0] + std::ptrdiff_t(y) * planes.stride[0];
        const std::uint8_t* blue = planes.data[1] + std::ptrdiff_t(y >> 1) * planes.stride[1];
        const std::uint8_t* red = planes.data[2] + std::ptrdiff_t(y >> 1) * planes.stride[2];
        std::uint8_t* out = rgba + std::ptrdiff_t(y) * rgbaStride;
        // The scalar loop continues where the vector loop stopped, or does the whole row when
        // `done` is 0.
        const int done = vectorised_ ? yuvtorgba::convertPixelsWithAvx2(luma, blue, red, out, factors_, width) : 0;
        yuvtorgba::convertPixelsPortably(luma, blue, red, out, factors_, done, width);
    }
}

} // namespace ostrel::media
