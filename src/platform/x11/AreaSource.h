#pragma once
// Captures a rectangle of the root window (a whole display or an area of it)
// through MIT-SHM, leaving out chosen windows: the rectangle under a left-out
// window is drawn again from the pictures of the windows below and above it,
// which Composite keeps for every top-level window (automatic redirection,
// so no compositing manager is needed), over the bare desktop as the screen
// shows it (DesktopBackground). Translucent windows are blended as a
// compositing manager blends them when one runs, and copied as the server
// draws them without one. Where the left-out windows are is read before each
// picture and again after it when they changed meanwhile, and both places are
// drawn again. A compositing manager paints the screen a moment
// after windows change, so the place a left-out window has just left is
// drawn again for a short while too. Parts of the rectangle outside the root
// are black, also when the screen shrinks under a running capture: the
// picture keeps its size and place, and what the screen no longer covers is
// black until it grows back (takeNotice() tells it once).
// Every second it checks that its display still exists, and every half
// second that a watched window is still on screen. Pictures are
// grabbed into a pool of shared-memory images, so a lent picture is the
// image the server wrote and the next one goes to another image.

#include "platform/x11/DesktopBackground.h"
#include "platform/x11/ScreenSource.h"

#include <QRect>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::x11 {

class XConnection;
class ShmImage;
class ShmImagePool;

struct Exclusions {
    std::optional<uint32_t> ownPid;   // windows whose _NET_WM_PID is this
    bool desktopItems = false;        // windows of type _NET_WM_WINDOW_TYPE_DESKTOP
    bool operator==(const Exclusions&) const = default;
};

class AreaSource : public ScreenSource {
public:
    // area is in root coordinates; the output has the given size (the area's
    // top-left part when the output is smaller). displayId is the display
    // watched for removal; none watches nothing. nullptr + error on failure.
    static std::unique_ptr<AreaSource> create(QRect area, int outputWidth, int outputHeight,
                                              std::optional<uint32_t> displayId, Exclusions exclusions,
                                              std::string* error);
    ~AreaSource() override;

    int width() const override { return outputWidth_; }
    int height() const override { return outputHeight_; }
    GrabResult grab(const uint8_t** pixels, int* stride) override;
    GrabResult lend(LentPicture* picture) override;
    std::string errorText() const override { return error_; }
    std::string takeNotice() override { return std::exchange(notice_, {}); }
    // The window recorded: its closing or minimizing is told (the capture
    // goes on with what lies in its place).
    void watchWindow(uint32_t window) { watchedWindow_ = window; }

private:
    struct Toplevel {
        uint32_t window = 0;
        QRect rect;
        bool excluded = false;
        bool translucent = false;  // 32-bit: its pixels carry alpha
        uint32_t pixmap = 0;  // its Composite picture, named on first use
    };
    // Where a left-out window was until a moment ago.
    struct Vacated {
        QRect rect;
        std::chrono::steady_clock::time_point until;
    };

    AreaSource() = default;
    void readEvents();
    void refreshToplevels();
    void releasePixmaps();
    uint32_t pixmapOf(Toplevel& toplevel);
    bool displayStillThere();
    void rootResized(int width, int height);
    void checkWatchedWindow();
    // The parts of the area where left-out windows are or were a moment ago.
    std::vector<QRect> excludedParts();
    void repaint(QRect damaged, uint8_t* destination, int stride);
    void drawToplevel(Toplevel& toplevel, QRect part, uint8_t* destination, int stride);
    bool compositorRunning();

    std::shared_ptr<XConnection> connection_;
    std::shared_ptr<ShmImagePool> pool_;  // its loans may outlive this source
    LentPicture held_;  // what grab() returned last, kept until the next grab
    QRect area_;
    QRect grabbed_;   // area_ clipped to the root
    QSize poolImageSize_;  // the largest picture the pool's images hold
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    std::optional<uint32_t> displayId_;
    Exclusions exclusions_;
    std::vector<Toplevel> toplevels_;
    std::vector<Vacated> vacated_;
    DesktopBackground background_;
    bool compositing_ = false;  // a compositing manager paints the screen
    std::unique_ptr<ShmImage> scratch_;  // parts of windows' pictures are read into it
    bool toplevelsDirty_ = true;
    int framesSinceDisplayCheck_ = 0;
    uint32_t watchedWindow_ = 0;
    bool watchedWindowHidden_ = false;  // told minimized, not yet back
    int framesSinceWindowCheck_ = 0;
    std::string notice_;
    std::vector<uint8_t> composed_;  // used when the area reaches beyond the root
    std::string error_;
};

} // namespace ostrel::x11
