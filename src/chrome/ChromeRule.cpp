/*
 * Builds separator lines as child widgets one point thick, filled from their own palette.
 */
#include "chrome/ChromeRule.h"

#include "uikit/Theme.h"

#include <QWidget>

namespace ostrel {
namespace {

QWidget* rule(QWidget* parent)
{
    auto* line = new QWidget(parent);
    // A plain child widget paints its palette's Window colour only with this on; without it the
    // line would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::separator());
    line->setPalette(palette);
    return line;
}

} // namespace

QWidget* makeHorizontalRule(QWidget* parent)
{
    QWidget* line = rule(parent);
    line->setFixedHeight(1);
    return line;
}

QWidget* makeVerticalRule(QWidget* parent, int height)
{
    QWidget* line = rule(parent);
    line->setFixedSize(1, height);
    return line;
}

} // namespace ostrel
