#include "export/YuvOverlayBlender.h"

#include "export/Bt709Levels.h"

extern "C" {
#include <libavutil/macros.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace ostrel {


YuvOverlayBlender::~YuvOverlayBlender()
{
    av_buffer_pool_uninit(&pool_);
}

std::shared_ptr<YuvPicture> YuvOverlayBlender::copy(const AVFrame& planes)
{
    const int width = planes.width;
    const int height = planes.height;
    YuvPicture::Planes layout;
    layout.stride[0] = FFALIGN(width, 64);
    layout.stride[1] = layout.stride[2] = FFALIGN(width / 2, 64);
    layout.offset[1] = std::size_t(layout.stride[0]) * height;
    layout.offset[2] = layout.offset[1] + std::size_t(layout.stride[1]) * (height / 2);
    const std::size_t bytes = layout.offset[2] + std::size_t(layout.stride[2]) * (height / 2);
    if (!pool_ || poolBytes_ != bytes) {
        av_buffer_pool_uninit(&pool_);
        poolBytes_ = bytes;
        pool_ = av_buffer_pool_init(bytes, nullptr);
    }
    AVBufferRef* buffer = pool_ ? av_buffer_pool_get(pool_) : nullptr;
    if (!buffer)
        throw std::bad_alloc();
    auto picture = std::make_shared<YuvPicture>(buffer, width, height, layout);
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : height / 2;
        const int rowBytes = plane == 0 ? width : width / 2;
        for (int y = 0; y < rows; ++y)
            std::memcpy(picture->plane(plane) + std::ptrdiff_t(y) * picture->stride(plane),
                        planes.data[plane] + std::ptrdiff_t(y) * planes.linesize[plane], std::size_t(rowBytes));
    }
    return picture;
}

void YuvOverlayBlender::blend(YuvPicture& picture, const QRect& part, const float* patch, bool linear)
{
    using namespace bt709;
    const std::array<float, 256>& toLinear = linearOf8Bit();
    const int patchStride = part.width() * 4;
    std::uint8_t* lumaPlane = picture.plane(0);
    for (int by = part.top(); by < part.bottom(); by += 2) {
        std::uint8_t* cbRow = picture.plane(1) + std::ptrdiff_t(by / 2) * picture.stride(1);
        std::uint8_t* crRow = picture.plane(2) + std::ptrdiff_t(by / 2) * picture.stride(2);
        for (int bx = part.left(); bx < part.right(); bx += 2) {
            const int cb = cbRow[bx / 2];
            const int cr = crRow[bx / 2];
            double cbSum = 0;
            double crSum = 0;
            bool touched = false;
            for (int k = 0; k < 4; ++k) {
                const int x = bx + (k & 1);
                const int y = by + (k >> 1);
                const float* fg = patch + std::ptrdiff_t(y - part.top()) * patchStride + (x - part.left()) * 4;
                if (!(fg[3] > 0) && !(fg[0] > 0) && !(fg[1] > 0) && !(fg[2] > 0)) {
                    cbSum += cb;
                    crSum += cr;
                    continue;
                }
                touched = true;
                std::uint8_t& luma = lumaPlane[std::ptrdiff_t(y) * picture.stride(0) + x];
                const Rgb8 under = rgbOf(luma, cb, cr);
                const double keep = 1.0 - std::clamp(double(fg[3]), 0.0, 1.0);
                double rgb[3];
                const int channels[3] = {under.r, under.g, under.b};
                for (int c = 0; c < 3; ++c) {
                    const double below = linear ? toLinear[std::size_t(channels[c])] : channels[c] / 255.0;
                    const double out = std::clamp(double(fg[c]) + keep * below, 0.0, 1.0);
                    // The GPU's target holds 8 bits a channel.
                    rgb[c] = std::lround((linear ? srgbEncoded(out) : out) * 255.0) / 255.0;
                }
                const Ycc ycc = yccOf(rgb[0], rgb[1], rgb[2]);
                luma = ycc.y;
                cbSum += ycc.cb;
                crSum += ycc.cr;
            }
            if (touched) {
                cbRow[bx / 2] = std::uint8_t(std::clamp(to8Bit(cbSum / 4), 16, 240));
                crRow[bx / 2] = std::uint8_t(std::clamp(to8Bit(crSum / 4), 16, 240));
            }
        }
    }
}

} // namespace ostrel
