/*
 * Lays out a caption, an optional info dot and a switch in one row. The switch holds the state
 * that isOn() and setOn() reach, and the row passes on its clicks.
 */
#include "uikit/FToggleRow.h"

#include "uikit/DisabledDimming.h"
#include "uikit/FSwitch.h"
#include "uikit/FieldCaption.h"
#include "uikit/InfoDot.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace ostrel {

FToggleRow::FToggleRow(const QString& label, bool isOn, std::optional<QString> info, QWidget* parent)
    : QWidget(parent)
    , switch_(new FSwitch(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* caption = makeFieldCaption(label, this);
    caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(caption);
    if (info) {
        info_ = new InfoDot(*info, this);
        row->addWidget(info_);
    }
    // The stretch takes the spare width, which keeps the dot beside the caption and the switch at
    // the far edge.
    row->addStretch(1);
    row->addWidget(switch_);
    switch_->setChecked(isOn);
    // Uses clicked rather than the button's own toggled, which setChecked() would also raise:
    // setOn() therefore stays silent and user changes alone are reported.
    connect(switch_, &QAbstractButton::clicked, this, &FToggleRow::toggled);
}

bool FToggleRow::isOn() const
{
    return switch_->isChecked();
}

void FToggleRow::setOn(bool on)
{
    switch_->setChecked(on);
}

void FToggleRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        applyDisabledDimming(this, 0.4);
}

} // namespace ostrel

#include "moc_FToggleRow.cpp"
