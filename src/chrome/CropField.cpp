/*
 * Shows a caption beside a right-aligned line edit on a rounded, translucent plate. An event
 * filter on the edit watches its key presses: Return or Enter runs submit(), which parses the text
 * and hands a valid number to the commit callback. The owner writes values back with setText(),
 * which commits nothing.
 */
#include "chrome/CropField.h"

#include "chrome/CropGeometry.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {

CropField::CropField(const QString& label, std::function<void(double)> onCommit, QWidget* parent)
    : QWidget(parent)
    , edit_(new QLineEdit(this))
    , onCommit_(std::move(onCommit))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(7, 4, 7, 4);
    row->setSpacing(4);
    auto* caption = new QLabel(label, this);
    setTextLook(*caption, Theme::labelMedium(), Theme::secondaryText());
    row->addWidget(caption);

    edit_->setFont(sizedFont(Theme::label(), 11, QFont::Medium));
    edit_->setFrame(false);
    edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit_->setFixedWidth(48);
    QPalette editPalette = edit_->palette();
    // Lets the plate drawn by paintEvent() show through the edit.
    editPalette.setColor(QPalette::Base, Qt::transparent);
    editPalette.setColor(QPalette::Text, Theme::primaryText());
    edit_->setPalette(editPalette);
    // The edit holds the focus and gets the keys first; the filter lets this widget act before the
    // edit does.
    edit_->installEventFilter(this);
    row->addWidget(edit_);
}

QString CropField::text() const
{
    return edit_->text();
}

void CropField::setText(const QString& text)
{
    edit_->setText(text);
}

void CropField::submit()
{
    // The callback is called without a check, so it must not be empty: calling an empty
    // std::function throws.
    if (const std::optional<double> value = CropGeometry::parseField(edit_->text()))
        onCommit_(*value);
}

bool CropField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            submit();
            return true; // the sheet's Confirm must not see it
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CropField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.28f));
}

} // namespace ostrel

#include "moc_CropField.cpp"
