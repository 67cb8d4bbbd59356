/*
 * Splits the drawing of a still card into work done once and work done for each frame. prepare()
 * renders the card over black and over white, sorts the canvas into 2 × 2 blocks by how the two
 * pictures differ, and tabulates where each output sample reads the video. compose() then builds a
 * frame from those tables and the decoded planes, with several threads each filling their own
 * rows. It relies on a prepare() that succeeded for the same video size, which holds() tells;
 * suits() tells beforehand whether the scene qualifies.
 */
#include "export/StaticCardPicture.h"

#include "compose/compositor/SceneConstants.h"
#include "export/BandScaler.h"
#include "export/Bt709Levels.h"

#include <QImage>
#include <QOpenGLExtraFunctions>

extern "C" {
#include <libavutil/macros.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace ostrel {

namespace {

// Counts the calling thread: compose() starts three threads and works on the first band itself.
constexpr int kComposeBands = 4;

// A solid 2 × 2 picture for the video texture.
GpuTextureRef solidVideo(GpuDevice& device, Qt::GlobalColor colour)
{
    QImage image(2, 2, QImage::Format_RGBA8888);
    image.fill(colour);
    return device.createTexture(image);
}

// One sample of a plane by bilinear weights of 0…256 (the next sample's share).
inline int bilinear(const std::uint8_t* top, const std::uint8_t* bottom, int x, int wx, int wy)
{
    // Reads x + 1 and the bottom row even when their weights are 0, so both must exist. Samples
    // 100 and 200 with wx = 64 give 100 · 192 + 200 · 64 = 32000, which is 125 · 256. The two
    // weightings together scale by 65536, and 32768 is the half that makes the shift round to
    // nearest.
    const int upper = top[x] * (256 - wx) + top[x + 1] * wx;
    const int lower = bottom[x] * (256 - wx) + bottom[x + 1] * wx;
    return (upper * (256 - wy) + lower * wy + 32768) >> 16;
}

} // namespace


StaticCardPicture::~StaticCardPicture() = default;

// Overlays other than chips pass, although prepare() draws none of them: compose() returns the
// card alone, and its user has to add them.
bool StaticCardPicture::suits(const GlCompositor::Sample& scene)
{
    const Uniforms& u = scene.uniforms;
    // Masks, tilt and the P3 conversion are not linear in the video or not a
    // plain scale of it; a chip's backdrop is the scene under it. Only
    // linear-light blending (the editor's) is matched closely at the rim.
    return std::lround(u.maskCount) <= 0 && u.tiltOn < 0.5f && u.videoP3ToSrgb < 0.5f && u.linearBlend >= 0.5f
        && std::none_of(scene.overlays.begin(), scene.overlays.end(),
                        [](const OverlayDraw& draw) { return draw.kind == OverlayDraw::Kind::chip; });
}

StaticCardPicture::Sampling StaticCardPicture::sampling(int targetCount, double origin, double step, int sourceCount)
{
    Sampling sampling;
    sampling.first.resize(std::size_t(targetCount));
    sampling.weight.resize(std::size_t(targetCount));
    const int last = std::max(0, sourceCount - 2);
    for (int i = 0; i < targetCount; ++i) {
        // Clamped to the edge as the GPU's sampler is.
        const double at = std::clamp(origin + step * i, 0.0, double(std::max(0, sourceCount - 1)));
        // With two or more source samples, first stops one short of the last, so that first + 1
        // can be read. Of four samples, position 3 becomes first 2 with weight 256, which is
        // wholly sample 3.
        const int first = std::min(int(std::floor(at)), last);
        sampling.first[std::size_t(i)] = first;
        sampling.weight[std::size_t(i)] = std::uint16_t(std::clamp(int(std::lround((at - first) * 256)), 0, 256));
    }
    return sampling;
}

bool StaticCardPicture::prepare(GlCompositor& compositor, GpuFramebuffer& framebuffer,
                                const GpuTextureRef& background, const Uniforms& uniforms, QSize video)
{
    // Cleared before anything can fail, so after a false return holds() refuses the half-replaced
    // tables.
    prepared_ = false;
    const QSize canvas = framebuffer.size();
    // The OR has its lowest bit set when either side is odd. Blocks and 4:2:0 chroma need both
    // sides even; 1921 × 1080 is refused.
    if ((canvas.width() | canvas.height()) & 1 || video.width() < 2 || video.height() < 2)
        return false;
    GpuDevice& device = compositor.device();
    const GpuTextureRef black = solidVideo(device, Qt::black);
    const GpuTextureRef white = solidVideo(device, Qt::white);
    if (!black || !white)
        return false;
    const std::size_t pixels = std::size_t(canvas.width()) * canvas.height();
    std::vector<std::uint8_t> drawn[2];
    QOpenGLExtraFunctions* gl = device.gl();
    // Both passes use the same uniforms and background, so a difference between the pictures can
    // come only from the video.
    for (int k = 0; k < 2; ++k) {
        compositor.render(framebuffer.target(), k ? white : black, background, 0, uniforms, {});
        drawn[k].resize(pixels * 4);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.target().framebuffer);
        // A row of RGBA pixels is a multiple of 4 bytes long, so this alignment adds no padding
        // and the buffer of pixels · 4 bytes fits exactly.
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glReadPixels(0, 0, canvas.width(), canvas.height(), GL_RGBA, GL_UNSIGNED_BYTE, drawn[k].data());
    }
    // GL keeps an error until it is asked for, so one check after the loop covers both passes.
    if (gl->glGetError() != GL_NO_ERROR)
        return false;

    // The black picture as the encoder would get it from the GPU.
    std::unique_ptr<BandScaler> toYuv =
        BandScaler::create(canvas.width(), canvas.height(), AV_PIX_FMT_RGBA, AV_PIX_FMT_YUV420P, 1);
    if (!toYuv)
        return false;
    const int widths[3] = {canvas.width(), canvas.width() / 2, canvas.width() / 2};
    const int heights[3] = {canvas.height(), canvas.height() / 2, canvas.height() / 2};
    for (int p = 0; p < 3; ++p)
        blackPlanes_[p].assign(std::size_t(widths[p]) * heights[p], 0);
    {
        const int rowBytes = canvas.width() * 4;
        // GL returned the bottom row first. Starting at the last row in memory with a negative
        // stride hands the picture to the converter top row first.
        const std::uint8_t* source[4] = {drawn[0].data() + std::size_t(canvas.height() - 1) * rowBytes};
        const int sourceStride[4] = {-rowBytes};
        std::uint8_t* const target[4] = {blackPlanes_[0].data(), blackPlanes_[1].data(), blackPlanes_[2].data()};
        const int targetStride[4] = {widths[0], widths[1], widths[2]};
        BandScaler::Colour colour;
        // The same matrix and range as the decoded video, because compose() puts samples of both
        // side by side in one plane.
        colour.targetMatrix = SWS_CS_ITU709;
        colour.targetFullRange = false;
        toYuv->convert(source, sourceStride, target, targetStride, colour);
    }

    linear_ = uniforms.linearBlend >= 0.5f;
    const std::array<float, 256>& toLinear = bt709::linearOf8Bit();
    // Brings an 8-bit level to the space the scene blends in, where black + coverage · video
    // holds. look() has to use the same space, hence linear_ is kept.
    auto working = [&](int level) { return linear_ ? toLinear[std::size_t(level)] : float(level / 255.0); };
    const int blocksWide = canvas.width() / 2;
    const int blocksHigh = canvas.height() / 2;
    // Blocks start as Outside with no index, so the loop below only has to write the other two
    // kinds.
    blockKinds_.assign(std::size_t(blocksWide) * blocksHigh, Outside);
    mixedIndex_.assign(blockKinds_.size(), -1);
    mixed_.clear();
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx) {
            MixedBlock block{};
            int interior = 0;
            int outside = 0;
            for (int k = 0; k < 4; ++k) {
                const int x = 2 * bx + (k & 1);
                const int y = 2 * by + (k >> 1);
                // GL rows come bottom-up.
                const std::size_t at = (std::size_t(canvas.height() - 1 - y) * canvas.width() + x) * 4;
                const std::uint8_t* b = drawn[0].data() + at;
                const std::uint8_t* w = drawn[1].data() + at;
                std::copy_n(b, 3, block.blackRgb[k]);
                // Chroma of this single pixel, before any 4:2:0 filtering. look() subtracts it to
                // get the change the video makes at the pixel.
                const bt709::Ycc blackYcc = bt709::yccOf(b[0] / 255.0, b[1] / 255.0, b[2] / 255.0);
                block.blackCb[k] = float(blackYcc.cb);
                block.blackCr[k] = float(blackYcc.cr);
                // The same colour over black and over white means the video does not reach this
                // pixel.
                if (b[0] == w[0] && b[1] == w[1] && b[2] == w[2]) {
                    block.kind[k] = Outside;
                    // Only an exact 0 that turns into an exact 255 counts as fully covered, as
                    // such a pixel takes the video's samples unchanged. A pixel that is even one
                    // level off is worked out as Mixed.
                    ++outside;
                } else if (b[0] == 0 && b[1] == 0 && b[2] == 0 && w[0] == 255 && w[1] == 255 && w[2] == 255) {
                    block.kind[k] = Interior;
                    ++interior;
                } else {
                    block.kind[k] = Mixed;
                    float cover = 0;
                    // White is 1 in the working space, so white − black is the coverage, averaged
                    // over the three channels. Without linear blending, black 51 and white 204
                    // give under 0.2 and cover 0.6.
                    for (int c = 0; c < 3; ++c) {
                        block.under[k][c] = working(b[c]);
                        cover += working(w[c]) - block.under[k][c];
                    }
                    block.cover[k] = std::clamp(cover / 3, 0.0f, 1.0f);
                }
            }
            const std::size_t index = std::size_t(by) * blocksWide + bx;
            if (outside == 4)
                continue;
            // Four fully covered pixels need no stored block, as the video can be resampled
            // straight into the planes.
            if (interior == 4) {
                blockKinds_[index] = Interior;
                continue;
            }
            // Also reached by a block of Outside and Interior pixels with none on the rim. Its
            // pixels differ in kind, so look() needs the stored record.
            blockKinds_[index] = Mixed;
            mixedIndex_[index] = std::int32_t(mixed_.size());
            mixed_.push_back(block);
        }
    }

    // The writer's chroma filter reaches a row into the blocks above and below.
    filtered_.assign(blockKinds_.size(), 0);
    // A Mixed block in row 5 marks rows 4, 5 and 6 of its column; one in row 0 marks rows 0 and 1.
    // Columns to the side are not marked, because the filter pairs only the two pixel columns
    // inside a block.
    for (int by = 0; by < blocksHigh; ++by)
        for (int bx = 0; bx < blocksWide; ++bx)
            if (blockKinds_[std::size_t(by) * blocksWide + bx] == Mixed)
                for (int near = std::max(0, by - 1); near <= std::min(blocksHigh - 1, by + 1); ++near)
                    filtered_[std::size_t(near) * blocksWide + bx] = 1;

    // Where each output pixel (and chroma sample) takes the video from: the
    // card's mapping of canvas points to video UV, at pixel centres.
    const SceneConstants k = SceneConstants::from(GlCompositor::sanitized(uniforms));
    // The two mappings folded into one: canvas x lands at video u = u0 + ux · x, and y likewise.
    // Each is a scale in x and y followed by an offset in z and w.
    const double ux = double(k.screenToCard.x) * k.contentMap.x;
    const double uy = double(k.screenToCard.y) * k.contentMap.y;
    const double u0 = double(k.screenToCard.z) * k.contentMap.x + k.contentMap.z;
    const double v0 = double(k.screenToCard.w) * k.contentMap.y + k.contentMap.w;
    const double w = video.width();
    const double h = video.height();
    // Pixel i has its centre at i + 0.5, and the − 0.5 turns a video position back into a sample
    // index. A 1920-wide video filling a 1920-wide canvas has u0 = 0 and ux = 1/1920, so origin is
    // 0, step is 1 and pixel i takes sample i.
    lumaX_ = sampling(canvas.width(), (u0 + 0.5 * ux) * w - 0.5, ux * w, video.width());
    lumaY_ = sampling(canvas.height(), (v0 + 0.5 * uy) * h - 0.5, uy * h, video.height());
    // A chroma sample spans two canvas pixels and is centred at x = 1, hence u0 + ux. The step
    // covers two pixels in a plane of half the width, so the 2 and the ½ cancel to the same ux · w
    // as for luma.
    chromaX_ = sampling(blocksWide, (u0 + ux) * w / 2 - 0.5, ux * w, video.width() / 2);
    chromaY_ = sampling(blocksHigh, (v0 + uy) * h / 2 - 0.5, uy * h, video.height() / 2);

    // Stored only once every table is complete, with prepared_ last, so that holds() matches
    // nothing but a finished set.
    uniforms_ = uniforms;
    canvas_ = canvas;
    video_ = video;
    prepared_ = true;
    return true;
}

// The video must have the size given to prepare(): the sampling tables index its planes without
// checking.
std::shared_ptr<YuvPicture> StaticCardPicture::compose(const AVFrame& video)
{
    const int width = canvas_.width();
    const int height = canvas_.height();
    auto picture = pool_.take(width, height);
    const int blockRows = height / 2;
    std::vector<std::thread> bands;
    // Bands are split in block rows, so that no two threads share a chroma row. With 541 rows they
    // begin at 0, 135, 270 and 405, and the last ends at 541; each start is the end of the band
    // before.
    for (int band = 1; band < kComposeBands; ++band)
        bands.emplace_back([&, band] {
            composeRows(video, *picture, blockRows * band / kComposeBands, blockRows * (band + 1) / kComposeBands);
        });
    composeRows(video, *picture, 0, blockRows / kComposeBands);
    // The threads borrow video and the picture by reference, so all must end before this returns.
    for (std::thread& thread : bands)
        thread.join();
    return picture;
}

// Works out one block from the video and the prepared tables alone. It reads nothing from the
// output picture, so a band may ask for a block that belongs to its neighbour, whatever that band
// has done so far.
StaticCardPicture::BlockLook StaticCardPicture::look(const AVFrame& video, int bx, int by) const
{
    using namespace bt709;
    const int blocksWide = canvas_.width() / 2;
    const std::size_t index = std::size_t(by) * blocksWide + bx;
    // Starts at zero, which for an Outside pixel is already the right chroma change.
    BlockLook result{};
    if (blockKinds_[index] == Outside) {
        for (int k = 0; k < 4; ++k)
            result.luma[k] = blackPlanes_[0][std::size_t(2 * by + (k >> 1)) * canvas_.width() + 2 * bx + (k & 1)];
        return result;
    }
    // Samples all four pixels, also in a Mixed block. Its Interior pixels keep this value, while
    // the loop further down replaces it for the others.
    for (int k = 0; k < 4; ++k) {
        const int x = 2 * bx + (k & 1);
        const int y = 2 * by + (k >> 1);
        const std::uint8_t* top = video.data[0] + std::ptrdiff_t(lumaY_.first[std::size_t(y)]) * video.linesize[0];
        result.luma[k] = bilinear(top, top + video.linesize[0], lumaX_.first[std::size_t(x)],
                                  lumaX_.weight[std::size_t(x)], lumaY_.weight[std::size_t(y)]);
    }
    const int cx = chromaX_.first[std::size_t(bx)];
    const int cw = chromaX_.weight[std::size_t(bx)];
    const int cy = chromaY_.first[std::size_t(by)];
    const int ch = chromaY_.weight[std::size_t(by)];
    result.cb = bilinear(video.data[1] + std::ptrdiff_t(cy) * video.linesize[1],
                         video.data[1] + std::ptrdiff_t(cy + 1) * video.linesize[1], cx, cw, ch);
    result.cr = bilinear(video.data[2] + std::ptrdiff_t(cy) * video.linesize[2],
                         video.data[2] + std::ptrdiff_t(cy + 1) * video.linesize[2], cx, cw, ch);
    if (blockKinds_[index] == Interior) {
        // Black there is 0: its chroma is neutral.
        for (int k = 0; k < 4; ++k) {
            result.cbChange[k] = float(result.cb - 128);
            result.crChange[k] = float(result.cr - 128);
        }
        return result;
    }
    const MixedBlock& block = mixed_[std::size_t(mixedIndex_[index])];
    const std::array<float, 256>& toLinear = linearOf8Bit();
    for (int k = 0; k < 4; ++k) {
        if (block.kind[k] == Outside) {
            // The video was sampled here too but does not show, so the black picture's luma takes
            // its place.
            result.luma[k] = blackPlanes_[0][std::size_t(2 * by + (k >> 1)) * canvas_.width() + 2 * bx + (k & 1)];
            continue;
        }
        if (block.kind[k] == Interior) {
            result.cbChange[k] = float(result.cb - 128);
            result.crChange[k] = float(result.cr - 128);
            continue;
        }
        // The four pixels share the block's one chroma pair, as in the 4:2:0 source, and differ
        // only in luma.
        const Rgb8 shown = rgbOf(result.luma[k], result.cb, result.cr);
        const int levels[3] = {shown.r, shown.g, shown.b};
        double rgb[3];
        for (int c = 0; c < 3; ++c) {
            const double v = linear_ ? toLinear[std::size_t(levels[c])] : levels[c] / 255.0;
            // With under 0.2 and cover 0.6, a video value of 0.5 gives 0.2 + 0.6 · 0.5 = 0.5. The
            // clamp catches sums that rounding in the two pictures carries past 1.
            const double mixed = std::clamp(block.under[k][c] + block.cover[k] * v, 0.0, 1.0);
            // The GPU's target holds 8 bits a channel.
            rgb[c] = std::lround((linear_ ? srgbEncoded(mixed) : mixed) * 255.0) / 255.0;
        }
        const Ycc ycc = yccOf(rgb[0], rgb[1], rgb[2]);
        result.luma[k] = ycc.y;
        // Kept as a difference, since composeRows() adds it to black chroma that has already been
        // through the converter.
        result.cbChange[k] = float(ycc.cb) - block.blackCb[k];
        result.crChange[k] = float(ycc.cr) - block.blackCr[k];
    }
    return result;
}

// Fills block rows from firstBlockRow up to, but not including, endBlockRow. Each row begins as a
// copy of the black picture; blocks near the rim then get filtered chroma, and Interior blocks get
// the resampled video.
void StaticCardPicture::composeRows(const AVFrame& video, YuvPicture& picture, int firstBlockRow,
                                    int endBlockRow) const
{
    using namespace bt709;
    const int width = canvas_.width();
    const int blocksWide = width / 2;
    const int blocksHigh = canvas_.height() / 2;
    constexpr float rowWeights[4] = {1.0f / 16, 3.0f / 16, 3.0f / 16, 1.0f / 16}; // with the column pair's ½
    for (int by = firstBlockRow; by < endBlockRow; ++by) {
        std::uint8_t* luma[2] = {picture.plane(0) + std::ptrdiff_t(2 * by) * picture.stride(0),
                                 picture.plane(0) + std::ptrdiff_t(2 * by + 1) * picture.stride(0)};
        std::uint8_t* cb = picture.plane(1) + std::ptrdiff_t(by) * picture.stride(1);
        std::uint8_t* cr = picture.plane(2) + std::ptrdiff_t(by) * picture.stride(2);
        // The copy finishes Outside blocks away from the rim, and it puts in place the black
        // chroma that the filtered branch adds its change to.
        std::memcpy(luma[0], blackPlanes_[0].data() + std::size_t(2 * by) * width, std::size_t(width));
        std::memcpy(luma[1], blackPlanes_[0].data() + std::size_t(2 * by + 1) * width, std::size_t(width));
        std::memcpy(cb, blackPlanes_[1].data() + std::size_t(by) * blocksWide, std::size_t(blocksWide));
        std::memcpy(cr, blackPlanes_[2].data() + std::size_t(by) * blocksWide, std::size_t(blocksWide));

        // Source rows and vertical weights are the same across a block row, so they are looked up
        // once, outside the loop over columns.
        const std::uint8_t* lumaRows[2][2];
        int lumaWeight[2];
        for (int r = 0; r < 2; ++r) {
            const int y = 2 * by + r;
            const int first = lumaY_.first[std::size_t(y)];
            lumaRows[r][0] = video.data[0] + std::ptrdiff_t(first) * video.linesize[0];
            lumaRows[r][1] = lumaRows[r][0] + video.linesize[0];
            lumaWeight[r] = lumaY_.weight[std::size_t(y)];
        }
        const int chromaFirst = chromaY_.first[std::size_t(by)];
        const int chromaWeight = chromaY_.weight[std::size_t(by)];
        const std::uint8_t* cbRows[2] = {video.data[1] + std::ptrdiff_t(chromaFirst) * video.linesize[1],
                                         video.data[1] + std::ptrdiff_t(chromaFirst + 1) * video.linesize[1]};
        const std::uint8_t* crRows[2] = {video.data[2] + std::ptrdiff_t(chromaFirst) * video.linesize[2],
                                         video.data[2] + std::ptrdiff_t(chromaFirst + 1) * video.linesize[2]};
        const std::uint8_t* kinds = blockKinds_.data() + std::size_t(by) * blocksWide;
        const std::uint8_t* filtered = filtered_.data() + std::size_t(by) * blocksWide;
        for (int bx = 0; bx < blocksWide; ++bx) {
            // Tested before the kind, as Outside and Interior blocks directly above or below a
            // Mixed one need the filter too.
            if (filtered[bx]) {
                // Near the rim: the writer's filter mixes the rim's rows into the chroma.
                const BlockLook looks[3] = {by > 0 ? look(video, bx, by - 1) : BlockLook{},
                                            look(video, bx, by),
                                            by + 1 < blocksHigh ? look(video, bx, by + 1) : BlockLook{}};
                for (int k = 0; k < 4; ++k)
                    luma[k >> 1][2 * bx + (k & 1)] = std::uint8_t(looks[1].luma[k]);
                float cbChange = 0;
                float crChange = 0;
                // Block row 5 takes pixel rows 9 to 12: the lower row of block 4, both of its own
                // and the upper row of block 6. y & 1 selects the pair of pixels in that row. Over
                // two columns the weights add up to 1, so an even change of 20 stays 20. At the
                // canvas edge the clamp repeats the block's own row, so the empty looks there are
                // not read.
                for (int r = 0; r < 4; ++r) {
                    const int y = std::clamp(2 * by - 1 + r, 0, canvas_.height() - 1);
                    const BlockLook& from = looks[y / 2 - by + 1];
                    for (int k = 2 * (y & 1); k < 2 * (y & 1) + 2; ++k) {
                        cbChange += rowWeights[r] * from.cbChange[k];
                        crChange += rowWeights[r] * from.crChange[k];
                    }
                }
                // The filter is linear, so black chroma plus the filtered change equals the filter
                // applied to the finished picture. The clamp holds the sum to the limited range's
                // chroma limits.
                cb[bx] = std::uint8_t(std::clamp(to8Bit(cb[bx] + double(cbChange)), 16, 240));
                cr[bx] = std::uint8_t(std::clamp(to8Bit(cr[bx] + double(crChange)), 16, 240));
                continue;
            }
            // Only Outside blocks leave here, complete from the copy. Mixed ones mark themselves
            // as filtered and were handled above.
            if (kinds[bx] != Interior)
                continue;
            for (int k = 0; k < 4; ++k) {
                const int x = 2 * bx + (k & 1);
                const int r = k >> 1;
                luma[r][x] = std::uint8_t(bilinear(lumaRows[r][0], lumaRows[r][1], lumaX_.first[std::size_t(x)],
                                                   lumaX_.weight[std::size_t(x)], lumaWeight[r]));
            }
            const int cx = chromaX_.first[std::size_t(bx)];
            const int cw = chromaX_.weight[std::size_t(bx)];
            cb[bx] = std::uint8_t(bilinear(cbRows[0], cbRows[1], cx, cw, chromaWeight));
            cr[bx] = std::uint8_t(bilinear(crRows[0], crRows[1], cx, cw, chromaWeight));
        }
    }
}

} // namespace ostrel
