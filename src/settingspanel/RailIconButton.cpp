/*
 * Draws a rail button and runs its delayed label. Entering the button starts a single-shot timer;
 * when it fires, showTip() creates the label window on first use, places it and shows it. Leaving
 * or hiding the button goes through hideTip(), which stops the timer and hides the window but
 * keeps it for the next time. hovering_ both brightens the icon and allows the tip to appear.
 */
#include "settingspanel/RailIconButton.h"

#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace ostrel {

// The capsule with the button's label. A window of its own so that it can
// stand over the preview; it never takes focus or clicks.
class RailTip : public QWidget {
public:
    explicit RailTip(const QString& text)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
        , text_(text)
    {
        // Without a translucent background the corners outside the rounded capsule would be
        // filled.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetrics metrics(Theme::label());
        // Leaves 8 points on either side of the text and 4 above and below, as the text is drawn
        // centred.
        setFixedSize(metrics.horizontalAdvance(text_) + 16, metrics.height() + 8);
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const qreal radius = height() / 2.0;
        capsule.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(capsule, QColor(35, 35, 35));
        painter.setFont(Theme::label());
        painter.setPen(Theme::primaryText());
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

RailIconButton::RailIconButton(const QString& icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , icon_(icon)
    , label_(label)
    , tipTimer_(new QTimer(this))
{
    setFixedSize(30, 30);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    tipTimer_->setSingleShot(true);
    tipTimer_->setInterval(tipDelayMs);
    connect(tipTimer_, &QTimer::timeout, this, &RailIconButton::showTip);
}

// The tip is a window without a parent, so Qt does not delete it with the button. Before the first
// tip the pointer is null and the delete does nothing.
RailIconButton::~RailIconButton() { delete tip_; }

void RailIconButton::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    update();
}

bool RailIconButton::tipShown() const { return tip_ && tip_->isVisible(); }

QWidget* RailIconButton::tip() const { return tip_; }

void RailIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (active_) {
        QPainterPath chip;
        chip.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(chip, Theme::fieldFill());
    }
    const QColor tint = (active_ || hovering_) ? Theme::primaryText() : Theme::secondaryText();
    // The 14-point icon sits centred: 8 + 14 + 8 = 30.
    IconSet::paint(painter, QRectF(8, 8, 14, 14), icon_, tint);
}

void RailIconButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    update();
    tipTimer_->start();
}

void RailIconButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
    hideTip();
}

void RailIconButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    hideTip();
}

void RailIconButton::showTip()
{
    // hideEvent() leaves hovering_ as it is, so visibility is tested separately.
    if (!hovering_ || !isVisible())
        return;
    if (!tip_)
        tip_ = new RailTip(label_);
    // The capsule's trailing edge sits 42 points left of the button's
    // trailing edge, vertically centred on the button.
    const QPoint trailing = mapToGlobal(QPoint(width(), height() / 2));
    // With the button's trailing edge at x = 1000 and a tip 80 wide, the tip starts at 878 and
    // ends at 958, 12 points left of the 30-point button.
    tip_->move(trailing.x() - 42 - tip_->width(), trailing.y() - tip_->height() / 2);
    tip_->show();
}

void RailIconButton::hideTip()
{
    tipTimer_->stop();
    if (tip_)
        tip_->hide();
}

} // namespace ostrel

#include "moc_RailIconButton.cpp"
