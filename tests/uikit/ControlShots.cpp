#include "ControlShots.h"

#include "uikit/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace ostrel {

QString saveControlShot(QWidget* control, const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/uikit");
    QDir().mkpath(folder);
    const qreal ratio = 2;
    const QSize size = control->size() + QSize(24, 24);
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Theme::panelSurface());
    {
        QPainter painter(&image);
        control->render(&painter, QPoint(12, 12), QRegion(), QWidget::DrawChildren);
    }
    const QString path = QDir(folder).absoluteFilePath(name + (Theme::isDark() ? "-dark.png" : "-light.png"));
    image.save(path);
    return path;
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
