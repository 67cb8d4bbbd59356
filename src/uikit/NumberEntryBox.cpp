/*
 * Switches one box between painting a number and editing it in a child text field that is hidden
 * the rest of the time. A click or a targeted tab stop calls beginEditing(); Return, Escape, focus
 * loss, an outside press or leaving the tab stop leads to commitText(). User changes go through
 * edit(), which stores the value and emits valueEdited, while setValue() stores it without the
 * signal. The arithmetic and text conversion are left to NumberFieldRules.
 */
#include "uikit/NumberEntryBox.h"

#include "uikit/FClickOutsideCommit.h"
#include "uikit/FieldTabStop.h"
#include "uikit/NoInsetTextField.h"
#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ostrel {

namespace {

constexpr int iconSize = 9;
constexpr qreal scrubThreshold = 2;

} // namespace

NumberEntryBox::NumberEntryBox(NumberFieldRules rules, FFieldJoin join, QWidget* parent)
    : FieldBox(join, parent)
    , rules_(std::move(rules))
    , field_(new NoInsetTextField(this))
    , clickOutside_(new FClickOutsideCommit(this, false, [this] { commitText(); }))
    , tabStop_(new FieldTabStop(this))
{
    field_->setFont(Theme::mono());
    field_->setTextColor(Theme::primaryText());
    field_->hide();
    field_->installEventFilter(this);
    connect(tabStop_, &FieldTabStop::targeted, this, [this] {
        // beginEditing() would overwrite half-typed text, so a stop targeted again during an edit
        // is ignored.
        if (!editing_ && isEnabled())
            beginEditing();
    });
    connect(tabStop_, &FieldTabStop::left, this, &NumberEntryBox::commitText);
}

void NumberEntryBox::setRules(const NumberFieldRules& rules)
{
    rules_ = rules;
    update();
}

void NumberEntryBox::setValue(double value)
{
    // No signal goes out from here, so a valueEdited handler can write the value back without a
    // loop. An open field keeps its text.
    if (value == value_)
        return;
    value_ = value;
    update();
}

void NumberEntryBox::setIcon(const QString& symbol)
{
    icon_ = symbol;
    placeField();
    update();
}

void NumberEntryBox::setScrubbable(bool scrubbable)
{
    scrubbable_ = scrubbable;
    if (scrubbable)
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

void NumberEntryBox::setSpacing(int spacing)
{
    spacing_ = spacing;
    placeField();
    update();
}

QString NumberEntryBox::text() const
{
    return field_->text();
}

int NumberEntryBox::iconWidth() const
{
    // With a spacing of 3 an icon takes 9 + 3 = 12 px; without an icon the gap goes too.
    return icon_.isEmpty() ? 0 : iconSize + spacing_;
}

void NumberEntryBox::placeField()
{
    // Matches where paintEvent() starts the number, so the text does not jump when the field
    // opens. In a box 80 px wide with a 12 px icon part, the field starts at 20 and is 52 wide.
    const int left = padding + iconWidth();
    field_->setGeometry(left, 0, std::max(0, width() - left - padding), height());
}

void NumberEntryBox::resizeEvent(QResizeEvent* event)
{
    FieldBox::resizeEvent(event);
    placeField();
}

void NumberEntryBox::edit(double value)
{
    if (value == value_)
        return;
    value_ = value;
    update();
    emit valueEdited(value);
}

void NumberEntryBox::beginEditing()
{
    field_->setText(displayValue());
    field_->selectAll();
    editing_ = true;
    if (scrubbable_)
        unsetCursor();
    field_->show();
    field_->setFocus(Qt::OtherFocusReason);
    clickOutside_->setActive(true);
    tabStop_->claim();
    update();
}

void NumberEntryBox::commitText()
{
    // A click outside that also takes the focus away commits twice; the
    // second run finds nothing left to do.
    if (!editing_)
        return;
    // valueEdited goes out here, while isEditing() still answers true.
    if (const std::optional<double> typed = rules_.committed(field_->text()))
        edit(*typed);
    // Cleared before the field is hidden, because the focus loss that follows comes back through
    // eventFilter() and would ask for another commit.
    editing_ = false;
    clickOutside_->setActive(false);
    // Asked before hide(), which can itself move the focus away.
    const bool hadFocus = field_->hasFocus();
    field_->hide();
    if (hadFocus)
        field_->clearFocus();
    if (scrubbable_)
        setCursor(Qt::SizeHorCursor);
    tabStop_->release();
    update();
}

bool NumberEntryBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != field_ || !editing_)
        return FieldBox::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            commitText();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Steps start from value_, not from the typed text, which the new number replaces. In
            // a slider row from 0 to 100 at value 5, typing 20 and pressing Up gives 6.
            edit(rules_.stepped(value_, key->key() == Qt::Key_Up ? 1 : -1, key->modifiers() & Qt::ShiftModifier));
            field_->setText(displayValue());
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A context menu or another application taking the keyboard leaves
        // the edit open for the user to come back to; a press that took it
        // commits only where the click-outside rule says.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason
            && !clickOutside_->judgesFocusLoss(reason, field_))
            commitText();
    }
    return FieldBox::eventFilter(watched, event);
}

void NumberEntryBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || editing_)
        return FieldBox::mousePressEvent(event);
    // A set pressAt_ means a press is under way; a set dragStartValue_ means it has become a drag.
    pressAt_ = event->position();
    dragStartValue_.reset();
}

void NumberEntryBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressAt_ || !scrubbable_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->position() - *pressAt_;
    // The distance counts in both directions, so a press moved 3 px straight down is a drag too
    // and no longer opens the field on release.
    if (!dragStartValue_ && std::hypot(moved.x(), moved.y()) < scrubThreshold)
        return;
    if (!dragStartValue_)
        dragStartValue_ = value_;
    // Each move is worked out from the start value and the whole offset, so steps do not add up
    // errors and dragging back to the press point returns to a start value within the range.
    const double v = rules_.scrubbed(*dragStartValue_, moved.x());
    if (v != value_)
        edit(v);
}

void NumberEntryBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressAt_)
        return;
    // A box that is not scrubbable never sets dragStartValue_, so its release counts as a click
    // however far the mouse moved.
    const bool click = !dragStartValue_;
    pressAt_.reset();
    dragStartValue_.reset();
    if (click && isEnabled())
        beginEditing();
}

void NumberEntryBox::paintEvent(QPaintEvent* event)
{
    FieldBox::paintEvent(event);
    // The child field shows the number during an edit, so only the icon is painted and the unit
    // disappears until the commit.
    if (editing_) {
        if (!icon_.isEmpty()) {
            QPainter painter(this);
            IconSet::paint(painter, QRectF(padding, (height() - iconSize) / 2.0, iconSize, iconSize), icon_, Theme::secondaryText());
        }
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = padding;
    if (!icon_.isEmpty()) {
        IconSet::paint(painter, QRectF(x, (height() - iconSize) / 2.0, iconSize, iconSize), icon_, Theme::secondaryText());
        x += iconWidth();
    }
    painter.setFont(Theme::mono());
    const QFontMetricsF metrics(Theme::mono());
    const QRectF line(x, 0, width() - padding - x, height());
    const QString number = displayValue();
    painter.setPen(Theme::primaryText());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, number);
    if (!rules_.suffix.isEmpty()) {
        painter.setPen(Theme::secondaryText());
        // A number 24 px wide with a spacing of 3 puts the unit 27 px after the number's start.
        painter.drawText(line.adjusted(metrics.horizontalAdvance(number) + spacing_, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, rules_.suffix);
    }
}

} // namespace ostrel

#include "moc_NumberEntryBox.cpp"
