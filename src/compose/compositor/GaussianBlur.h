#pragma once
// A Gaussian blur at reduced resolution: the source is quartered (four
// bilinear reads per output pixel) or halved (one) until it is small enough,
// and then blurred in two directions
// with a fixed 17-tap kernel whose sigma at that level stays between 0.4 and
// 3 texels. Reading the small result back with bilinear filtering gives the
// full-size blur for a fraction of a full-resolution pass. For small regions
// the passes fold together (all reductions in one when the size divides
// evenly, both directions in one): on a software renderer each pass that
// reads the one before waits for it.
//
// The working textures are kept while the source size, format and level count
// stay the same. Thread: the owning context's, current. Failure: run() yields
// nullptr when a working texture cannot be made (the caller then draws sharp).

#include "compose/gpu/GpuDevice.h"
#include "compose/gpu/GpuRenderTexture.h"

#include <QRect>

#include <memory>
#include <vector>

namespace ostrel {

class ShaderLibrary;

class GaussianBlur {
public:
    // Halvings used for sigma (source pixels): at least 1.
    static int levelsFor(float sigma, QSize sourceSize);
    // Kernel of the reduced-resolution pass: centre weight, then four pairs of
    // (weight, offset) that bilinear reads combine from 17 taps.
    struct Kernel {
        float centerWeight = 1;
        float pairWeights[4] = {};
        float pairOffsets[4] = {};
    };
    static Kernel kernelFor(float levelSigma);
    // Sigma left for the reduced-resolution pass after the halvings.
    static float levelSigma(float sigma, int levels);

    GaussianBlur(GpuDevice& device, ShaderLibrary& shaders);
    ~GaussianBlur();

    // Blurs source (of the given format) with sigma in source pixels. The
    // region, when valid, limits the work to that part of the source (source
    // pixels, GL rows); the rest of the result is left undefined.
    // The result stays valid until the next run().
    const GpuTextureRef& run(const GpuTexture& source, float sigma, QRect region = {});
    // The same limited to several regions at once (none: nothing is worked
    // out), so that far-apart parts do not pay for the box around them all.
    const GpuTextureRef& run(const GpuTexture& source, float sigma, const std::vector<QRect>& regions);

private:
    bool prepare(QSize size, GpuTexture::Format format, int levels);
    // Draws the pass over each region (all of into when there are none).
    void pass(GpuRenderTexture& into, const GpuTexture& from, const std::vector<QRect>& regions);

    GpuDevice& device_;
    ShaderLibrary& shaders_;
    QSize sourceSize_;
    GpuTexture::Format format_ = GpuTexture::Format::Rgba8;
    int levelCount_ = 0; // halvings the textures are made for
    int steps_ = 0;      // reduction passes, one texture each
    std::vector<std::unique_ptr<GpuRenderTexture>> levels_; // reduced copies, then the ping-pong partner
    GpuTextureRef none_;
};

} // namespace ostrel
