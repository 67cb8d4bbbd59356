#pragma once
// Keeps one window of ours above another program's full-screen window.
//
// A window manager stacks the focused full-screen window in a layer of its
// own, above every window kept "above" (ours included), and raises it there
// whenever it takes the focus. The one way into that layer that managers
// honour is to be a transient of that window: a transient is stacked with
// its parent and over it. So once another program's full-screen window is
// the active one, ours names it in WM_TRANSIENT_FOR and is raised over it;
// the hint stays while one of our own windows is active (a click on the
// bar), and goes back to what it was once another program's window that is
// not full-screen takes the focus (unless someone, such as the selection
// overlay's hint, has written it since).
//
// The active window is followed through the root's _NET_ACTIVE_WINDOW and
// the active window's _NET_WM_STATE (a program may go full-screen while it
// has the focus), read from Qt's own X connection in the order the server
// sends them. Without X11 or a window manager it does nothing.
//
// Not every manager keeps a transient over its parent: some raise a window
// that takes the focus or a click over everything in its layer, transients
// included (the selection overlay over the bar). So whenever the manager's
// stacking order changes while ours is shown, a parent found above it makes
// ours be raised again.
//
// Main thread only.

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace ostrel {

class X11FullScreenGuard : public QObject, public QAbstractNativeEventFilter {
public:
    // Follows window from its next show on, for as long as both live.
    explicit X11FullScreenGuard(QWidget* window);
    ~X11FullScreenGuard() override;
    X11FullScreenGuard(const X11FullScreenGuard&) = delete;
    X11FullScreenGuard& operator=(const X11FullScreenGuard&) = delete;

    // Looks at the active window again (also done on every show: showing
    // writes WM_TRANSIENT_FOR anew).
    void update();
    // The full-screen window ours is kept above; 0 when none.
    uint32_t fullScreenWindow() const { return parent_; }
    // Told the new active window (0: none) each time it changes while the
    // window is shown.
    std::function<void(uint32_t active)> activeWindowChanged;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepAbove(uint32_t fullScreen);
    void release();
    void watchState(uint32_t window);
    void keepOverParent();

    QPointer<QWidget> window_;
    uint32_t parent_ = 0;       // the full-screen window named in WM_TRANSIENT_FOR
    uint32_t previous_ = 0;     // what WM_TRANSIENT_FOR named before
    uint32_t watched_ = 0;      // the window whose _NET_WM_STATE is followed
    uint32_t activeAtom_ = 0;
    uint32_t stateAtom_ = 0;
    uint32_t fullScreenAtom_ = 0;
    uint32_t stackingAtom_ = 0;
};

} // namespace ostrel
