#pragma once
// An offscreen 8-bit RGBA target of the output size, for exports and
// snapshots, with read-back into a QImage. Same thread rules as GpuDevice:
// make, render into, read and destroy it with its device's context current.

#include "compose/gpu/RenderTarget.h"

#include <QImage>

#include <memory>

class QOpenGLFramebufferObject;

namespace ostrel {

class GpuFramebuffer {
public:
    // Nothing when GL refuses the framebuffer or the size is empty.
    static std::unique_ptr<GpuFramebuffer> create(QSize size);
    ~GpuFramebuffer();

    RenderTarget target() const;
    QSize size() const;
    unsigned textureId() const;
    // The pixels as premultiplied ARGB32, row 0 at the top of the canvas.
    QImage readBack() const;

private:
    explicit GpuFramebuffer(std::unique_ptr<QOpenGLFramebufferObject> fbo);
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

} // namespace ostrel
