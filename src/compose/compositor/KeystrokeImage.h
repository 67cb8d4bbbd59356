#pragma once
// A line (or lines) of text rendered for a chip: the system font at 30 px,
// medium weight; black at 0.88 alpha when light (for a light chip), else
// white at 0.95. The image is ceil(44 + w) × ceil(24 + h) for the measured
// text block w × h, with the text drawn at (22, 12) and aligned within the
// block; everything else is transparent. Premultiplied ARGB32.
// Thread: the GUI thread (fonts). Failure: a null image for an empty size.

#include <QImage>
#include <QString>

namespace ostrel {

class KeystrokeImage {
public:
    static QImage render(const QString& text, Qt::Alignment alignment, bool light);
};

} // namespace ostrel
