#pragma once
// Converts 32-bit RGB pictures (BGRA/BGRX from a screen grab, RGBA from a GL
// read-back) into YUV 4:2:0 planes of the same size, 8 bits a sample, in
// fixed point with round-to-nearest: what swscale gives at the same size,
// within one level, at a fraction of its cost. The fourth byte of a pixel is
// ignored; premultiplied colour is converted as it is (over black).
//
// Chroma is centred in each 2 × 2 block, either as the block's mean
// (ChromaRows::Pair, swscale's area filter) or as the mean of the block's
// column pair weighted 1/8 3/8 3/8 1/8 over the rows from one above the block
// to one below it (ChromaRows::Spread, swscale's bilinear filter). Edges
// repeat the outermost pixels, so an odd last column or row is the mean of
// the pixels that are there. (swscale instead resamples the chroma of an
// odd-sized picture by the ratio of the sizes, which moves every sample off
// its block; only even sizes match it.)
//
// The fast path uses AVX2 where the processor has it (chosen at run time);
// the portable path gives the same bytes. Rows are independent in groups of
// two, so callers may convert disjoint chroma-row ranges on several threads
// at once. Thread: convert() and convertRows() are const and reentrant.

#include <cstddef>
#include <cstdint>

namespace ostrel::media {

class Yuv420Converter {
public:
    enum class ByteOrder { Bgra, Rgba }; // the colour bytes in memory
    enum class ChromaRows { Pair, Spread };
    enum class Matrix { Bt709, Bt601 };
    enum class Path { Fastest, Portable };

    struct Setup {
        int width = 0;
        int height = 0;
        ByteOrder order = ByteOrder::Bgra;
        ChromaRows chroma = ChromaRows::Pair;
        Matrix matrix = Matrix::Bt709;
        bool fullRange = false;
    };

    // Three planes, Y then Cb then Cr; chroma planes are (width + 1) / 2 ×
    // (height + 1) / 2 samples.
    struct Planes {
        std::uint8_t* data[3] = {};
        std::ptrdiff_t stride[3] = {};
    };

    explicit Yuv420Converter(const Setup& setup, Path path = Path::Fastest);

    // pixels points at the picture's top row; stride may be negative (rows
    // stored bottom-up).
    void convert(const std::uint8_t* pixels, std::ptrdiff_t stride, const Planes& planes) const;
    // Chroma rows [firstChromaRow, endChromaRow) and the luma rows they cover.
    void convertRows(const std::uint8_t* pixels, std::ptrdiff_t stride, const Planes& planes, int firstChromaRow,
                     int endChromaRow) const;

    int chromaRows() const { return (setup_.height + 1) / 2; }
    const Setup& setup() const { return setup_; }
    // Whether the AVX2 path runs (false on processors without it, or when asked for the portable path).
    bool vectorised() const { return vectorised_; }

    // Fixed-point coefficients: the colour bytes in memory order (the fourth
    // always 0), scaled by 2^kCoefficientBits.
    struct Weights {
        std::int16_t luma[4] = {};
        std::int16_t blue[4] = {};
        std::int16_t red[4] = {};
        int lumaOffset = 16;
    };
    static constexpr int kCoefficientBits = 15;

private:
    Setup setup_;
    Weights weights_;
    bool vectorised_ = false;
};

} // namespace ostrel::media
