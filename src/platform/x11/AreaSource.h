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
// are black.
// Every second it checks that its display still exists. Pictures are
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
    std::vector<uint8_t> composed_;  // used when the area reaches beyond the root
    std::string error_;
};

} // namespace ostrel::x11
