#pragma once
// Turns 8-bit YUV 4:2:0 planes (a decoded picture) into RGBA of the same
// size, alpha opaque, in BT.709 or BT.601, video or full range: each channel
// is the matrix's value rounded to the nearest level (fixed point with 16
// fractional bits, so a value off by more than half a level needs an exact
// tie). Each pixel takes the chroma sample of the 2 × 2 block it lies in,
// unblended: sent back to 4:2:0 by a filter centred on the block, a picture
// keeps nearly the same chroma instead of blurring on every pass through.
//
// The fast path uses AVX2 where the processor has it (chosen at run time);
// the portable path gives the same bytes. Rows are independent, so callers
// may convert disjoint row ranges on several threads at once. Thread:
// convert() and convertRows() are const and reentrant.

#include <cstddef>
#include <cstdint>

namespace ostrel::media {

class YuvToRgbaConverter {
public:
    enum class Matrix { Bt709, Bt601 };
    enum class Path { Fastest, Portable };

    struct Setup {
        int width = 0;
        int height = 0;
        Matrix matrix = Matrix::Bt709;
        bool fullRange = false;
    };

    // Y, then Cb, then Cr; chroma planes hold (width + 1) / 2 × (height + 1) / 2 samples.
    struct Planes {
        const std::uint8_t* data[3] = {};
        std::ptrdiff_t stride[3] = {};
    };

    explicit YuvToRgbaConverter(const Setup& setup, Path path = Path::Fastest);

    void convert(const Planes& planes, std::uint8_t* rgba, std::ptrdiff_t rgbaStride) const;
    // Rows [firstRow, endRow) of the picture; `rgba` points at its top row.
    void convertRows(const Planes& planes, std::uint8_t* rgba, std::ptrdiff_t rgbaStride, int firstRow,
                     int endRow) const;

    const Setup& setup() const { return setup_; }
    // Whether the AVX2 path runs (false on processors without it, or when asked for the portable path).
    bool vectorised() const { return vectorised_; }

    // Fixed-point factors, scaled by 2^kFactorBits.
    struct Factors {
        int luma = 0;       // of Y − lumaOffset, in every channel
        int redFromCr = 0;
        int greenFromCb = 0;
        int greenFromCr = 0;
        int blueFromCb = 0;
        int lumaOffset = 16;
    };
    static constexpr int kFactorBits = 16;

private:
    Setup setup_;
    Factors factors_;
    bool vectorised_ = false;
};

} // namespace ostrel::media
