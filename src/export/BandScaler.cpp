#include "export/BandScaler.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <thread>

namespace ostrel {

namespace {

// Offsets each plane's pointer to the band's first row.
void offsetPlanes(const std::uint8_t* const planes[4], const int strides[4], AVPixelFormat format, int top,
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

bool sameColour(const BandScaler::Colour& a, const BandScaler::Colour& b)
{
    return a.sourceMatrix == b.sourceMatrix && a.sourceFullRange == b.sourceFullRange
        && a.targetMatrix == b.targetMatrix && a.targetFullRange == b.targetFullRange;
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
    const int count = std::clamp(bands, 1, std::max(1, height / 2));
    for (int band = 0; band < count; ++band) {
        const int top = band * (((height + count - 1) / count + 1) & ~1);
        const int rows = std::min(((height + count - 1) / count + 1) & ~1, height - top);
        if (rows <= 0)
            break;
        media::ScalerPtr context(sws_getContext(width, rows, source, width, rows, target, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!context)
            return {};
        scaler->scalers_.push_back(std::move(context));
    }
    scaler->applied_.resize(scaler->scalers_.size(), Colour{-1, false, -1, false});
    return scaler;
}

int BandScaler::bandHeight() const
{
    const int count = int(scalers_.size());
    return ((height_ + count - 1) / count + 1) & ~1;
}

void BandScaler::convert(const std::uint8_t* const source[4], const int sourceStride[4], std::uint8_t* const target[4],
                         const int targetStride[4], const Colour& colour)
{
    auto convertBand = [&](int band) {
        SwsContext* context = scalers_[band].get();
        if (!sameColour(applied_[band], colour)) {
            sws_setColorspaceDetails(context, sws_getCoefficients(colour.sourceMatrix), colour.sourceFullRange,
                                     sws_getCoefficients(colour.targetMatrix), colour.targetFullRange, 0, 1 << 16,
                                     1 << 16);
            applied_[band] = colour;
        }
        const int top = band * bandHeight();
        const int rows = std::min(bandHeight(), height_ - top);
        const std::uint8_t* from[4];
        const std::uint8_t* to[4];
        offsetPlanes(source, sourceStride, source_, top, from);
        offsetPlanes(target, targetStride, target_, top, to);
        std::uint8_t* const writable[4] = {const_cast<std::uint8_t*>(to[0]), const_cast<std::uint8_t*>(to[1]),
                                           const_cast<std::uint8_t*>(to[2]), const_cast<std::uint8_t*>(to[3])};
        // Each band is a picture of its own to its scaler.
        sws_scale(context, from, sourceStride, 0, rows, writable, targetStride);
    };
    std::vector<std::jthread> workers;
    for (int band = 1; band < int(scalers_.size()); ++band)
        workers.emplace_back(convertBand, band);
    convertBand(0);
}

} // namespace ostrel
