#include "chrome/SheetSetup.h"

#include "uikit/Theme.h"

#include <QDialog>

namespace ostrel {

void setUpSheet(QDialog* sheet, const QString& title, const QColor& background)
{
    sheet->setWindowTitle(title);
    sheet->setModal(true);
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Theme::primaryText());
    sheet->setPalette(palette);
}

} // namespace ostrel
