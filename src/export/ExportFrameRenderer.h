#pragma once
// The composing stage of an export: turns one output frame (the recording's
// picture, the recording time its scene shows, the card's hold progress)
// into the finished picture of the canvas: RGBA, or the encoder's YUV 4:2:0
// planes when the writer takes them and the renderer can make them.
// A renderer may keep a few frames in flight (composed, not yet read back):
// render() then hands out an earlier frame's picture, and flush() the rest
// after the last frame; pictures always come out in the frames' order.
//
// Thread: made, used and destroyed on the export's rendering thread (the one
// that owns the GL context). Failure: render() throws ExportFailure
// (openGlUnavailable, pixelBufferFailed, gpuFailed).

#include "export/ExportTimeline.h"
#include "export/VideoImage.h"
#include "export/YuvPicture.h"

#include <QSize>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

struct RenderedFrame {
    VideoImageRef image; // premultiplied RGBA, canvas size (empty when yuv is set)
    bool bottomUp = false; // rows stored from the bottom (GL read-back)
    double pts = 0;
    YuvPictureRef yuv; // the picture as the encoder's planes instead
};

class ExportFrameRenderer {
public:
    virtual ~ExportFrameRenderer() = default;
    // This frame's picture, or an earlier one's while frames are in flight
    // (nothing while the renderer fills up).
    virtual std::optional<RenderedFrame> render(const OutputFrame& frame) = 0;
    // After the last frame: the oldest picture still in flight, nothing when none is left.
    virtual std::optional<RenderedFrame> flush() { return std::nullopt; }
    // Whether the renderer can use pictures kept as their decoded planes
    // (VideoImage::planes()); the reader then leaves converting them to it.
    virtual bool takesPlanes() const { return false; }
    // Frames whose decoded planes went to the encoder without composing the whole picture.
    virtual long long passedFrames() const { return 0; }
    // How many scenes the frame composed at this recording time draws (a
    // motion-blurred one draws several): its share of the export's work.
    virtual int scenesAt(double absTime) const
    {
        (void)absTime;
        return 1;
    }
};

struct ExportRenderSize {
    QSize canvas; // output pixels
    QSize video;  // the recording's picture
    QSize yuv420; // the writer's picture when it takes YUV 4:2:0 planes (the
                  // canvas's top-left, even-sized); empty when it takes RGBA only
};

// Makes the renderer on the rendering thread; nothing when it cannot.
using ExportRendererFactory = std::function<std::unique_ptr<ExportFrameRenderer>(const ExportRenderSize& size)>;

} // namespace ostrel
