#pragma once
// What the screen of an XTestClient shows, as an image to save for a person
// to look at. Header-only: the X test support library itself needs no Qt Gui.

#include "xdisplay/XTestClient.h"

#include <QImage>

#include <algorithm>

namespace ostrel::test {

// The whole screen; a null image when the server refuses.
inline QImage screenImage(XTestClient& screen)
{
    const std::vector<uint32_t> pixels = screen.screenPixels();
    const QSize size = screen.screenSize();
    if (pixels.size() != size_t(size.width()) * size.height())
        return {};
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        std::copy_n(pixels.data() + size_t(y) * size.width(), size.width(),
                    reinterpret_cast<uint32_t*>(image.scanLine(y)));
    return image;
}

} // namespace ostrel::test
