#include "captureflow/RegionField.h"

#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace ostrel {

namespace {

constexpr int padding = 8;
constexpr int iconSize = 10;
constexpr int spacing = 5;

} // namespace

RegionField::RegionField(const QString& icon, FFieldJoin join, QWidget* parent)
    : FieldBox(join, parent)
    , icon_(icon)
    , edit_(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding + iconSize + spacing, 0, padding, 0);
    layout->setSpacing(0);
    edit_->setFont(Theme::mono());
    edit_->setFrame(false);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; padding: 0; }")
                             .arg(Theme::primaryText().name(QColor::HexArgb)));
    layout->addWidget(edit_);
    setFocusProxy(edit_);
}

void RegionField::paintEvent(QPaintEvent* event)
{
    FieldBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    IconSet::paint(painter, QRectF(padding, (height() - iconSize) / 2.0, iconSize, iconSize), icon_,
                   Theme::secondaryText());
}

} // namespace ostrel
