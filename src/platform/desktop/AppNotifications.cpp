/*
 * Holds the one hub, built on the first instance() call.
 */
#include "platform/desktop/AppNotifications.h"

namespace ostrel {

AppNotifications& AppNotifications::instance()
{
    static AppNotifications hub;
    return hub;
}

} // namespace ostrel

#include "moc_AppNotifications.cpp"
