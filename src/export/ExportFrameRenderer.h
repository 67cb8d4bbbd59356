#pragma once
// The composing stage of an export: turns one output frame (the recording's
// picture, the recording time its scene shows, the card's hold progress)
// into the finished RGBA picture of the canvas.
//
// Thread: made, used and destroyed on the export's rendering thread (the one
// that owns the GL context). Failure: render() throws ExportFailure
// (openGlUnavailable, pixelBufferFailed, gpuFailed).

#include "export/ExportTimeline.h"
#include "export/VideoImage.h"

#include <QSize>

#include <functional>
#include <memory>

namespace ostrel {

struct RenderedFrame {
    VideoImageRef image; // premultiplied RGBA, canvas size
    bool bottomUp = false; // rows stored from the bottom (GL read-back)
    double pts = 0;
};

class ExportFrameRenderer {
public:
    virtual ~ExportFrameRenderer() = default;
    virtual RenderedFrame render(const OutputFrame& frame) = 0;
};

struct ExportRenderSize {
    QSize canvas; // output pixels
    QSize video;  // the recording's picture
};

// Makes the renderer on the rendering thread; nothing when it cannot.
using ExportRendererFactory = std::function<std::unique_ptr<ExportFrameRenderer>(const ExportRenderSize& size)>;

} // namespace ostrel
