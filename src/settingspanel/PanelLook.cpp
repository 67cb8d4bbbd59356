/*
 * Builds the small widgets and rows that the inspector's sections are made of. The make functions
 * return a new widget owned by the parent passed in, and the row builders also take over the
 * controls they are given. setPanelRowInert() instead changes an existing widget, and keeps its
 * disabled state and its dimming effect in step.
 */
#include "settingspanel/PanelLook.h"

#include "uikit/DisabledDimming.h"
#include "uikit/FScrubField.h"
#include "uikit/FieldCaption.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ostrel {

PanelDivider::PanelDivider(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
{
    // Only the thickness is fixed; the expanding policy lets the line fill the length its layout
    // gives it.
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void PanelDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::separator());
}

QLabel* makePanelNote(const QString& text, QWidget* parent)
{
    auto* note = new QLabel(text, parent);
    setTextLook(*note, Theme::label(), Theme::secondaryText());
    // Plain text stops QLabel from detecting markup, so a note that contains tags shows them
    // literally.
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return note;
}

void setPanelRowInert(QWidget* row, bool inert)
{
    // The row's own state decides its dimming, not its ancestors': a row made
    // live while the whole panel is held (disabled) during loading would
    // otherwise stay dimmed once the panel is released.
    if (row->testAttribute(Qt::WA_ForceDisabled) == inert && inert == (row->graphicsEffect() != nullptr))
        return;
    // Reached when either the row's own disabled flag or its effect differs from the request, so a
    // row with just one of the two is brought fully into line.
    row->setEnabled(!inert);
    if (inert)
        applyDisabledDimming(row, 0.4);
    else
        row->setGraphicsEffect(nullptr);
}

QWidget* makeCaptionedRow(const QString& caption, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(makeFieldCaption(caption, row));
    // Adding the control to the layout makes the row its parent, so deleting the row deletes the
    // control too.
    stack->addWidget(control);
    return row;
}

FScrubField* makeScrubField(const QString& label, double lower, double upper, double scale, const QString& suffix,
                            QWidget* parent, FFieldJoin join, const QString& icon, std::optional<double> typedMax,
                            QWidget* accessory)
{
    FScrubField::Config config;
    config.label = label;
    config.lower = lower;
    config.upper = upper;
    config.scale = scale;
    config.suffix = suffix;
    config.icon = icon;
    config.typedMax = typedMax;
    config.joined = join;
    config.accessory = accessory;
    return new FScrubField(config, parent);
}

QWidget* makeFieldPair(QWidget* first, QWidget* second, int spacing, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Equal stretch factors divide the width, and the top alignment keeps a shorter control from
    // being stretched to the height of a taller neighbour.
    layout->addWidget(first, 1, Qt::AlignTop);
    layout->addWidget(second, 1, Qt::AlignTop);
    return row;
}

} // namespace ostrel

#include "moc_PanelLook.cpp"
