#pragma once
// The 1-pt hairline of the sheets and menus in the theme's separator colour:
// across the available width, or upright at a fixed height.

class QWidget;

namespace ostrel {

QWidget* makeHorizontalRule(QWidget* parent);
QWidget* makeVerticalRule(QWidget* parent, int height);

} // namespace ostrel
