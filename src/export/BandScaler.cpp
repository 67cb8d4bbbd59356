#include "export/BandScaler.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <thread>

namespace ostrel {

namespace {

bool sameBandColour(const BandScaler::Colour& a, const BandScaler::Colour& b)
{
    return a.sourceMatrix == b.sourceMatrix && a.sourceFullRange == b.sourceFullRange
        && a.targetMatrix == b.targetMatrix && a.targetFullRange == b.targetFullRange;
}

void keepBorrowedPlanes(void*, std::uint8_t*) {}

// A frame over the caller's planes (no copy; `owner` only satisfies swscale).
void describeBandFrame(AVFrame& frame, AVBufferRef* owner, const std::uint8_t* const planes[4], const int strides[4],
                       AVPixelFormat format, int width, int height)
{
    frame.format = format;
    frame.width = width;
    frame.height = height;
    for (int plane = 0; plane < 4; ++plane) {
        frame.data[plane] = const_cast<std::uint8_t*>(planes[plane]);
        frame.linesize[plane] = planes[plane] ? strides[plane] : 0;
    }
    frame.buf[0] = av_buffer_ref(owner);
    if (!frame.buf[0])
        throw std::bad_alloc();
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
    static std::uint8_t nothing = 0;
    scaler->borrowed_ = av_buffer_create(&nothing, 1, keepBorrowedPlanes, nullptr, 0);
    if (!scaler->borrowed_)
        return {};
    media::ScalerPtr first(sws_getContext(width, height, source, width, height, target, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!first)
        return {};
    // Bands start on rows the scaler can begin a slice at (whole chroma rows);
    // every band but the last has a multiple of that many rows.
    const int align = std::max(1, int(sws_receive_slice_alignment(first.get())));
    const int count = std::clamp(bands, 1, std::max(1, height / align));
    const int rows = ((height + count - 1) / count + align - 1) / align * align;
    const bool lastAligned = height % align == 0;
    scaler->scalers_.push_back(std::move(first));
    scaler->bandTops_.push_back(0);
    for (int top = rows; lastAligned && top < height; top += rows) {
        media::ScalerPtr context(sws_getContext(width, height, source, width, height, target, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!context)
            return {};
        scaler->scalers_.push_back(std::move(context));
        scaler->bandTops_.push_back(top);
    }
    scaler->applied_.resize(scaler->scalers_.size(), Colour{-1, false, -1, false});
    return scaler;
}

BandScaler::~BandScaler()
{
    av_buffer_unref(&borrowed_);
}

void BandScaler::convertBand(int band, const AVFrame& source, const AVFrame& target, const Colour& colour)
{
    SwsContext* context = scalers_[band].get();
    if (!sameBandColour(applied_[band], colour)) {
        sws_setColorspaceDetails(context, sws_getCoefficients(colour.sourceMatrix), colour.sourceFullRange,
                                 sws_getCoefficients(colour.targetMatrix), colour.targetFullRange, 0, 1 << 16, 1 << 16);
        applied_[band] = colour;
    }
    const int top = bandTops_[band];
    const int bottom = band + 1 < int(bandTops_.size()) ? bandTops_[band + 1] : height_;
    // The whole source is given; the scaler writes only the band's rows, reading
    // the source rows its filters need on either side of them.
    if (sws_frame_start(context, const_cast<AVFrame*>(&target), &source) < 0)
        return;
    if (sws_send_slice(context, 0, unsigned(height_)) >= 0)
        sws_receive_slice(context, unsigned(top), unsigned(bottom - top));
    sws_frame_end(context);
}

void BandScaler::convert(const std::uint8_t* const source[4], const int sourceStride[4], std::uint8_t* const target[4],
                         const int targetStride[4], const Colour& colour)
{
    media::FramePtr from(av_frame_alloc());
    media::FramePtr to(av_frame_alloc());
    if (!from || !to)
        throw std::bad_alloc();
    describeBandFrame(*from, borrowed_, source, sourceStride, source_, width_, height_);
    const std::uint8_t* const targetPlanes[4] = {target[0], target[1], target[2], target[3]};
    describeBandFrame(*to, borrowed_, targetPlanes, targetStride, target_, width_, height_);
    std::vector<std::jthread> workers;
    for (int band = 1; band < int(scalers_.size()); ++band)
        workers.emplace_back([&, band] { convertBand(band, *from, *to, colour); });
    convertBand(0, *from, *to, colour);
}

} // namespace ostrel
