/*
 * Shows the current choice on a button and lists the choices in a popup window that is created on
 * opening and deletes itself on closing. The dropdown owns the selection and the highlight; the
 * popup and its rows read and write them through a back pointer, so mouse and keyboard move the
 * same highlight. A pick by row or key ends in choose(), which stores the value, closes the list
 * and emits the signal.
 */
#include "uikit/FDropdown.h"

#include "uikit/DisabledDimming.h"
#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace ostrel {

namespace {

constexpr int faceHeight = 26;
constexpr int rowHeight = 32;
constexpr int rowSpacing = 2;
// Leaves rows 196 − 2 × 12 = 172 px wide in the popup.
constexpr int popupPadding = 12;
constexpr int separatorPadding = 5;

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

} // namespace

// One choice of the open list.
class FDropdownRow : public QWidget {
public:
    FDropdownRow(FDropdown* dropdown, QVariant value, QString label, QWidget* parent)
        : QWidget(parent)
        , dropdown_(dropdown)
        , value_(std::move(value))
        , label_(std::move(label))
    {
        setFixedHeight(rowHeight);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void enterEvent(QEnterEvent*) override
    {
        // The whole popup is repainted, not just this row, so that the row losing the highlight is
        // redrawn as well.
        dropdown_->hovered_ = value_;
        parentWidget()->update();
    }
    void leaveEvent(QEvent*) override
    {
        // A leave that arrives after the next row's enter keeps that row's hover.
        if (dropdown_->hovered_ == value_)
            dropdown_->hovered_ = QVariant();
        parentWidget()->update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press released off the row chooses nothing. Choosing closes the popup, but its
        // deletion is deferred to the event loop, so this row outlives its own handler.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            dropdown_->choose(value_);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = value_ == dropdown_->selection_;
        if (selected)
            fillRounded(painter, rect(), 8, Theme::accent());
        else if (dropdown_->hovered_.isValid() && dropdown_->hovered_ == value_)
            fillRounded(painter, rect(), 8, QColor::fromRgbF(1, 1, 1, 0.07f));
        const QColor ink = selected ? QColor(Qt::white) : Theme::primaryText();
        qreal x = 10;
        if (dropdown_->glyph_) {
            const QSizeF size = dropdown_->glyphSize_;
            // Centres the glyph in an 18 px column, so labels line up whatever the glyph width:
            // one 16 px wide starts at x = 11, and the text at 10 + 18 + 9 = 37.
            dropdown_->glyph_(painter, QRectF(x + (18 - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                                              size.height()),
                              value_, selected);
            x += 18 + 9;
        }
        // The checkmark column is reserved in every row, so a label keeps its width when its row
        // becomes selected. In a 172 px row it starts at 150, which leaves 150 − 4 − 37 = 109 px
        // for text beside a glyph.
        const qreal checkLeft = width() - 10 - 12;
        painter.setFont(Theme::label());
        painter.setPen(ink);
        painter.drawText(QRectF(x, 0, checkLeft - 4 - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(label_, Qt::ElideRight, int(checkLeft - 4 - x)));
        if (selected)
            IconSet::paint(painter, QRectF(checkLeft + 1, (height() - 10) / 2.0, 10, 10), QStringLiteral("checkmark"),
                           ink);
    }

private:
    FDropdown* dropdown_;
    QVariant value_;
    QString label_;
};

FDropdown::FDropdown(std::vector<Section> sections, QVariant selection, GlyphPainter glyph, QSizeF glyphSize,
                     QWidget* parent)
    : QWidget(parent)
    , sections_(std::move(sections))
    , selection_(std::move(selection))
    , glyph_(std::move(glyph))
    , glyphSize_(glyphSize)
{
    setFixedHeight(faceHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

FDropdown::~FDropdown()
{
    // Deletes an open list while the members its rows point back to still exist; the base class
    // would delete this child only after they are gone. With no list open the pointer is null and
    // nothing happens.
    delete popup_.data();
}

QString FDropdown::labelFor(const std::vector<Section>& sections, const QVariant& selection)
{
    for (const Section& section : sections)
        for (const auto& [value, label] : section)
            if (value == selection)
                return label;
    return {};
}

QString FDropdown::currentLabel() const
{
    return labelFor(sections_, selection_);
}

// A change from the program: it emits no selectionChanged(), and repaints an open list so that its
// fill and checkmark move to the new row.
void FDropdown::setSelection(const QVariant& selection)
{
    selection_ = selection;
    update();
    if (popup_)
        popup_->update();
}

// The new selection is stored before the signal goes out, so a slot that reads selection() gets
// it. Picking the current choice again emits too; keyPressEvent avoids that by comparing first.
void FDropdown::choose(const QVariant& value)
{
    selection_ = value;
    update();
    close();
    emit selectionChanged(value);
}

void FDropdown::open()
{
    if (popup_ || !isEnabled())
        return;
    popup_ = new FDropdownPopup(this);
    // The size has to be settled before the position, which is computed from the popup's width and
    // height. Under a button 160 px wide the 196 px popup starts 80 − 98 = −18 px from the
    // button's left edge.
    popup_->adjustSize();
    // Below the button, centred on it, kept on its screen.
    QPoint at = mapToGlobal(QPoint(width() / 2 - popup_->width() / 2, height() + 4));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow; on a screen narrower than the popup the left edge wins.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup_->width())));
        // When the list would run past the bottom of the screen it goes above the button instead,
        // with the same 4 px gap.
        if (at.y() + popup_->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height() - 4);
    }
    popup_->move(at);
    popup_->show();
}

void FDropdown::close()
{
    if (popup_)
        popup_->close();
}

QSize FDropdown::sizeHint() const
{
    return {160, faceHeight};
}

void FDropdown::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (popup_)
        close();
    else
        open();
}

// Flattens the sections into one list, so a step crosses a separator unnoticed, and does not wrap.
// With A, B | C, one step down from B gives C, and another stays at C. A value not in the list
// enters at the first choice going down and at the last going up; a repeated value is located by
// its first occurrence.
QVariant FDropdown::stepped(const QVariant& from, int steps) const
{
    std::vector<QVariant> values;
    for (const Section& section : sections_)
        for (const auto& [value, label] : section)
            values.push_back(value);
    if (values.empty())
        return from;
    const auto at = std::find(values.begin(), values.end(), from);
    if (at == values.end())
        return steps > 0 ? values.front() : values.back();
    const int index = std::clamp(int(at - values.begin()) + steps, 0, int(values.size()) - 1);
    return values[std::size_t(index)];
}

void FDropdown::keyPressEvent(QKeyEvent* event)
{
    // Keys with modifiers are left to the base class. The keypad flag is masked out because macOS
    // sets it for the arrow keys too.
    if (!isEnabled() || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const QVariant next = stepped(selection_, event->key() == Qt::Key_Down ? 1 : -1);
        // At either end of the list the step returns the same value, and no change is reported.
        if (next != selection_)
            choose(next);
        event->accept();
        return;
    }
    case Qt::Key_Space:
        // The list opens with its highlight on the current choice.
        hovered_ = selection_;
        open();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void FDropdown::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // A list left open would still accept a choice for a disabled control.
    if (!isEnabled())
        close();
    applyDisabledDimming(this, 0.4);
}

void FDropdown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, rect(), 8, Theme::fieldFill());
    qreal x = 10;
    if (glyph_) {
        // The glyph is told it is not selected because the face has no accent fill behind it.
        glyph_(painter, QRectF(x, (height() - glyphSize_.height()) / 2, glyphSize_.width(), glyphSize_.height()),
               selection_, false);
        x += glyphSize_.width() + 7;
    }
    const qreal chevron = 8;
    const qreal chevronLeft = width() - 10 - chevron;
    painter.setFont(Theme::label());
    painter.setPen(Theme::primaryText());
    // On a face 160 px wide with a 16 px glyph the label starts at 33 and the chevron at 142, so
    // 142 − 4 − 33 = 105 px remain before the text is elided.
    const int room = int(chevronLeft - 4 - x);
    painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(currentLabel(), Qt::ElideRight, room));
    IconSet::paint(painter, QRectF(chevronLeft, (height() - chevron) / 2, chevron, chevron),
                   QStringLiteral("chevron.down"), Theme::secondaryText());
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Theme::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}

FDropdownPopup::FDropdownPopup(FDropdown* dropdown)
    : QWidget(dropdown, Qt::Popup | Qt::FramelessWindowHint)
    , dropdown_(dropdown)
{
    // Deletion on close is what resets the dropdown's QPointer, on which isOpen() and the next
    // open() depend.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(FDropdown::popupWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(popupPadding, popupPadding, popupPadding, popupPadding);
    stack->setSpacing(rowSpacing);
    for (std::size_t i = 0; i < dropdown->sections_.size(); ++i) {
        if (i > 0) {
            // An empty widget that only reserves 5 + 1 + 5 = 11 px in the layout; paintEvent finds
            // it by its object name and draws the line there.
            auto* rule = new QWidget(this);
            rule->setObjectName(QStringLiteral("separator"));
            rule->setFixedHeight(1 + 2 * separatorPadding);
            stack->addWidget(rule);
        }
        for (const auto& [value, label] : dropdown->sections_[i]) {
            auto* row = new FDropdownRow(dropdown, value, label, this);
            rows_.emplace_back(value, row);
            stack->addWidget(row);
        }
    }
}

void FDropdownPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The keys move the highlight alone, and the selection stays put until a choice is made.
        // Without a highlight, stepping starts from the current selection.
        const QVariant from = dropdown_->hovered_.isValid() ? dropdown_->hovered_ : dropdown_->selection_;
        dropdown_->hovered_ = dropdown_->stepped(from, event->key() == Qt::Key_Down ? 1 : -1);
        update();
        for (const auto& [value, row] : rows_)
            row->update();
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        dropdown_->choose(dropdown_->hovered_.isValid() ? dropdown_->hovered_ : dropdown_->selection_);
        event->accept();
        return;
    default:
        // Escape closes the list, as any popup.
        QWidget::keyPressEvent(event);
    }
}

QWidget* FDropdownPopup::rowFor(const QVariant& value, int occurrence) const
{
    // The count drops only on rows with an equal value, so occurrence 1 finds the second such row.
    // Too few matches give null.
    for (const auto& [rowValue, row] : rows_)
        if (rowValue == value && occurrence-- == 0)
            return row;
    return nullptr;
}

void FDropdownPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::panelSurface());
    painter.setPen(Theme::separator());
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    for (const QWidget* rule : findChildren<QWidget*>(QStringLiteral("separator"), Qt::FindDirectChildrenOnly))
        painter.fillRect(QRect(rule->x(), rule->y() + separatorPadding, rule->width(), 1),
                         Theme::pick(0xE8E8E8, 0x282828));
}

} // namespace ostrel

#include "moc_FDropdown.cpp"
