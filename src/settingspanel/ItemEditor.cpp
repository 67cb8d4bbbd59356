/*
 * Builds the frame once, in the constructor: a header that stays put above a scroll area, with
 * body_ as the scrolled widget. Subclasses such as MaskEditor then append to the body with addRow
 * and addHairline, so the order of those calls is the order on screen. A click on the close button
 * is only passed on as closeRequested(); nothing here hides or deletes the editor. Hiding the body
 * leaves the header and its close button in place.
 */
#include "settingspanel/ItemEditor.h"

#include "settingspanel/PanelLook.h"
#include "uikit/IconSet.h"
#include "uikit/InfoDot.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"
#include "uikit/Tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ostrel {

ItemEditorCloseButton::ItemEditorCloseButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFixedSize(22, 22);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(QStringLiteral("Close"));
    tooltip(this, QStringLiteral("Close"), QStringLiteral("Esc"), 0, 0.5);
}

void ItemEditorCloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath chip;
    chip.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(chip, Theme::fieldFill());
    // A 10-point icon at offset 6 is centred in the 22-point button (6 + 10 + 6 = 22), so a new
    // button size needs a new rectangle here.
    IconSet::paint(painter, QRectF(6, 6, 10, 10), QStringLiteral("xmark"), Theme::secondaryText());
}

ItemEditor::ItemEditor(const QString& title, std::optional<QString> info, QWidget* parent)
    : QWidget(parent)
    , title_(new QLabel(title, this))
    , close_(new ItemEditorCloseButton(this))
    , body_(new QWidget)
    , rows_(new QVBoxLayout(body_))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    setTextLook(*title_, sizedFont(title_->font(), 12, QFont::DemiBold), Theme::primaryText());
    // Without this QLabel guesses the format, and a title containing markup would be rendered
    // instead of shown as typed.
    title_->setTextFormat(Qt::PlainText);
    header->addWidget(title_);
    if (info)
        header->addWidget(new InfoDot(*info, this));
    header->addStretch(1);
    header->addWidget(close_);
    column->addLayout(header);
    column->addWidget(new PanelDivider(Qt::Horizontal, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(body_);
    // Must come after setWidget(), which turns autoFillBackground on for the widget it takes; set
    // earlier, the body would paint over the panel behind it.
    body_->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    rows_->setContentsMargins(0, 16, 0, 16);
    rows_->setSpacing(12);
    rows_->setAlignment(Qt::AlignTop);
    column->addWidget(scroll, 1);

    connect(close_, &QAbstractButton::clicked, this, &ItemEditor::closeRequested);
}

void ItemEditor::setTitle(const QString& title) { title_->setText(title); }

QString ItemEditor::title() const { return title_->text(); }

QWidget* ItemEditor::addRow(QWidget* row)
{
    auto* padded = new QWidget(body_);
    auto* layout = new QHBoxLayout(padded);
    layout->setContentsMargins(16, 0, 16, 0);
    // The layout makes the wrapper the parent of the row. Hiding only the inner row would leave
    // the empty wrapper in rows_, still taking its share of spacing.
    layout->addWidget(row);
    rows_->addWidget(padded);
    return padded;
}

void ItemEditor::addHairline(int lines)
{
    auto* block = new QWidget(body_);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < lines; ++i)
        layout->addWidget(new PanelDivider(Qt::Horizontal, block));
    rows_->addWidget(block);
}

void ItemEditor::setBodyVisible(bool visible) { body_->setVisible(visible); }

// Asks for the body's own hidden flag, because isVisible() would also be false while the editor or
// a parent of it is not on screen.
bool ItemEditor::bodyVisible() const { return !body_->isHidden(); }

} // namespace ostrel

#include "moc_ItemEditor.cpp"
