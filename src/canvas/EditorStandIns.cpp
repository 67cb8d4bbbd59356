#include "canvas/EditorStandIns.h"

#include "uikit/FButton.h"
#include "uikit/FButtonStyle.h"
#include "uikit/Theme.h"

#include <QHBoxLayout>

namespace ostrel {

ToolbarStandIn::ToolbarStandIn(Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , callbacks_(std::move(callbacks))
{
    setObjectName("editorToolbar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    crop_ = add(QStringLiteral("Crop"), [this] { callbacks_.onCrop(); });
    add(QStringLiteral("Copy frame"), [this] { callbacks_.onCopyFrame(); });
    annotate_ = add(QStringLiteral("Annotate"), [this] { callbacks_.onAnnotate(); });
    mask_ = add(QStringLiteral("Mask"), [this] { callbacks_.onMask(); });
    add(QStringLiteral("Save preset…"), [this] { callbacks_.onCreatePreset(); });
    row->addStretch(1);
    row->addWidget(new FButton(std::make_unique<FPrimaryButtonStyle>(Theme::accent()), QStringLiteral("Export"), this));
    connect(static_cast<FButton*>(row->itemAt(row->count() - 1)->widget()), &QAbstractButton::clicked, this,
            [this] { callbacks_.onExport(); });
}

FButton* ToolbarStandIn::add(const QString& text, std::function<void()> action)
{
    auto* button = new FButton(std::make_unique<FSecondaryButtonStyle>(), text, this);
    button->setCheckable(true);
    connect(button, &QAbstractButton::clicked, this, [button, action = std::move(action)] {
        button->setChecked(false);
        action();
    });
    layout()->addWidget(button);
    return button;
}

void ToolbarStandIn::setActiveTools(bool crop, bool annotate, bool mask)
{
    crop_->setChecked(crop);
    annotate_->setChecked(annotate);
    mask_->setChecked(mask);
}

} // namespace ostrel
