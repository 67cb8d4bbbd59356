#pragma once
// The one-time window before a first recording when something it needs is
// missing: the permission rows and "Continue", which runs the continuation
// once. Shown at most once by the capture flow (shouldPrime), and from the
// settings; created on first use and kept.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace ostrel {

class PermissionsWindow {
public:
    PermissionsWindow() = delete;

    static inline const QString primedKey = QStringLiteral("permissionsPrimed");

    // True until the window was shown once, and only while a probe fails:
    // screen recording missing, or no camera or microphone found yet.
    static bool shouldPrime();
    static void show(std::function<void()> onContinue);
    static QWidget* window();
    // What "Continue" does: hide, then run the stored continuation once.
    static void continueNow();
};

} // namespace ostrel
