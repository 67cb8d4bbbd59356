#pragma once
// A styled card that holds still (background, padding, rounded corners,
// shadow, band; no tilt, masks or colour conversion of the video, blended
// in linear light) is the
// same picture every frame but for the video inside it, and the scene is
// linear in the video's pixels: drawn once with an all-black video and once
// with an all-white one, the black picture is everything under and around
// the video and white − black is how much of the video each pixel shows
// (its coverage, in the scene's working space). A frame is then made in YUV
// 4:2:0 without the GPU: the black picture where the video does not show,
// the video resampled bilinearly into the card (as the GPU samples its
// texture) where it covers the pixel fully, and black + coverage × video,
// worked out per pixel, on the card's anti-aliased rim and corners. Chroma
// next to the rim is filtered as the movie writer's conversion filters the
// GPU's pictures (column pairs, rows weighted 1, 3, 3, 1).
//
// Thread: prepare() on the rendering thread with the GL context current;
// compose() on the same thread (it splits the picture into bands worked on
// by short-lived threads). Failure: prepare() returns false when the GPU
// cannot draw the two pictures; compose() throws std::bad_alloc.

#include "compose/compositor/GlCompositor.h"
#include "compose/gpu/GpuFramebuffer.h"
#include "export/YuvPicturePool.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace ostrel {

class StaticCardPicture {
public:
    StaticCardPicture() = default;
    ~StaticCardPicture();
    StaticCardPicture(const StaticCardPicture&) = delete;
    StaticCardPicture& operator=(const StaticCardPicture&) = delete;

    // Whether the scene draws the video in a way this can stand in for.
    static bool suits(const GlCompositor::Sample& scene);
    // Whether the pictures drawn last are those of this scene record and video size.
    bool holds(const Uniforms& uniforms, QSize video) const
    {
        return prepared_ && video == video_ && uniforms == uniforms_;
    }
    // Draws the scene (without overlays) over the black and the white video
    // into framebuffer (of the canvas size) and keeps what compose() needs.
    bool prepare(GlCompositor& compositor, GpuFramebuffer& framebuffer, const GpuTextureRef& background,
                 const Uniforms& uniforms, QSize video);
    // The frame of this card showing a decoded YUV 4:2:0 picture (BT.709,
    // limited range) of the size prepare() was given.
    std::shared_ptr<YuvPicture> compose(const AVFrame& video);

private:
    enum Kind : std::uint8_t { Outside, Interior, Mixed };
    // A 2 × 2 block where the video shows partly: each pixel's kind (Mixed:
    // on the rim), the black picture's colour and the video's coverage.
    struct MixedBlock {
        std::uint8_t kind[4];
        std::uint8_t blackRgb[4][3];
        float under[4][3]; // black, in the working space
        float cover[4];
        float blackCb[4], blackCr[4]; // the black picture's chroma at each pixel (unfiltered)
    };
    struct Sampling {
        std::vector<int> first;        // first source sample of each target one
        std::vector<std::uint16_t> weight; // of the next sample, 0…256
    };
    // One block of the frame: its four luma values and each pixel's chroma
    // less the black picture's there (before the 4:2:0 filter).
    struct BlockLook {
        int luma[4];
        int cb, cr; // the video's chroma at the block (Interior)
        float cbChange[4], crChange[4];
    };
    static Sampling sampling(int targetCount, double origin, double step, int sourceCount);
    BlockLook look(const AVFrame& video, int bx, int by) const;
    void composeRows(const AVFrame& video, YuvPicture& picture, int firstBlockRow, int endBlockRow) const;

    bool prepared_ = false;
    Uniforms uniforms_;
    bool linear_ = true;
    QSize canvas_;
    QSize video_;
    // The black picture as the encoder's planes (rows packed).
    std::vector<std::uint8_t> blackPlanes_[3];
    std::vector<std::uint8_t> blockKinds_;  // a Kind a 2 × 2 block
    std::vector<std::uint8_t> filtered_;    // a block each: its chroma takes a Mixed block's rows
    std::vector<std::int32_t> mixedIndex_;  // into mixed_, a block each (−1 for the others)
    std::vector<MixedBlock> mixed_;
    Sampling lumaX_, lumaY_, chromaX_, chromaY_;
    YuvPicturePool pool_;
};

} // namespace ostrel
