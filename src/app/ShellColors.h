#pragma once
// The shell's colours, dark appearance (the application runs dark for its
// whole life). Kept in one place so the UI kit's theme can replace it.

#include <QColor>

namespace ostrel::shell {

inline QColor windowBackground() { return QColor(0x0F0F0F); }
inline QColor panelSurface() { return QColor(0x151515); }
inline QColor controlFill() { return QColor(0x232323); }
inline QColor separator() { return QColor(0x282828); }
inline QColor primaryText() { return QColor(255, 255, 255, qRound(0.92 * 255)); }
inline QColor secondaryText() { return QColor(255, 255, 255, qRound(0.52 * 255)); }
inline QColor accent() { return QColor(0x3D7EFF); }

// A style sheet colour: "rgba(r, g, b, a)".
inline QString css(const QColor& colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

} // namespace ostrel::shell
