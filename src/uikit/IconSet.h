#pragma once
// Ostrel's own monochrome line icons, embedded as SVG and looked up by their
// symbol names ("checkmark", "chevron.down", "info.circle", ...). Icons are
// drawn black and tinted at draw time. A name without an icon draws a visible
// placeholder and is logged once; it never fails. Main thread only.

#include <QColor>
#include <QFont>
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
    // The same with the icon's lines `strokeWidth` thick, in the painter's
    // units, whatever the size it is drawn at (filled parts stay as they are).
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint,
                      qreal strokeWidth);
    // The line width of an icon that stands for a symbol set as text of
    // `points` at `weight`: as thick as that text's stems.
    static qreal strokeFor(qreal points, QFont::Weight weight);

    // The icon as a pixmap of `logicalSize` at `devicePixelRatio`.
    static QPixmap pixmap(const QString& name, QSize logicalSize, const QColor& tint,
                          qreal devicePixelRatio = 1.0);
};

} // namespace ostrel
