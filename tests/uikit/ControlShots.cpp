#include "ControlShots.h"

#include "UikitScreenshot.h"

#include "uikit/Theme.h"

#include <QImage>
#include <QWidget>

namespace ostrel {

QString saveControlShot(QWidget* control, const QString& name)
{
    const QString fullName = name + (Theme::isDark() ? QStringLiteral("-dark") : QStringLiteral("-light"));
    QWidget* parent = control->parentWidget();
    if (control->graphicsEffect() && parent) {
        // A control rendered on its own leaves out its own effect (the
        // dimming of a disabled control); its parent draws it with it.
        QImage image(control->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Theme::panelSurface());
        parent->render(&image, QPoint(), QRegion(control->geometry()), QWidget::DrawChildren);
        test::saveUikitImage(image, fullName);
    } else {
        test::saveUikitScreenshot(control, fullName, Theme::panelSurface());
    }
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
