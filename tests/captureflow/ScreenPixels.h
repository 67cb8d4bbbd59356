#pragma once
// What the live capture-flow tests read off the screen: pixel channels, a
// near-enough colour match, a symbol's line thickness, a widget's centre on
// screen, and a screenshot of the whole display for a person to look at.

#include "common/BuildFolder.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace ostrel::test {

inline uint32_t red(uint32_t rgb) { return (rgb >> 16) & 0xff; }
inline uint32_t green(uint32_t rgb) { return (rgb >> 8) & 0xff; }
inline uint32_t blue(uint32_t rgb) { return rgb & 0xff; }

// Each channel within 24 levels: what compositing and dithering leave of a
// colour drawn at full strength.
inline bool isNear(uint32_t actual, uint32_t expected)
{
    auto close = [](uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) <= 24; };
    return close(red(actual), red(expected)) && close(green(actual), green(expected))
        && close(blue(actual), blue(expected));
}

// Where a point of Qt's global coordinates lies in the display's pixels, as
// XTest and the screen count them: Qt scales each screen about its top-left
// corner by its device pixel ratio.
inline QPoint onScreenPixels(QPoint global)
{
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen)
        return global;
    const QPoint origin = screen->geometry().topLeft();
    return origin + ((global - origin) * screen->devicePixelRatio());
}

// A widget's centre in the display's pixels.
// How thick a symbol's lines are, from its rendering: the ink it lays over
// `background` (the share of the way to `ink`, pixel by pixel, in green)
// across `box`, over the length of its path.
inline double lineThickness(const QImage& shot, const QRect& box, double background, double ink, double pathLength)
{
    double coverage = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            coverage += std::clamp((qGreen(shot.pixel(x, y)) - background) / (ink - background), 0.0, 1.0);
    return coverage / pathLength;
}

inline QPoint centreOf(const QWidget* widget)
{
    return onScreenPixels(widget->mapToGlobal(widget->rect().center()));
}

inline void saveScreen(const char* name)
{
    QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/%1.png")).arg(QLatin1String(name)));
}

} // namespace ostrel::test
