/*
 * Scales each frame on the CPU and passes its time through unchanged; the factory makes one
 * renderer for each canvas the pipeline asks for.
 */
#include "PlainRenderer.h"

#include <algorithm>
#include <cstring>

namespace ostrel::test {

std::optional<RenderedFrame> PlainRenderer::render(const OutputFrame& frame)
{
    std::shared_ptr<VideoImage> image = VideoImage::allocate(canvas_.width(), canvas_.height());
    const VideoImage& source = *frame.image;
    for (int y = 0; y < canvas_.height(); ++y) {
        // Integer nearest row: with 16 source rows on 32, row 31 reads 31 × 16 / 32 = 15.
        const int sy = std::min(source.height() - 1, y * source.height() / canvas_.height());
        for (int x = 0; x < canvas_.width(); ++x) {
            const int sx = std::min(source.width() - 1, x * source.width() / canvas_.width());
            std::memcpy(image->row(y) + x * 4, source.row(sy) + sx * 4, 4);
        }
    }
    // Shared by all instances and not reset here.
    ++rendered;
    return RenderedFrame{image, false, frame.pts, {}};
}

ExportRendererFactory PlainRenderer::factory()
{
    return [](const ExportRenderSize& size) { return std::make_unique<PlainRenderer>(size.canvas); };
}

} // namespace ostrel::test
