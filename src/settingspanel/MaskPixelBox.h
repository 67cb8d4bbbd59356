#pragma once
// A mask's box in video pixels. The model keeps the box as fractions of the
// video (centre and size); the editor shows the left and top edges and the
// size in pixels of a W × H video. Setting the size keeps the left or top
// edge and never stores less than 20 pixels. Without a video size (0 × 0,
// or not finite) nothing can be mapped back, so every setter refuses.

#include "model/MaskRegion.h"

#include <QSizeF>

namespace ostrel {

inline constexpr double minimumMaskSidePx = 20;

enum class MaskPixelField { Left, Top, Width, Height };

class MaskPixelBox {
public:
    MaskPixelBox() = delete;

    static double read(const MaskRegion& mask, MaskPixelField field, QSizeF videoSize);
    // Changes the mask in place; false (and nothing changed) when the video
    // size cannot map the value back or the value is not a number.
    static bool write(MaskRegion& mask, MaskPixelField field, double pixels, QSizeF videoSize);
    // The field's range: 0 … W (or H) for the edges, 20 … W (or H) for the
    // sizes; never lower above upper.
    static std::pair<double, double> range(MaskPixelField field, QSizeF videoSize);
    static bool canMap(QSizeF videoSize);
};

} // namespace ostrel
