#pragma once
// What the chrome's sheets share: title, the mark that makes them sheets,
// the surface they are drawn on with the primary text colour and a 1 px
// edge, and where a sheet stands over its tab.

#include <QColor>
#include <QString>

class QDialog;
class QWidget;

namespace ostrel {

// The dynamic property, true on every sheet: a window that belongs to the
// window it stands over (whose menus' keys work from it).
inline constexpr char sheetProperty[] = "ostrelSheet";

void setUpSheet(QDialog* sheet, const QString& title, const QColor& background);

// Moves a sheet that is about to open so it is centred horizontally over
// `area` and vertically over area's window, inside the screen's available
// room. Call it before the sheet is shown: the sheet then keeps the place.
void placeSheetOver(QDialog* sheet, const QWidget* area);

} // namespace ostrel
