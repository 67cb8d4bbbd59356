#pragma once
// Ostrel's own monochrome line icons, embedded as SVG and looked up by their
// symbol names ("checkmark", "chevron.down", "info.circle", ...). Icons are
// drawn black and tinted at draw time. A name without an icon draws a visible
// placeholder and is logged once; it never fails. Main thread only.

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace ostrel {

class IconSet {
public:
    IconSet() = delete;

    static bool contains(const QString& name);
    static QStringList names();

    // Draws the icon into `rect` (kept square and centred), tinted `tint`
    // including its alpha, sharp at the painter's device-pixel ratio.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint);

    // The icon as a pixmap of `logicalSize` at `devicePixelRatio`.
    static QPixmap pixmap(const QString& name, QSize logicalSize, const QColor& tint,
                          qreal devicePixelRatio = 1.0);
};

} // namespace ostrel
