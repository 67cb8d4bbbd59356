/*
 * Draws one tab and turns pointer events into signals and calls to the shared preview controller.
 * Entering and leaving set the hover flag, which drives the background and the close button, and
 * tell the controller to show or drop the card. A left release inside the tab requests selection;
 * the close button requests closing. The item changes neither the model nor its own selected
 * state: the strip replaces its items when the model changes.
 */
#include "app/TabItem.h"

#include "app/ShellColors.h"
#include "app/TabPreviewController.h"
#include "uikit/TextLook.h"
#include "uikit/Tooltip.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace ostrel {
namespace {

// sizeHint(), titleRect() and paintEvent() share these. Around the title they take 10 + 8 + 6 + 16
// + 5 = 45 px, the 8 being a gap written out in both methods, so a tab of 200 px leaves 155 px for
// the title.
constexpr int leadingInset = 10;
constexpr int trailingInset = 5;
constexpr int closeSize = 16;
constexpr int spacing = 6;

// The tab's "xmark": drawn, with a rounded backing while the pointer is on it.
class TabCloseButton : public QAbstractButton {
public:
    explicit TabCloseButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(closeSize, closeSize);
        setCursor(Qt::ArrowCursor);
        tooltip(this, QStringLiteral("Close tab"), std::nullopt, 0, 0.5);
        // Makes Qt repaint on enter and leave; without it the backing drawn from underMouse()
        // could go stale.
        setAttribute(Qt::WA_Hover);
        setObjectName("tabClose");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, qRound(0.08 * 255)));
            painter.drawRoundedRect(rect(), 4, 4);
        }
        painter.setPen(QPen(shell::secondaryText(), 1.4, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = QRectF(rect()).center();
        painter.drawLine(c + QPointF(-3, -3), c + QPointF(3, 3));
        painter.drawLine(c + QPointF(-3, 3), c + QPointF(3, -3));
    }
};

} // namespace

TabItem::TabItem(const QString& title, const std::optional<Recording>& recording, bool selected, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , recording_(recording)
    , selected_(selected)
{
    setObjectName("tabItem");
    setFixedHeight(height);
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    close_ = new TabCloseButton(this);
    close_->setVisible(false);
    connect(close_, &QAbstractButton::clicked, this, [this] {
        // The card goes before the signal, since handling the close may run a question's event
        // loop.
        TabPreviewController::shared().hide();
        emit closeRequested();
    });
}

QSize TabItem::sizeHint() const
{
    const QFont titleFont = sizedFont(font(), 11, QFont::Medium); // the wider of the two weights
    const int text = QFontMetrics(titleFont).horizontalAdvance(title_) + 4;
    // A title 60 px wide gives 10 + 64 + 8 + 6 + 16 + 5 = 109. Short titles are raised to 90, long
    // ones cut to 200 and elided.
    const int width = leadingInset + text + 8 + spacing + closeSize + trailingInset;
    return {std::clamp(width, minimumWidth, maximumWidth), height};
}

QRect TabItem::titleRect() const
{
    return QRect(leadingInset, 0, width() - leadingInset - 8 - spacing - closeSize - trailingInset, height);
}

QString TabItem::elidedTitle() const
{
    return QFontMetrics(sizedFont(font(), 11)).elidedText(title_, Qt::ElideMiddle, titleRect().width());
}

void TabItem::paintEvent(QPaintEvent*)
{
    // No layout or resize handler places the button, so it follows the current width here: in a
    // tab of 120 px it sits at x = 99, y = 5.
    close_->move(width() - trailingInset - closeSize, (height - closeSize) / 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = Qt::transparent;
    if (selected_)
        background = shell::controlFill();
    else if (hovering_)
        background = QColor(255, 255, 255, qRound(0.05 * 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(rect(), 8, 8);

    painter.setFont(sizedFont(font(), 11, selected_ ? QFont::Medium : QFont::Normal));
    painter.setPen(selected_ ? shell::primaryText() : shell::secondaryText());
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, elidedTitle());
}

void TabItem::setHovering(bool hovering)
{
    hovering_ = hovering;
    close_->setVisible(hovering);
    update();
}

void TabItem::enterEvent(QEnterEvent*)
{
    setHovering(true);
    // The rectangle is global because the controller compares it with QCursor::pos().
    if (recording_ && window())
        TabPreviewController::shared().schedule(*recording_, QRect(mapToGlobal(QPoint(0, 0)), size()));
}

void TabItem::leaveEvent(QEvent*)
{
    setHovering(false);
    TabPreviewController::shared().pointerLeft();
}

// A press on a tab is the tab's: let through, the strip would take it for a
// press on its empty part and hand the window to the window manager to move,
// which keeps the pointer and the keyboard until the next click.
void TabItem::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void TabItem::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that took the press, even when the pointer has moved off
    // it, so dragging away cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // Must come before the signal: selecting rebuilds the strip, and the new tab under the pointer
    // may ask for a card as soon as it is entered.
    TabPreviewController::shared().dismiss(QRect(mapToGlobal(QPoint(0, 0)), size()));
    emit selectRequested();
}

void TabItem::hideEvent(QHideEvent*)
{
    // A rebuild hides every old tab; only the hovered one may take the card down.
    if (hovering_)
        TabPreviewController::shared().hide();
}

} // namespace ostrel

#include "moc_TabItem.cpp"
