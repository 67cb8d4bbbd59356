/*
 * Reports an Escape press to a handler together with its server time, either by taking the key or
 * by listening in. watch() tries the key grab first and calls observe() only when that fails, so
 * one source at most feeds onEscape_. Both sources deliver from the event loop, after watch() has
 * returned, and stop() takes down whichever is in use.
 */
#include "captureflow/X11EscapeWatch.h"

#include "capture/CaptureLog.h"
#include "platform/x11/InputMonitor.h"

#include <QSocketNotifier>

#include <optional>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace ostrel {

X11EscapeWatch::X11EscapeWatch()
    : grab_(XKB_KEY_Escape, 0)
{
}

X11EscapeWatch::~X11EscapeWatch()
{
    stop();
}

void X11EscapeWatch::watch(std::function<void(uint32_t pressTime)> onEscape)
{
    // Has to precede the assignment below, because stop() also clears onEscape_.
    stop();
    onEscape_ = std::move(onEscape);
    const bool held = grab_.grab([this](uint32_t pressTime) {
        if (onEscape_) {
            auto handler = onEscape_;  // may stop this watch
            handler(pressTime);
        }
    });
    if (held)
        return;
    CaptureLog::log(QStringLiteral("countdown: Escape not grabbed (%1); watching it only")
                        .arg(QString::fromUtf8(grab_.problem())));
    observe();
}

void X11EscapeWatch::observe()
{
    std::string error;
    monitor_ = x11::InputMonitor::create(&error);
    if (!monitor_) {
        CaptureLog::log(QStringLiteral("countdown: no key watch: %1").arg(QString::fromStdString(error)));
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(monitor_->fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        // Filled during dispatch and acted on afterwards, since the handler may stop the watch and
        // so destroy the monitor being dispatched. Several matches in one batch give one call,
        // with the last time.
        std::optional<uint32_t> escape;
        x11::InputMonitor::Handlers handlers;
        handlers.key = [&escape](const x11::KeyEvent& key) {
            if (key.keysym == XKB_KEY_Escape)
                escape = key.time;
        };
        if (!monitor_->dispatch(handlers)) {
            // Otherwise a descriptor left readable by the failure would wake the event loop again
            // and again.
            notifier_->setEnabled(false);
            return;
        }
        if (escape && onEscape_) {
            auto handler = onEscape_;  // may stop this watch
            handler(*escape);
        }
    });
}

void X11EscapeWatch::stop()
{
    grab_.release();
    // The notifier goes before the monitor that owns its descriptor.
    notifier_.reset();
    monitor_.reset();
    onEscape_ = {};
}

} // namespace ostrel
