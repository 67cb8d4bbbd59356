#include "uikit/FieldTabStop.h"

#include "uikit/FieldFocusOrder.h"
#include "uikit/FieldTabPanel.h"

#include <QEvent>
#include <QWidget>

namespace ostrel {

FieldTabStop::FieldTabStop(QWidget* field)
    : QObject(field)
    , field_(field)
    , id_(QUuid::createUuid())
{
    field->installEventFilter(this);
    attach();
}

FieldTabStop::~FieldTabStop()
{
    // A field that is gone takes no more part, even the one being edited.
    if (order_)
        order_->drop(id_);
}

void FieldTabStop::attach()
{
    FieldTabPanel* panel = FieldTabPanel::of(field_);
    for (const QPointer<QWidget>& widget : watched_)
        if (widget && widget != field_)
            widget->removeEventFilter(this);
    watched_.clear();
    disconnect(targetConnection_);
    disconnect(leftConnection_);
    panel_ = panel ? panel->panel() : nullptr;
    order_ = panel ? panel->order() : nullptr;
    if (!order_)
        return;
    // Moves of an ancestor inside the panel move the field too.
    for (QWidget* w = field_->parentWidget(); w && w != panel_; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.emplace_back(w);
    }
    targetConnection_ = connect(order_, &FieldFocusOrder::targetChanged, this, [this](std::optional<QUuid> target) {
        if (target == id_)
            emit targeted();
    });
    leftConnection_ = connect(order_, &FieldFocusOrder::left, this, [this](const QUuid& id) {
        if (id == id_)
            emit left();
    });
    report();
}

void FieldTabStop::report()
{
    if (!order_ || !panel_ || !field_->isEnabled() || !field_->isVisible())
        return;
    order_->report(id_, QRectF(field_->mapTo(panel_.data(), QPointF(0, 0)), QSizeF(field_->size())));
}

void FieldTabStop::claim()
{
    if (order_)
        order_->claim(id_);
}

void FieldTabStop::release()
{
    if (order_)
        order_->release(id_);
}

bool FieldTabStop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == field_)
            attach();
        break;
    case QEvent::Show:
        if (watched == field_) {
            // Shown for the first time, or inside a panel it was added to later.
            if (!order_)
                attach();
            else
                report();
        }
        break;
    case QEvent::Hide:
        // Hidden itself or with a row or page around it: Tab skips it until
        // it shows again.
        if (watched == field_ && order_)
            order_->forget(id_);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        report();
        break;
    case QEvent::EnabledChange:
        if (watched == field_) {
            if (field_->isEnabled())
                report();
            else if (order_)
                order_->forget(id_);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_FieldTabStop.cpp"
