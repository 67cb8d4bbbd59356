#pragma once
// Pixel-format conversion of one picture size with swscale, split into
// horizontal bands converted in parallel (one scaler per band; bands have an
// even height so chroma rows never straddle two). Colour: the source's YUV
// matrix and range are given per conversion; RGB is full range.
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

    // Same-size conversion; planes and strides as swscale takes them
    // (a negative stride reads rows bottom-up).
    void convert(const std::uint8_t* const source[4], const int sourceStride[4], std::uint8_t* const target[4],
                 const int targetStride[4], const Colour& colour);

private:
    BandScaler() = default;
    int bandHeight() const;

    int width_ = 0;
    int height_ = 0;
    AVPixelFormat source_ = AV_PIX_FMT_NONE;
    AVPixelFormat target_ = AV_PIX_FMT_NONE;
    std::vector<media::ScalerPtr> scalers_;
    std::vector<Colour> applied_; // the colour set on each scaler
};

} // namespace ostrel
