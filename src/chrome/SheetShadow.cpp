/*
 * Draws a sheet's shadow from inside its tab, on a click-through widget kept as large as the tab.
 * follow() picks the sheet and installs this widget as its event filter; from then on the sheet's
 * moves, resizes, shows and hides drive update(), show() and hide(). Each paint asks sheetRect()
 * afresh where the sheet stands, so no position is stored that could go stale.
 */
#include "chrome/SheetShadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {

namespace {

constexpr int sheetShadowRings = 14;
constexpr int sheetShadowDrop = 4;

} // namespace

SheetShadow::SheetShadow(QWidget* tab)
    : QWidget(tab)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(tab->rect());
    tab->installEventFilter(this);
    hide();
}

void SheetShadow::follow(QWidget* sheet)
{
    if (sheet_)
        sheet_->removeEventFilter(this);
    sheet_ = sheet;
    if (!sheet) {
        hide();
        return;
    }
    sheet->installEventFilter(this);
    connect(sheet, &QObject::destroyed, this, [this] { hide(); });
    setGeometry(parentWidget()->rect());
    raise();
    show();
    update();
}

// Goes through global coordinates because the sheet is a separate window and shares no parent
// chain with this widget.
QRect SheetShadow::sheetRect() const
{
    if (!sheet_)
        return {};
    return QRect(mapFromGlobal(sheet_->mapToGlobal(QPoint(0, 0))), sheet_->size());
}

bool SheetShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched == sheet_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            update();
            break;
        case QEvent::Show:
            show();
            update();
            break;
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SheetShadow::paintEvent(QPaintEvent*)
{
    const QRect sheet = sheetRect();
    if (sheet.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Under the sheet lies the sheet itself; the shadow only shows around it.
    painter.setClipRegion(QRegion(rect()) - QRegion(sheet));
    // Rings of falling opacity, a little below the sheet, stand in for a blur.
    const QRectF base = QRectF(sheet).translated(0, sheetShadowDrop);
    // The rings overlap, so darkness adds up towards the sheet. Ring 14 has fade 1/15 and alpha 1,
    // ring 1 has fade 14/15 and alpha 16; a pixel near the edge lies under nearly all of them.
    for (int ring = sheetShadowRings; ring >= 1; --ring) {
        QPainterPath path;
        path.addRoundedRect(base.adjusted(-ring, -ring, ring, ring), ring, ring);
        const double fade = 1.0 - double(ring) / (sheetShadowRings + 1);
        painter.fillPath(path, QColor(0, 0, 0, int(255 * 0.07 * fade)));
    }
}

} // namespace ostrel

#include "moc_SheetShadow.cpp"
