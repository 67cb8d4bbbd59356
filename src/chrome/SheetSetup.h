#pragma once
// What the chrome's modal sheets share: title, modality and the surface they
// are drawn on, with the primary text colour.

#include <QColor>
#include <QString>

class QDialog;

namespace ostrel {

void setUpSheet(QDialog* sheet, const QString& title, const QColor& background);

} // namespace ostrel
