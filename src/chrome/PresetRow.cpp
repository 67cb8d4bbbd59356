/*
 * Draws one row from flags that its owner sets, and reports clicks, hovering and rename keys as
 * signals without acting on them. Hovering is a round trip: enterEvent emits hoverChanged, and the
 * look follows when setState comes back with the new flag. startRename switches the row to a text
 * field for the rest of its life, since renaming() only asks whether the field exists; the owner
 * ends a rename by replacing the row.
 */
#include "chrome/PresetRow.h"

#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {
namespace {

constexpr int inset = 10;
constexpr int slotWidth = 16;

} // namespace

PresetRow::PresetRow(QUuid id, const QString& name, QWidget* parent)
    : QWidget(parent)
    , id_(id)
    , name_(name)
{
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void PresetRow::setState(bool applied, bool isDefault, bool hovered)
{
    applied_ = applied;
    default_ = isDefault;
    hovered_ = hovered;
    update();
}

// Hovering wins over applied, so the applied row trades its checkmark for the actions button under
// the pointer.
QString PresetRow::slotSymbol() const
{
    if (renaming())
        return {};
    if (hovered_)
        return QStringLiteral("ellipsis");
    return applied_ ? QStringLiteral("checkmark") : QString();
}

QRect PresetRow::actionsRect() const
{
    // In a row 216 wide and 32 high this is x 190, y 6, 16 by 20.
    return QRect(width() - inset - slotWidth, (height() - 20) / 2, slotWidth, 20);
}

void PresetRow::startRename(const QString& text)
{
    // The field is made once; a second call only refills it, so its signals are not connected
    // twice.
    if (!field_) {
        field_ = new QLineEdit(this);
        field_->setFrame(false);
        field_->setFont(Theme::label());
        field_->setGeometry(inset, 6, width() - 2 * inset, height() - 12);
        field_->installEventFilter(this);
        connect(field_, &QLineEdit::returnPressed, this, &PresetRow::renameCommitted);
    }
    field_->setText(text);
    field_->show();
    field_->setFocus();
    field_->selectAll();
    update();
}

bool PresetRow::eventFilter(QObject* watched, QEvent* event)
{
    // Escape commits the typed name like Return; it does not cancel.
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        emit renameCommitted();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PresetRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    if (applied_)
        painter.fillPath(shape, Theme::accent());
    else if (hovered_)
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.07f));
    if (renaming())
        return;

    const QColor text = applied_ ? QColor(Qt::white) : Theme::primaryText();
    painter.setFont(Theme::label());
    const QFontMetrics metrics(Theme::label());
    // Line breaks become spaces, which keeps the name on the row's single line.
    const QString shown = QString(name_).replace(QLatin1Char('\n'), QLatin1Char(' '));
    int x = inset;
    const int right = width() - inset - slotWidth - 4;
    const QString defaultText = QStringLiteral("Default");
    // Room for "Default" is taken off before the name is elided, so a long name shortens and the
    // word stays. At a width of 216, right is 186 and the name has 176, less defaultWidth.
    const int defaultWidth = default_ ? metrics.horizontalAdvance(defaultText) + 9 : 0;
    const QString elided = metrics.elidedText(shown, Qt::ElideRight, std::max(0, right - x - defaultWidth));
    painter.setPen(text);
    painter.drawText(QRect(x, 0, right - x, height()), Qt::AlignLeft | Qt::AlignVCenter, elided);
    x += metrics.horizontalAdvance(elided) + 9;
    if (default_) {
        painter.setPen(applied_ ? QColor::fromRgbF(1, 1, 1, 0.7f) : Theme::secondaryText());
        painter.drawText(QRect(x, 0, right - x, height()), Qt::AlignLeft | Qt::AlignVCenter, defaultText);
    }
    const QString symbol = slotSymbol();
    if (!symbol.isEmpty()) {
        const QColor tint = symbol == QLatin1String("ellipsis") ? (applied_ ? QColor(Qt::white) : Theme::primaryText())
                                                                 : text;
        IconSet::paint(painter, QRectF(actionsRect()).adjusted(2, 4, -2, -4), symbol, tint);
    }
}

void PresetRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The slot acts as a button only while hovered_ is set, which is when the ellipsis is drawn;
    // otherwise a release there is a plain click.
    if (hovered_ && !renaming() && actionsRect().contains(event->position().toPoint())) {
        emit actionsRequested(mapToGlobal(actionsRect().bottomLeft()));
        return;
    }
    emit clicked();
}

void PresetRow::contextMenuEvent(QContextMenuEvent* event)
{
    emit actionsRequested(event->globalPos());
}

void PresetRow::enterEvent(QEnterEvent*)
{
    emit hoverChanged(true);
}

void PresetRow::leaveEvent(QEvent*)
{
    emit hoverChanged(false);
}

} // namespace ostrel

#include "moc_PresetRow.cpp"
