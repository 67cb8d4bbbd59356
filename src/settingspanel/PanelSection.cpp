/*
 * Lays out a section as two nested columns: an outer one without margins, and a padded one inside
 * it that holds the header and the rows. Clicks on the switch leave through switchToggled(), while
 * setSwitchState() brings the stored state back in.
 */
#include "settingspanel/PanelSection.h"

#include "settingspanel/PanelLook.h"
#include "uikit/FSwitch.h"
#include "uikit/InfoDot.h"
#include "uikit/SectionHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ostrel {

PanelSection::PanelSection(const QString& title, std::optional<QString> info, bool hasSwitch,
                                   QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(16, 16, 16, 16);
    padded->setSpacing(12);
    outer->addLayout(padded);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    header->addWidget(new SectionHeader(title, this));
    if (info)
        header->addWidget(new InfoDot(*info, this));
    header->addStretch(1);
    if (hasSwitch) {
        switch_ = new FSwitch(this);
        header->addWidget(switch_);
        // clicked() comes from the user and not from setChecked(), so setSwitchState() can show a
        // value without being reported as an edit.
        connect(switch_, &QAbstractButton::clicked, this, &PanelSection::switchToggled);
    }
    padded->addLayout(header);

    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(12);
    padded->addLayout(content_);
    // The divider belongs to the unpadded outer column, so it spans the section's full width.
    outer->addWidget(new PanelDivider(Qt::Horizontal, this));
}

QWidget* PanelSection::addRow(QWidget* row)
{
    content_->addWidget(row);
    return row;
}

void PanelSection::setSwitchState(bool on, bool enabled)
{
    // A section built without a switch ignores the call.
    if (!switch_)
        return;
    switch_->setChecked(on);
    setPanelRowInert(switch_, !enabled);
}

} // namespace ostrel

#include "moc_PanelSection.cpp"
