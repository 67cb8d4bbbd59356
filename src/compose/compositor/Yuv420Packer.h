#pragma once
// Converts a composed 8-bit picture on the GPU into BT.709 limited-range
// YUV 4:2:0 planes, packed into one RGBA8 texture so that a single read-back
// of 1.5 bytes a pixel gives an encoder's planes: the Y rows top row first,
// then one row per chroma row with Cb in its left half and Cr in its right.
// The colours are the CPU conversion's (`Yuv420Converter`, RGBA to yuv420p): the
// premultiplied RGB as it is, chroma centred in each 2 × 2 block.
//
// Thread: the owning context's thread, with the context current; destroy it
// there too. Failure: create() yields nothing when the program does not
// build or GL refuses the target.

#include "compose/compositor/ShaderLibrary.h"
#include "compose/gpu/GpuDevice.h"
#include "compose/gpu/GpuRenderTexture.h"

#include <QSize>

#include <cstddef>
#include <memory>
#include <optional>

namespace ostrel {

class Yuv420Packer {
public:
    // Where each plane lies in the read-back bytes (GL_RGBA, GL_UNSIGNED_BYTE,
    // rows packed without padding). Every plane row is rowBytes apart.
    struct Layout {
        QSize picture;   // even width and height
        QSize texels;    // the packed texture
        int rowBytes = 0;
        std::size_t chromaOffset = 0; // the Cb plane; Cr follows at crOffset
        std::size_t crOffset = 0;
        std::size_t bytes = 0;
    };
    // Nothing fits an odd or empty picture.
    static std::optional<Layout> layoutFor(QSize picture);

    // picture: the part of the source (its top-left) to convert; at most the source's size.
    static std::unique_ptr<Yuv420Packer> create(GpuDevice& device, QSize picture);
    ~Yuv420Packer();

    const Layout& layout() const { return layout_; }
    // Encodes the conversion of sourceTexture (an RGBA8 texture of
    // sourceSize, GL rows) into target(); returns without waiting.
    void convert(unsigned sourceTexture, QSize sourceSize);
    RenderTarget target() const { return texture_->target(); }

private:
    Yuv420Packer(GpuDevice& device, Layout layout) : device_(device), layout_(layout) {}

    GpuDevice& device_;
    Layout layout_;
    ShaderLibrary shaders_;
    std::unique_ptr<GpuRenderTexture> texture_;
    unsigned sampler_ = 0;
    unsigned vertexArray_ = 0;
};

} // namespace ostrel
