/*
 * Takes a picture of one screen with this process's own windows left out, for use as a still
 * background. The screen's rectangle is turned into root pixels and grabbed once through an area
 * source; a failure on that way is logged and answered with Qt's own plain grab.
 */
#include "captureflow/ScreenBackdrop.h"

#include "capture/CaptureLog.h"
#include "captureflow/DisplayPixels.h"
#include "platform/x11/AreaSource.h"

#include <QImage>
#include <QScreen>

#include <unistd.h>

#include <string>

namespace ostrel {

QPixmap screenWithoutOurWindows(QScreen* screen)
{
    if (!screen)
        return {};
    const qreal scale = screen->devicePixelRatio();
    const QRect area = DisplayPixels::rootPixels(screen, screen->geometry());
    std::string error;
    // The same leaving-out as a recording's: every window of this process.
    auto source = x11::AreaSource::create(area, area.width(), area.height(), std::nullopt,
                                          x11::Exclusions{uint32_t(::getpid()), false}, &error);
    const uint8_t* pixels = nullptr;
    int stride = 0;
    if (source && source->grab(&pixels, &stride) == x11::GrabResult::Ok && pixels) {
        // BGRX in memory is Qt's RGB32; copied out of the source's memory.
        QPixmap picture = QPixmap::fromImage(
            QImage(pixels, area.width(), area.height(), stride, QImage::Format_RGB32).copy());
        // With its ratio set, a picture 3840 pixels wide at scale 2 paints 1920 points wide
        // instead of twice that.
        picture.setDevicePixelRatio(scale);
        return picture;
    }
    CaptureLog::log(QStringLiteral("overlay: screen without our windows not taken: %1")
                        .arg(QString::fromStdString(source ? source->errorText() : error)));
    return screen->grabWindow(0);
}

} // namespace ostrel
