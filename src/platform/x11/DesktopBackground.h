#pragma once
// What the screen shows where no window lies: the bare desktop, as a capture
// draws it again under the windows it leaves out. A desktop that sets a
// wallpaper publishes its pixmap on the root (_XROOTPMAP_ID, ESETROOT_PMAP_ID
// or _XSETROOT_ID); a compositing manager paints that, tiled from the root's
// top-left, and so does this. Without a wallpaper the bare desktop is a
// single colour. Without a compositing manager that is the root window's own
// background, which a window of ours that borrows it (ParentRelative) shows.
// A compositing manager paints a colour of its own: read from the screen
// where no window covers it, or, when windows cover all of it, the grey that
// X compositing managers paint when nobody set a wallpaper.

#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::x11 {

class XConnection;

class DesktopBackground {
public:
    // Reads the background again. covered: every window on screen (root
    // coordinates), so a colour is only read where none lies; compositing:
    // whether a compositing manager paints the screen.
    void refresh(XConnection& connection, const std::vector<QRect>& covered, bool compositing);
    // Paints rect (root coordinates) into destination, whose top-left pixel
    // is at origin (root coordinates), rows stride bytes apart, BGRX.
    void paint(QRect rect, QPoint origin, uint8_t* destination, int stride) const;
    // Reads the root window's own background colour. Needs the root's
    // children redirected (Composite), and maps a window for a moment, so
    // call it before watching the root's children.
    void readRootColour(XConnection& connection);

    static constexpr uint32_t compositorFill = 0x808080;

private:
    bool readWallpaper(XConnection& connection);
    bool readBareColour(XConnection& connection, const std::vector<QRect>& covered);

    uint32_t wallpaper_ = 0;          // the pixmap whose pixels are below, 0 for none
    int wallpaperWidth_ = 0;
    int wallpaperHeight_ = 0;
    std::vector<uint32_t> wallpaperPixels_;
    uint32_t colour_ = 0;             // BGRX, when there is no wallpaper
    std::optional<uint32_t> rootColour_;
};

} // namespace ostrel::x11
