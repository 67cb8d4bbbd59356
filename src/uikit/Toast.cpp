/*
 * Packs a toast into a map under "message" and "icon", the keys that ToastHost::receive() looks
 * up.
 */
#include "uikit/Toast.h"

#include "platform/desktop/AppNotifications.h"

#include <QVariantMap>

namespace ostrel {

void Toast::show(const QString& message, const QString& systemImage)
{
    emit AppNotifications::instance().ostrelToast(
        QVariantMap{{QStringLiteral("message"), message}, {QStringLiteral("icon"), systemImage}});
}

} // namespace ostrel
