#pragma once
// Raises a short confirmation ("Project saved") from anywhere, without knowing
// which view shows it: the message travels as the "ostrelToast" application
// notification and every live ToastHost shows it. Main thread only.

#include <QString>

namespace ostrel {

class Toast {
public:
    Toast() = delete;

    // `systemImage`: the symbol name of the leading icon, such as
    // "checkmark.circle.fill" for success or "xmark.circle.fill" for failure.
    static void show(const QString& message, const QString& systemImage);
};

} // namespace ostrel
