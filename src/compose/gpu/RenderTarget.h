#pragma once
// Where a composed frame goes: a GL framebuffer of the compositor's context
// (an offscreen GpuFramebuffer for export and snapshots, a preview widget's
// default framebuffer) and its size in pixels. The compositor does not own it.

#include <QSize>

namespace ostrel {

struct RenderTarget {
    unsigned framebuffer = 0;
    QSize size;

    friend bool operator==(const RenderTarget&, const RenderTarget&) = default;
};

} // namespace ostrel
