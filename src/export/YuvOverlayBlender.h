#pragma once
// Lays drawn overlays over a decoded picture without leaving YUV 4:2:0:
// the picture's planes are copied into a picture of the encoder's layout
// (the decoded one may be shown by other frames too), and each patch of
// overlay colour (premultiplied, from the GPU) is laid over its part with
// "over" blending, in linear light when the scene blends that way. Within a
// patch each pixel is taken to RGB as the GPU would see it (BT.709, limited
// range, its block's chroma), blended, rounded to 8 bits as the GPU's target
// does, and taken back to YUV; chroma is filtered as the movie writer's
// conversion filters it (column pairs, rows weighted 1, 3, 3, 1). Pixels the
// patch leaves clear keep their values.
//
// Thread: one caller at a time. Failure: copy() throws std::bad_alloc.

#include "export/YuvPicturePool.h"

#include <QRect>

#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

namespace ostrel {

class YuvOverlayBlender {
public:
    YuvOverlayBlender() = default;
    ~YuvOverlayBlender();
    YuvOverlayBlender(const YuvOverlayBlender&) = delete;
    YuvOverlayBlender& operator=(const YuvOverlayBlender&) = delete;

    // The planes of a YUV 4:2:0 picture of even size, copied.
    std::shared_ptr<YuvPicture> copy(const AVFrame& planes);
    // part: picture pixels with even corners, inside the picture; patch: its
    // rows from the top, premultiplied red, green, blue and alpha 0…1 a pixel.
    static void blend(YuvPicture& picture, const QRect& part, const float* patch, bool linear);

private:
    YuvPicturePool pool_;
};

} // namespace ostrel
