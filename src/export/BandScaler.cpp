#include "export/BandScaler.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>

namespace ostrel {

namespace {

// Rows a band converts beyond each of its edges: more than any of swscale's
// vertical filters reaches at the same size, and a multiple of 8 so that a
// window starts on the same phase of swscale's 8-row dither as the picture.
constexpr int kWindowMargin = 8;

bool sameBandColour(const BandScaler::Colour& a, const BandScaler::Colour& b)
{
    return a.sourceMatrix == b.sourceMatrix && a.sourceFullRange == b.sourceFullRange
        && a.targetMatrix == b.targetMatrix && a.targetFullRange == b.targetFullRange;
}

// Plane pointers moved down to picture row `top`.
void offsetBandPlanes(const std::uint8_t* const planes[4], const int strides[4], AVPixelFormat format, int top,
                      const std::uint8_t* out[4])
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    for (int plane = 0; plane < 4; ++plane) {
        if (!planes[plane]) {
            out[plane] = nullptr;
            continue;
        }
        const bool chroma = (plane == 1 || plane == 2) && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB);
        const int row = chroma ? top >> descriptor->log2_chroma_h : top;
        out[plane] = planes[plane] + std::ptrdiff_t(row) * strides[plane];
    }
}

// The converter's matrix for an swscale colour space, if it has it.
std::optional<media::Yuv420Converter::Matrix> fastMatrixFor(int swscaleMatrix)
{
    switch (swscaleMatrix) {
    case SWS_CS_ITU709:
        return media::Yuv420Converter::Matrix::Bt709;
    case SWS_CS_ITU601: // also SWS_CS_DEFAULT and SWS_CS_SMPTE170M
    case AVCOL_SPC_SMPTE170M: // a frame's own tag, which swscale reads as BT.601 too
        return media::Yuv420Converter::Matrix::Bt601;
    default:
        return std::nullopt;
    }
}

// To RGB (formats and matrices YuvToRgbaConverter does not take), swscale's
// default path rounds its fixed-point matrix short: a picture came out up to
// two levels dark, and an export that sends it through the GPU and back to
// YUV kept that. Exact rounding gives the matrix's own values, and point
// sampling takes each pixel's chroma from its own block as the converter
// does.
int scalerFlags(AVPixelFormat target)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(target);
    const bool toRgb = descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB);
    return toRgb ? SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT : SWS_BILINEAR;
}

} // namespace

std::unique_ptr<BandScaler> BandScaler::create(int width, int height, AVPixelFormat source, AVPixelFormat target,
                                               int bands)
{
    std::unique_ptr<BandScaler> scaler(new BandScaler);
    scaler->width_ = width;
    scaler->height_ = height;
    scaler->source_ = source;
    scaler->target_ = target;
    if (width <= 0 || height <= 0)
        return {};
    if (target == AV_PIX_FMT_YUV420P) {
        if (source == AV_PIX_FMT_RGBA || source == AV_PIX_FMT_RGB0)
            scaler->fastOrder_ = media::Yuv420Converter::ByteOrder::Rgba;
        else if (source == AV_PIX_FMT_BGRA || source == AV_PIX_FMT_BGR0)
            scaler->fastOrder_ = media::Yuv420Converter::ByteOrder::Bgra;
        // At least 16 chroma rows a band: fewer cost more in threads than they save.
        scaler->fastBands_ = std::clamp(bands, 1, std::max(1, (height + 1) / 2 / 16));
    }
    if (target == AV_PIX_FMT_RGBA && (source == AV_PIX_FMT_YUV420P || source == AV_PIX_FMT_YUVJ420P)) {
        scaler->fastToRgba_ = true;
        scaler->fastBands_ = std::clamp(bands, 1, std::max(1, (height + 1) / 2 / 16));
    }
    // Bands own an even number of rows (whole chroma rows) starting at a
    // multiple of the margin, so every window starts on a multiple of 8 too.
    // swscale picks its converter by the picture's height (its fast 4:2:0 to
    // RGB path takes even heights only), so an odd height, where one window
    // would be odd and the others even, is converted whole.
    const int count = height % 2 ? 1 : std::clamp(bands, 1, std::max(1, height / (4 * kWindowMargin)));
    const int step = std::max(kWindowMargin, ((height + count - 1) / count + kWindowMargin - 1) / kWindowMargin * kWindowMargin);
    for (int top = 0; top < height; top += step) {
        Band band;
        band.top = top;
        band.rows = std::min(step, height - top);
        band.windowTop = count == 1 ? 0 : std::max(0, top - kWindowMargin);
        const int windowEnd = count == 1 ? height : std::min(height, top + band.rows + kWindowMargin);
        band.windowRows = windowEnd - band.windowTop;
        band.scaler.reset(sws_getContext(width, band.windowRows, source, width, band.windowRows, target,
                                         scalerFlags(target), nullptr, nullptr, nullptr));
        if (!band.scaler)
            return {};
        if (count > 1 && av_image_alloc(band.scratch, band.scratchStride, width, band.windowRows, target, 64) < 0)
            return {};
        scaler->bands_.push_back(std::move(band));
    }
    return scaler;
}

BandScaler::~BandScaler()
{
    for (Band& band : bands_)
        av_freep(&band.scratch[0]);
}

void BandScaler::convertBand(Band& band, const std::uint8_t* const source[4], const int sourceStride[4],
                             std::uint8_t* const target[4], const int targetStride[4], const Colour& colour)
{
    SwsContext* context = band.scaler.get();
    if (!sameBandColour(band.applied, colour)) {
        sws_setColorspaceDetails(context, sws_getCoefficients(colour.sourceMatrix), colour.sourceFullRange,
                                 sws_getCoefficients(colour.targetMatrix), colour.targetFullRange, 0, 1 << 16, 1 << 16);
        band.applied = colour;
    }
    const std::uint8_t* from[4];
    offsetBandPlanes(source, sourceStride, source_, band.windowTop, from);
    if (!band.scratch[0]) {
        // One band: straight into the target.
        sws_scale(context, from, sourceStride, 0, band.windowRows, target, targetStride);
        return;
    }
    sws_scale(context, from, sourceStride, 0, band.windowRows, band.scratch, band.scratchStride);
    // Keep the band's own rows of the window.
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(target_);
    const std::uint8_t* const scratch[4] = {band.scratch[0], band.scratch[1], band.scratch[2], band.scratch[3]};
    const std::uint8_t* kept[4];
    offsetBandPlanes(scratch, band.scratchStride, target_, band.top - band.windowTop, kept);
    const std::uint8_t* const targetPlanes[4] = {target[0], target[1], target[2], target[3]};
    const std::uint8_t* into[4];
    offsetBandPlanes(targetPlanes, targetStride, target_, band.top, into);
    int lineSizes[4] = {};
    av_image_fill_linesizes(lineSizes, target_, width_);
    for (int plane = 0; plane < 4 && target[plane]; ++plane) {
        const bool chroma = (plane == 1 || plane == 2) && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB);
        const int shift = chroma ? descriptor->log2_chroma_h : 0;
        // Rows of this plane that belong to the band (a last odd row rounds up).
        const int first = band.top >> shift;
        const int last = (band.top + band.rows + (1 << shift) - 1) >> shift;
        for (int row = 0; row < last - first; ++row)
            std::memcpy(const_cast<std::uint8_t*>(into[plane]) + std::ptrdiff_t(row) * targetStride[plane],
                        kept[plane] + std::ptrdiff_t(row) * band.scratchStride[plane], std::size_t(lineSizes[plane]));
    }
}

int BandScaler::bands() const
{
    return fastOrder_ || fastToRgba_ ? fastBands_ : int(bands_.size());
}

const media::Yuv420Converter* BandScaler::fastConverter(const Colour& colour)
{
    const auto matrix = fastMatrixFor(colour.targetMatrix);
    if (!fastOrder_ || !matrix)
        return nullptr;
    if (!fast_ || !sameBandColour(fastColour_, colour)) {
        media::Yuv420Converter::Setup setup;
        setup.width = width_;
        setup.height = height_;
        setup.order = *fastOrder_;
        setup.chroma = media::Yuv420Converter::ChromaRows::Spread;
        setup.matrix = *matrix;
        setup.fullRange = colour.targetFullRange;
        fast_.emplace(setup);
        fastColour_ = colour;
    }
    return &*fast_;
}

const media::YuvToRgbaConverter* BandScaler::fastRgbaConverter(const Colour& colour)
{
    const auto matrix = fastMatrixFor(colour.sourceMatrix);
    if (!fastToRgba_ || !matrix)
        return nullptr;
    if (!fastRgba_ || !sameBandColour(fastRgbaColour_, colour)) {
        media::YuvToRgbaConverter::Setup setup;
        setup.width = width_;
        setup.height = height_;
        setup.matrix = *matrix == media::Yuv420Converter::Matrix::Bt709 ? media::YuvToRgbaConverter::Matrix::Bt709
                                                                       : media::YuvToRgbaConverter::Matrix::Bt601;
        setup.fullRange = colour.sourceFullRange;
        fastRgba_.emplace(setup);
        fastRgbaColour_ = colour;
    }
    return &*fastRgba_;
}

void BandScaler::convert(const std::uint8_t* const source[4], const int sourceStride[4], std::uint8_t* const target[4],
                         const int targetStride[4], const Colour& colour)
{
    if (const media::Yuv420Converter* converter = fastConverter(colour)) {
        media::Yuv420Converter::Planes planes;
        for (int plane = 0; plane < 3; ++plane) {
            planes.data[plane] = target[plane];
            planes.stride[plane] = targetStride[plane];
        }
        const int rows = converter->chromaRows();
        auto band = [&](int index) {
            converter->convertRows(source[0], sourceStride[0], planes, rows * index / fastBands_,
                                   rows * (index + 1) / fastBands_);
        };
        std::vector<std::jthread> workers;
        for (int index = 1; index < fastBands_; ++index)
            workers.emplace_back(band, index);
        band(0);
        return;
    }
    if (const media::YuvToRgbaConverter* converter = fastRgbaConverter(colour)) {
        media::YuvToRgbaConverter::Planes planes;
        for (int plane = 0; plane < 3; ++plane) {
            planes.data[plane] = source[plane];
            planes.stride[plane] = sourceStride[plane];
        }
        const int chromaRows = (height_ + 1) / 2;
        auto band = [&](int index) {
            converter->convertRows(planes, target[0], targetStride[0], 2 * (chromaRows * index / fastBands_),
                                   2 * (chromaRows * (index + 1) / fastBands_));
        };
        std::vector<std::jthread> workers;
        for (int index = 1; index < fastBands_; ++index)
            workers.emplace_back(band, index);
        band(0);
        return;
    }
    std::vector<std::jthread> workers;
    for (std::size_t band = 1; band < bands_.size(); ++band)
        workers.emplace_back([&, band] { convertBand(bands_[band], source, sourceStride, target, targetStride, colour); });
    convertBand(bands_.front(), source, sourceStride, target, targetStride, colour);
}

} // namespace ostrel
