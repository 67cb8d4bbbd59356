/*
 * Draws a symbol through IconSet and asks the application palette for its tint at each draw
 * instead of storing a colour. Painting and pixmaps share tintFor(), and the icon's on or off
 * state makes no difference.
 */
#include "uikit/PaletteTintedIcon.h"

#include "uikit/IconSet.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace ostrel {
namespace {

QColor tintFor(QIcon::Mode mode)
{
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case QIcon::Selected:
    case QIcon::Active:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Normal:
        break;
    }
    return palette.color(QPalette::Active, QPalette::Text);
}

} // namespace

QIcon PaletteTintedIcon::make(const QString& symbol)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new PaletteTintedIcon(symbol));
}

void PaletteTintedIcon::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State)
{
    IconSet::paint(*painter, rect, symbol_, tintFor(mode));
}

QPixmap PaletteTintedIcon::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap PaletteTintedIcon::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale)
{
    // `size` is in device pixels; the pixmap keeps the scale for sharpness.
    const QSize logical = (QSizeF(size) / scale).toSize();
    // A size of 32 by 32 at scale 2 asks for 16 by 16 logical pixels at ratio 2.
    return IconSet::pixmap(symbol_, logical, tintFor(mode), scale);
}

} // namespace ostrel
