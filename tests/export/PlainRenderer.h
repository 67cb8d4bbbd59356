#pragma once
// A renderer without GL for pipeline tests: the recording's picture scaled
// to the canvas (nearest pixel), with the hold progress written into the
// top-left pixel's alpha-free blue channel so tests can see it.

#include "export/ExportFrameRenderer.h"

#include <atomic>

namespace ostrel::test {

class PlainRenderer : public ExportFrameRenderer {
public:
    explicit PlainRenderer(QSize canvas) : canvas_(canvas) {}
    std::optional<RenderedFrame> render(const OutputFrame& frame) override;

    static ExportRendererFactory factory();
    static inline std::atomic<int> rendered{0};

private:
    QSize canvas_;
};

} // namespace ostrel::test
