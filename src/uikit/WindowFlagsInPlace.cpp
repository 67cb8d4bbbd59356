#include "uikit/WindowFlagsInPlace.h"

#include <QWidget>
#include <QWindow>

namespace ostrel {

void setWindowFlagInPlace(QWidget* window, Qt::WindowType flag, bool on)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(flag, on);
    if (flags == window->windowFlags())
        return;
    // The widget learns the flags without telling the window system...
    window->overrideWindowFlags(flags);
    // ...which its native window, once there is one, is told in place.
    if (QWindow* handle = window->windowHandle())
        handle->setFlags(flags);
}

} // namespace ostrel
