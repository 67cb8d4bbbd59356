#pragma once
// Pixel-format conversion of one picture size with swscale, split into
// horizontal bands converted in parallel. A scaler's filters reach past the
// row they make (chroma is filtered across neighbouring rows), so each band
// converts a window of the source that reaches a few rows beyond its own
// edges into a scratch picture and keeps only its own rows: the banded result
// equals the one-band result exactly. Colour: the source's YUV matrix and
// range are given per conversion; RGB is full range.
//
// Thread: one caller at a time; convert() runs its bands on short-lived
// threads and returns when all are done. Failure: create() yields nothing
// when swscale refuses the formats.

#include "export/ExportFfmpeg.h"

#include <memory>
#include <vector>

namespace ostrel {

class BandScaler {
public:
    struct Colour {
        int sourceMatrix = SWS_CS_DEFAULT; // SWS_CS_* of a YUV source
        bool sourceFullRange = true;
        int targetMatrix = SWS_CS_DEFAULT; // SWS_CS_* of a YUV target
        bool targetFullRange = true;
    };

    static std::unique_ptr<BandScaler> create(int width, int height, AVPixelFormat source, AVPixelFormat target,
                                              int bands);
    ~BandScaler();

    // Same-size conversion; planes and strides as swscale takes them
    // (a negative stride reads rows bottom-up).
    void convert(const std::uint8_t* const source[4], const int sourceStride[4], std::uint8_t* const target[4],
                 const int targetStride[4], const Colour& colour);

    int bands() const { return int(bands_.size()); }

private:
    struct Band {
        int top = 0;        // first row of the band
        int rows = 0;       // rows it owns
        int windowTop = 0;  // first source row it converts
        int windowRows = 0; // rows it converts
        media::ScalerPtr scaler;
        std::uint8_t* scratch[4] = {}; // the window's converted rows (one allocation)
        int scratchStride[4] = {};
        Colour applied{-1, false, -1, false}; // the colour set on the scaler
    };

    BandScaler() = default;
    void convertBand(Band& band, const std::uint8_t* const source[4], const int sourceStride[4],
                     std::uint8_t* const target[4], const int targetStride[4], const Colour& colour);

    int width_ = 0;
    int height_ = 0;
    AVPixelFormat source_ = AV_PIX_FMT_NONE;
    AVPixelFormat target_ = AV_PIX_FMT_NONE;
    std::vector<Band> bands_;
};

} // namespace ostrel
