/*
 * Passes each press of a root-window key grab on to a plain action, dropping the press time, and
 * logs the grab's problem text when it fails.
 */
#include "captureflow/X11StopKey.h"

#include "capture/CaptureLog.h"
#include "capture/GlobalStopKey.h"

#include <QKeySequence>

#include <xcb/xcb.h>

namespace ostrel {

X11StopKey::X11StopKey()
    : key_(GlobalStopKey::keysym, uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4))
{
}

X11StopKey::~X11StopKey()
{
    release();
}

QString X11StopKey::keyText()
{
    // Spelled out apart from the keysym and mask in the constructor, so a change of key has to be
    // made in both.
    return QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Escape).toString(QKeySequence::NativeText);
}

void X11StopKey::grab(std::function<void()> action)
{
    if (!key_.grab([action = std::move(action)](uint32_t) {
            if (action)
                action();
        }))
        CaptureLog::log(QStringLiteral("stop key: %1: %2").arg(keyText(), QString::fromUtf8(key_.problem())));
}

void X11StopKey::release()
{
    key_.release();
}

} // namespace ostrel
