#include "platform/heif/HeifImageFormat.h"

#include <QtPlugin>

#include <mutex>

// Made by moc for the plugin class, as QT_STATICPLUGIN asks.
extern const QStaticPlugin qt_static_plugin_HeifImagePlugin();

namespace ostrel {

void registerHeifImageFormat()
{
    static std::once_flag once;
    std::call_once(once, [] { qRegisterStaticPluginFunction(qt_static_plugin_HeifImagePlugin()); });
}

} // namespace ostrel
