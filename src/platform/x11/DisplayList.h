#pragma once
// The displays of the X screen, from RandR's monitors. A display's id is the
// RandR output id of its first output (a monitor without outputs, such as one
// made with "xrandr --setmonitor ... none", uses its name atom). On X11 a point
// is a pixel: the scale is 1. Without RandR the whole root window is one
// display with id 0.

#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace ostrel::x11 {

class XConnection;

struct DisplayInfo {
    uint32_t id = 0;
    QString name;
    QRect bounds;   // in points of the global space, origin at the root's top-left
    int pixelWidth = 0;
    int pixelHeight = 0;
    double scale = 1.0;
    bool primary = false;

    bool operator==(const DisplayInfo&) const = default;
};

// Active monitors in RandR's order. Runs on the calling thread (round trips).
std::vector<DisplayInfo> listDisplays(XConnection& connection);

} // namespace ostrel::x11
