/*
 * Finds the X display behind a Qt screen and converts rectangles between points and pixels. A
 * caller gets a snapshot from of(), whose bounds and scale the two local conversions then use; it
 * does not follow later screen changes. The static rootPixels reads the screen itself and also
 * supplies the bounds of() falls back on.
 */
#include "captureflow/DisplayPixels.h"

#include "platform/x11/DisplayList.h"
#include "platform/x11/XConnection.h"

#include <QScreen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrel {

DisplayPixels DisplayPixels::of(QScreen* screen)
{
    DisplayPixels display;
    if (!screen)
        return display;
    display.scale = screen->devicePixelRatio();
    // Set before X is asked, since the early return below hands it out and the match by place
    // compares against it.
    display.bounds = rootPixels(screen, screen->geometry());
    std::string error;
    auto connection = x11::XConnection::open(&error);
    if (!connection)
        return display;
    const std::vector<x11::DisplayInfo> displays = x11::listDisplays(*connection);
    auto found = std::find_if(displays.begin(), displays.end(),
                              [&](const x11::DisplayInfo& each) { return each.name == screen->name(); });
    if (found == displays.end())
        found = std::find_if(displays.begin(), displays.end(),
                             [&](const x11::DisplayInfo& each) { return each.bounds == display.bounds; });
    if (found == displays.end())
        found = displays.begin();
    // With an empty display list, displayID stays 0 and Qt's bounds stand.
    if (found != displays.end()) {
        display.displayID = found->id;
        display.bounds = found->bounds;
    }
    return display;
}

QRectF DisplayPixels::localPoints(const QRect& rootPixels) const
{
    return {(rootPixels.x() - bounds.x()) / scale, (rootPixels.y() - bounds.y()) / scale, rootPixels.width() / scale,
            rootPixels.height() / scale};
}

QRect DisplayPixels::localPixels(const QRectF& localPoints) const
{
    // Sides as the area's size label shows them (each rounded on its own),
    // then held on the display.
    const auto pixels = [this](double points) { return int(std::llround(points * scale)); };
    const int width = std::clamp(pixels(localPoints.width()), 0, bounds.width());
    const int height = std::clamp(pixels(localPoints.height()), 0, bounds.height());
    // An area over the edge is moved, not cut: 300 pixels wide at 1800 on a 1920-pixel display
    // starts at 1620. Clamping the sides first keeps the upper limits here from going negative.
    return {std::clamp(pixels(localPoints.left()), 0, bounds.width() - width),
            std::clamp(pixels(localPoints.top()), 0, bounds.height() - height), width, height};
}

QRect DisplayPixels::rootPixels(QScreen* screen, const QRect& global)
{
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const auto scaled = [ratio](int value) { return int(std::llround(value * ratio)); };
    const QPoint from = global.topLeft() - origin;
    // The corner is not scaled: at ratio 2 with the origin at 1920, x 2020 gives 1920 + 200 =
    // 2120.
    return {origin.x() + scaled(from.x()), origin.y() + scaled(from.y()), scaled(global.width()),
            scaled(global.height())};
}

} // namespace ostrel
