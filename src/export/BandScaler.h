#pragma once
// Pixel-format conversion of one picture size with swscale, split into
// horizontal bands of the output converted in parallel. Every band's scaler
// reads the whole source picture and writes only its own output rows, so the
// filters see the rows beyond the band's edges exactly as a single conversion
// does: the banded result equals the one-band result bit for bit. Colour: the
// source's YUV matrix and range are given per conversion; RGB is full range.
//
// Thread: one caller at a time; convert() runs its bands on short-lived
// threads and returns when all are done. Failure: create() yields nothing
// when swscale refuses the formats.

#include "export/ExportFfmpeg.h"

#include <memory>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
}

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

    int bands() const { return int(bandTops_.size()); }

private:
    BandScaler() = default;
    void convertBand(int band, const AVFrame& source, const AVFrame& target, const Colour& colour);

    int width_ = 0;
    int height_ = 0;
    AVPixelFormat source_ = AV_PIX_FMT_NONE;
    AVPixelFormat target_ = AV_PIX_FMT_NONE;
    std::vector<media::ScalerPtr> scalers_;
    std::vector<int> bandTops_;   // first output row of each band, ascending
    std::vector<Colour> applied_; // the colour set on each scaler
    // Stands in as the owner of the caller's planes, which swscale's frame
    // calls want reference-counted; it frees nothing.
    AVBufferRef* borrowed_ = nullptr;
};

} // namespace ostrel
