/*
 * Copies a decoded picture into pooled memory, then draws overlay patches into that copy in place.
 * blend() works in two passes: the first writes each drawn pixel's new luma and notes how far its
 * chroma moved, the second filters those moves down to one Cb and one Cr step a 2 × 2 block and
 * adds them to the stored chroma. Blocks the overlay does not reach thus keep their decoded
 * chroma.
 */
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
#include <vector>

namespace ostrel {

YuvOverlayBlender::~YuvOverlayBlender() = default;

// Rows are copied one by one because source and copy may pad them differently. The halved sizes
// rely on an even width and height.
std::shared_ptr<YuvPicture> YuvOverlayBlender::copy(const AVFrame& planes)
{
    const int width = planes.width;
    const int height = planes.height;
    auto picture = pool_.take(width, height);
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
    std::uint8_t* lumaPlane = picture.plane(0);
    // Each pixel's change of chroma, before the 4:2:0 filter.
    std::vector<float> change(std::size_t(part.width()) * part.height() * 2, 0.0f);
    bool touched = false;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const std::uint8_t* cbRow = picture.plane(1) + std::ptrdiff_t(y / 2) * picture.stride(1);
        const std::uint8_t* crRow = picture.plane(2) + std::ptrdiff_t(y / 2) * picture.stride(2);
        for (int x = part.left(); x <= part.right(); ++x) {
            const std::ptrdiff_t at = std::ptrdiff_t(y - part.top()) * part.width() + (x - part.left());
            const float* fg = patch + at * 4;
            // Colour is tested as well as alpha: a premultiplied pixel with alpha 0 but some
            // colour still adds light. The negated tests also skip NaN.
            if (!(fg[3] > 0) && !(fg[0] > 0) && !(fg[1] > 0) && !(fg[2] > 0))
                continue;
            touched = true;
            std::uint8_t& luma = lumaPlane[std::ptrdiff_t(y) * picture.stride(0) + x];
            // Chroma is still the decoded one here for all four pixels of a block, since the
            // planes are written in the second pass; writing it earlier would tint the block's
            // later pixels.
            const Rgb8 under = rgbOf(luma, cbRow[x / 2], crRow[x / 2]);
            const int channels[3] = {under.r, under.g, under.b};
            const Ycc before = yccOf(under.r / 255.0, under.g / 255.0, under.b / 255.0);
            const double keep = 1.0 - std::clamp(double(fg[3]), 0.0, 1.0);
            double rgb[3];
            for (int c = 0; c < 3; ++c) {
                const double below = linear ? toLinear[std::size_t(channels[c])] : channels[c] / 255.0;
                // For example, without linear light, red 0.25 at alpha 0.5 over 200 gives 0.25 +
                // 0.5 × 200/255 = 0.642, which rounds to 164.
                const double out = std::clamp(double(fg[c]) + keep * below, 0.0, 1.0);
                // The GPU's target holds 8 bits a channel.
                rgb[c] = std::lround((linear ? srgbEncoded(out) : out) * 255.0) / 255.0;
            }
            const Ycc after = yccOf(rgb[0], rgb[1], rgb[2]);
            luma = after.y;
            // The difference is taken between two values converted the same way, so what the trip
            // through 8-bit RGB alone does to chroma is not counted as a change.
            change[std::size_t(at) * 2] = float(after.cb - before.cb);
            change[std::size_t(at) * 2 + 1] = float(after.cr - before.cr);
        }
    }
    if (!touched)
        return;
    // The movie writer's conversion takes a chroma sample from the mean of
    // its two columns over four rows weighted 1, 3, 3, 1 (the block's two
    // and one on each side): the change is filtered the same way, so a block
    // next to the patch's rows takes its share too.
    const int lastBlockRow = picture.height() / 2 - 1;
    // The filter reads one row beyond each block, so the range grows by a block where needed. A
    // part of rows 4 to 7 touches block rows 1 to 4: block 1 reads rows 1 to 4, block 4 reads rows
    // 7 to 10.
    const int firstBlockRow = std::max(0, part.top() / 2 - 1);
    const int endBlockRow = std::min(lastBlockRow, (part.bottom() + 1) / 2);
    constexpr float rowWeights[4] = {1.0f / 16, 3.0f / 16, 3.0f / 16, 1.0f / 16}; // with the column pair's ½
    for (int by = firstBlockRow; by <= endBlockRow; ++by) {
        std::uint8_t* cbRow = picture.plane(1) + std::ptrdiff_t(by) * picture.stride(1);
        std::uint8_t* crRow = picture.plane(2) + std::ptrdiff_t(by) * picture.stride(2);
        for (int bx = part.left() / 2; bx <= part.right() / 2; ++bx) {
            float cb = 0;
            float cr = 0;
            for (int r = 0; r < 4; ++r) {
                // At the picture's edge the nearest row stands in for the missing one: block row 0
                // reads rows 0, 0, 1, 2. Rows outside the part carry no change.
                const int y = std::clamp(2 * by - 1 + r, 0, picture.height() - 1);
                if (y < part.top() || y > part.bottom())
                    continue;
                const float* row = change.data() + std::size_t(y - part.top()) * part.width() * 2;
                // The columns need no such test, as the part's even corners keep both inside the
                // patch.
                for (int x = 2 * bx; x <= 2 * bx + 1; ++x) {
                    const float* pixel = row + std::size_t(x - part.left()) * 2;
                    cb += rowWeights[r] * pixel[0];
                    cr += rowWeights[r] * pixel[1];
                }
            }
            if (cb != 0)
                cbRow[bx] = std::uint8_t(std::clamp(to8Bit(cbRow[bx] + double(cb)), 16, 240));
            if (cr != 0)
                crRow[bx] = std::uint8_t(std::clamp(to8Bit(crRow[bx] + double(cr)), 16, 240));
        }
    }
}

} // namespace ostrel
