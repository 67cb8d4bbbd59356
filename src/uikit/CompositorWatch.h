#pragma once
// Whether a compositing manager runs, followed as it comes and goes: on X11
// one runs while some client owns the _NET_WM_CM_S<screen> selection. Windows
// that draw translucent parts listen to runningChanged() and switch between
// translucent and opaque, cut to their shape, while they are shown (without a
// compositing manager the server shows what should be clear as black).
// The owner is watched on Qt's own connection (XFixes selection events reach
// the watch through a native event filter), so a change is seen in the order
// of the events Qt handles. Other platforms always compose.
//
// Main thread only.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

namespace ostrel {

class CompositorWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The application's one watch, made on first use.
    static CompositorWatch& instance();
    ~CompositorWatch() override;

    // As last seen.
    bool isRunning() const { return running_; }
    // Asks the server now (announcing a change it finds).
    bool isRunningNow();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void runningChanged(bool running);

private:
    CompositorWatch();
    bool ownerPresent() const;
    void recheck();
    void setRunning(bool running);

    bool running_ = true;
    bool watching_ = false;
    uint32_t selection_ = 0;       // the _NET_WM_CM_S<screen> atom
    uint8_t selectionNotify_ = 0;  // XFixes' first event code + its selection notify
};

} // namespace ostrel
