/*
 * Wraps a scrubbable NumberEntryBox in a column with an optional caption row above it. The box
 * holds the value: value() and setValue() go straight to it, and its edits are passed on as this
 * widget's own signal.
 */
#include "uikit/FScrubField.h"

#include "uikit/FieldCaption.h"
#include "uikit/NumberEntryBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ostrel {

FScrubField::FScrubField(const Config& config, QWidget* parent)
    : QWidget(parent)
    , box_(new NumberEntryBox({NumberFieldKind::ScrubField, config.lower, config.upper, config.scale, config.decimals,
                               config.suffix, config.typedMax, config.showsSign},
                              config.joined))
    , hasCaption_(!config.label.isEmpty())
{
    box_->setIcon(config.icon);
    box_->setSpacing(5);
    box_->setScrubbable(true);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    if (hasCaption_) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(makeFieldCaption(config.label, this), 1);
        if (config.accessory) {
            config.accessory->setFixedHeight(12);
            row->addWidget(config.accessory);
        }
        // Adding the row to the stack, which is installed on this widget, also makes the accessory
        // a child of the field.
        stack->addLayout(row);
    } else if (config.accessory) {
        // Without a caption the accessory has no place, but the field still takes ownership: it is
        // hidden here and destroyed with the field.
        config.accessory->setParent(this);
        config.accessory->hide();
    }
    // The box was created without a parent; the layout gives it one here.
    stack->addWidget(box_);
    connect(box_, &NumberEntryBox::valueEdited, this, &FScrubField::valueEdited);
}

double FScrubField::value() const
{
    return box_->value();
}

void FScrubField::setValue(double value)
{
    box_->setValue(value);
}

} // namespace ostrel

#include "moc_FScrubField.cpp"
