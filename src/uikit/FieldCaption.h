#pragma once
// The one-line caption above a field: field-label font, secondary text colour.

#include <QString>

class QLabel;
class QWidget;

namespace ostrel {

QLabel* makeFieldCaption(const QString& text, QWidget* parent);

} // namespace ostrel
