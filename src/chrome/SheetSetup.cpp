#include "chrome/SheetSetup.h"

#include "uikit/Theme.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace ostrel {

namespace {

// Draws the sheet's edge in the 1 px margin its layout leaves free, before
// the sheet paints its own content.
class SheetEdgePainter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* sheet = static_cast<QWidget*>(watched);
            QPainter painter(sheet);
            painter.setPen(QPen(Theme::separator(), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(sheet->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void setUpSheet(QDialog* sheet, const QString& title, const QColor& background)
{
    sheet->setWindowTitle(title);
    // Modal to its tab only (TabSheetBinding); the menus know it by this.
    sheet->setProperty(sheetProperty, true);
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Theme::primaryText());
    sheet->setPalette(palette);
    // A sheet's surface may match what lies behind it (the inspector): the
    // edge keeps it apart.
    sheet->setContentsMargins(1, 1, 1, 1);
    sheet->installEventFilter(new SheetEdgePainter(sheet));
}

void placeSheetOver(QDialog* sheet, const QWidget* area)
{
    sheet->adjustSize();
    const QSize size = sheet->size();
    const QRect areaRect(area->mapToGlobal(QPoint(0, 0)), area->size());
    const QWidget* window = area->window();
    const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    QPoint topLeft(areaRect.left() + (areaRect.width() - size.width()) / 2,
                   windowRect.top() + (windowRect.height() - size.height()) / 2);
    if (const QScreen* screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    }
    sheet->move(topLeft);
}

} // namespace ostrel
