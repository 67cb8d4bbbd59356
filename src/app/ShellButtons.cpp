#include "app/ShellButtons.h"

#include "app/ShellColors.h"

#include <QKeySequence>
#include <QPainter>
#include <QSvgRenderer>

// The icons are compiled into this static library; register them before use.
static void registerShellResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(app);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace ostrel::shell {

void ensureResources()
{
    registerShellResources();
}

QPushButton* primaryButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    // Qt draws a style-sheet face square when its radius is more than half
    // its height: a 1 px border in the face's own colour makes it as tall as
    // the secondary button (32 px), and round.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                                         " border-radius: 16px; padding: 8px 18px; font-weight: 500; }"
                                         "QPushButton:hover { background: %2; border-color: %2; }")
                              .arg(css(accent()), css(accent().lighter(112))));
    return button;
}

QPushButton* secondaryButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                         " border-radius: 16px; padding: 8px 18px; font-weight: 500; }"
                                         "QPushButton:hover { background: %4; }")
                              .arg(css(controlFill()), css(primaryText()), css(separator()),
                                   css(controlFill().lighter(130))));
    return button;
}

QString withShortcut(const QString& title, const QKeySequence& shortcut)
{
    return title + QStringLiteral("   ") + shortcut.toString(QKeySequence::NativeText);
}

QPixmap logoMark(int width, const QColor& colour, qreal devicePixelRatio)
{
    ensureResources();
    QSvgRenderer renderer(QStringLiteral(":/ostrel/ostrel-logo.svg"));
    const QSizeF natural = renderer.defaultSize();
    const int height = qRound(width * natural.height() / natural.width());
    QPixmap pixmap(QSize(width, height) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, width, height));
    // A template mark: keep its shape, take the colour given.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, width, height), colour);
    return pixmap;
}

} // namespace ostrel::shell
