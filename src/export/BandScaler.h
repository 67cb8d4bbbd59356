#pragma once
// Pixel-format conversion of one picture size with swscale, split into
// horizontal bands converted in parallel. A scaler's filters reach past the
// row they make (chroma is filtered across neighbouring rows), so each band
// converts a window of the source that reaches a few rows beyond its own
// edges into a scratch picture and keeps only its own rows: the banded result
// equals the one-band result exactly. Colour: the source's YUV matrix and
// range are given per conversion; RGB is full range, and YUV to RGB gives the
// matrix's values rounded to the nearest level.
//
// 32-bit RGB to 8-bit 4:2:0 in BT.709 or BT.601 goes through the vectorised
// Yuv420Converter instead, with the same chroma filter swscale's bilinear
// one gives (each block's column pair weighted 1/8 3/8 3/8 1/8 over the rows
// from one above to one below, as the GPU conversion does too); its bands
// are whole chroma rows and need no windows. 8-bit 4:2:0 to RGBA in those matrices goes
// through YuvToRgbaConverter, its bands whole chroma rows as well.
//
// Thread: one caller at a time; convert() runs its bands on short-lived
// threads and returns when all are done. Failure: create() yields nothing
// when swscale refuses the formats.

#include "export/ExportFfmpeg.h"
#include "platform/media/Yuv420Converter.h"
#include "platform/media/YuvToRgbaConverter.h"

#include <memory>
#include <optional>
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

    int bands() const;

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
    // The vectorised conversion for this colour, made on first use; null when it does not do these formats.
    const media::Yuv420Converter* fastConverter(const Colour& colour);
    const media::YuvToRgbaConverter* fastRgbaConverter(const Colour& colour);
    void convertBand(Band& band, const std::uint8_t* const source[4], const int sourceStride[4],
                     std::uint8_t* const target[4], const int targetStride[4], const Colour& colour);

    int width_ = 0;
    int height_ = 0;
    AVPixelFormat source_ = AV_PIX_FMT_NONE;
    AVPixelFormat target_ = AV_PIX_FMT_NONE;
    std::vector<Band> bands_;
    std::optional<media::Yuv420Converter::ByteOrder> fastOrder_; // set when the formats suit the converter
    int fastBands_ = 1;
    std::optional<media::Yuv420Converter> fast_;
    Colour fastColour_{-1, false, -1, false};
    bool fastToRgba_ = false; // set when the formats suit YuvToRgbaConverter
    std::optional<media::YuvToRgbaConverter> fastRgba_;
    Colour fastRgbaColour_{-1, false, -1, false};
};

} // namespace ostrel
