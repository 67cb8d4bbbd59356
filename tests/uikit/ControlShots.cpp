#include "ControlShots.h"

#include "UikitScreenshot.h"

#include "uikit/Theme.h"

namespace ostrel {

QString saveControlShot(QWidget* control, const QString& name)
{
    const QString fullName = name + (Theme::isDark() ? QStringLiteral("-dark") : QStringLiteral("-light"));
    test::saveUikitScreenshot(control, fullName, Theme::panelSurface());
    return test::uikitScreenshotPath(fullName);
}

AppearanceScope::AppearanceScope(bool dark)
{
    Theme::setFollowSystem(false);
    Theme::setManualDark(dark);
}

AppearanceScope::~AppearanceScope()
{
    Theme::setManualDark(true);
}

} // namespace ostrel
