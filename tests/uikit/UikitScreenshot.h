#pragma once
// Saves what a control renders as a PNG under build/screenshots/uikit/, for
// a reviewer to look at; nothing compares them.

#include "common/BuildFolder.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace ostrel::test {

inline QString uikitScreenshotPath(const QString& name)
{
    const QString folder = ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/uikit"));
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Renders `widget` at twice the logical size onto `background` (the surface it
// would sit on) and saves it.
inline bool saveUikitScreenshot(QWidget* widget, const QString& name, const QColor& background)
{
    const qreal ratio = 2.0;
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.save(uikitScreenshotPath(name));
}

inline bool saveUikitImage(const QImage& image, const QString& name)
{
    return image.save(uikitScreenshotPath(name));
}

} // namespace ostrel::test
