#pragma once
// Resizes another program's window to a standard size before it is recorded
// and keeps it inside the available area of its screen. On X11 the request
// goes to the window manager as _NET_MOVERESIZE_WINDOW (a plain configure
// when there is none); the window's new frame is read back once the server
// reports it, or when the wait ends. Frames are root coordinates in pixels,
// decorations included, as the window list gives them.
//
// Main thread only.

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class WindowResizer {
public:
    struct Preset {
        double width = 0;
        double height = 0;
        QString label() const;  // "1920 × 1080"
    };
    struct Group {
        QString title;
        std::vector<Preset> presets;
    };
    static const std::vector<Preset>& common();
    static const std::vector<Group>& groups();

    // Whether the window can take another size: it exists, is not full
    // screen, and its size hints do not pin it to one size.
    static bool canResize(uint32_t windowID);
    // Resizes; `done` gets the frame afterwards (the program may have chosen
    // another size), or none when the window could not be resized.
    static void resize(uint32_t windowID, const QRect& before, QSize size,
                       std::function<void(std::optional<QRect>)> done);

    // The available area of the first screen (in the desktop's order) that
    // the frame before the resize touches; the primary screen's when it
    // touches none; none without screens.
    static std::optional<QRect> areaFor(const QRect& before, const std::vector<QRect>& screenAreas,
                                        std::optional<QRect> primaryArea);
    // Where a resized window goes: moved back inside the area, to its
    // left or top edge when larger than the area.
    static QPoint clampedOrigin(const QRect& resized, const QRect& area);
};

} // namespace ostrel
