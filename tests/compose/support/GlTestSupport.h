#pragma once
// A GL device and compositor shared by the GL tests of one process, and
// helpers to render a small canvas and read it back. GL tests skip with a
// message when there is no X display (Qt's offscreen platform has no GL).

#include "compose/compositor/GlCompositor.h"
#include "compose/gpu/GpuDevice.h"
#include "compose/gpu/GpuFramebuffer.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace ostrel::test {

// A card of 48 × 24 in the middle of a 64 × 36 canvas with round corners and
// a soft shadow, a gradient behind it, blended in linear light.
Uniforms cardOnGradient();

class GlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static GpuDevice& device() { return *device_; }
    static GlCompositor& compositor() { return *compositor_; }

    // A texture of one colour (premultiplied).
    static GpuTextureRef solidTexture(QSize size, QColor color);
    // Renders a frame of the canvas size held by uniforms and reads it back.
    static QImage renderFrame(const Uniforms& uniforms, const std::vector<OverlayDraw>& overlays = {},
                              const GpuTextureRef& video = nullptr, const GpuTextureRef& background = nullptr,
                              float videoBlurSigma = 0);

private:
    static std::shared_ptr<GpuDevice> device_;
    static std::unique_ptr<GlCompositor> compositor_;
    static QString skipReason_;
};

} // namespace ostrel::test
