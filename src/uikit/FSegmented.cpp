/*
 * Shows a set of options as equal segments with one selection, stored as a value rather than an
 * index. The control paints the track and the pill, and child widgets above them paint the labels
 * or symbols and take the clicks. Clicks and arrow keys both go through choose(), which updates
 * the selection and then emits, while a caller's setSelection() emits nothing. The pill's
 * transition runs in units of segment indices, and pillRect() turns its value into pixels.
 */
#include "uikit/FSegmented.h"

#include "uikit/FHover.h"
#include "uikit/IconSet.h"
#include "uikit/Theme.h"
#include "uikit/TimedTransition.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

constexpr int segmentHeight = 26;
constexpr qreal radius = 9;

} // namespace

// One segment: its label or symbol, coloured by selection and hover. The
// track and the pill are drawn by the control beneath.
class FSegmentButton : public QWidget {
public:
    FSegmentButton(FSegmented* control, int index)
        : QWidget(control)
        , control_(control)
        , index_(index)
        , hover_(new FHover(this))
    {
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = control_->selectedIndex() == index_;
        // White stands out on the accent pill, so a selected segment ignores the hover blend.
        const QColor colour = selected ? QColor(Qt::white) : hover_->mix(Theme::secondaryText(), Theme::primaryText());
        // The index stays valid because options_ is filled in the constructor, which makes one
        // button per option, and does not change afterwards.
        const FSegmented::Option& option = control_->options_[std::size_t(index_)];
        if (control_->icon_) {
            const qreal side = 11;
            IconSet::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                           control_->icon_(option.value), colour);
            return;
        }
        painter.setFont(Theme::label());
        painter.setPen(colour);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, option.label);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Releasing the button outside the segment chooses nothing, so a press can be abandoned by
        // dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            control_->choose(index_);
    }

private:
    FSegmented* control_;
    int index_;
    FHover* hover_;
};

FSegmented::FSegmented(std::vector<Option> options, QVariant selection, IconForValue icon, bool translucent,
                       QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
    , selection_(std::move(selection))
    , icon_(std::move(icon))
    , translucent_(translucent)
    , pill_(new TimedTransition(pillMs, TimedTransition::easeOut(), 0, this))
{
    setFixedHeight(segmentHeight);
    for (int i = 0; i < int(options_.size()); ++i)
        segments_.push_back(new FSegmentButton(this, i));
    connect(pill_, &TimedTransition::changed, this, qOverload<>(&QWidget::update));
    // Places the pill on the initial selection without a slide. With no match the transition keeps
    // its start value and pillRect() returns nothing to draw.
    if (selectedIndex() >= 0)
        pill_->setTarget(selectedIndex(), false);
}

// Looks the value up on each call, so there is no stored index to keep in step. If two options
// hold equal values the first one wins; -1 means no match.
int FSegmented::selectedIndex() const
{
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i].value == selection_)
            return int(i);
    return -1;
}

void FSegmented::setSelection(const QVariant& selection, bool animated)
{
    // The owner hands back the value the user just chose: the pill keeps
    // sliding to it rather than jumping there.
    if (selection == selection_)
        return;
    // Must be read before selection_ is replaced, since it asks whether the old selection had a
    // pill to slide from.
    const bool hadPill = selectedIndex() >= 0;
    selection_ = selection;
    const int index = selectedIndex();
    // A pill that was not shown appears in place rather than sliding in.
    if (index >= 0)
        pill_->setTarget(index, animated && hadPill);
    // Segments take their text colour from the selection, so both the old and the new one need
    // repainting.
    for (QWidget* segment : segments_)
        segment->update();
    // When the new value matches no option the transition gets no new target, so the repaint that
    // removes the pill is requested here.
    update();
}

// Emits after the state has changed, so a handler that reads selection() sees the new value.
// Clicking the segment already selected emits again; the keyboard path avoids that by comparing
// indices first.
void FSegmented::choose(int index)
{
    setSelection(options_[std::size_t(index)].value, true);
    emit selectionChanged(selection_);
}

// Computes both edges from the full width, so rounding leaves no gaps and the last segment ends at
// the right edge. A width of 100 with three segments gives edges 0, 33, 66 and 100, hence widths
// 33, 33 and 34. The lower limit of 1 avoids dividing by zero without options.
QRect FSegmented::segmentRect(int index) const
{
    const int n = std::max<int>(1, int(options_.size()));
    const int left = width() * index / n;
    const int right = width() * (index + 1) / n;
    return {left, 0, right - left, height()};
}

QRectF FSegmented::pillRect() const
{
    if (selectedIndex() < 0 || options_.empty())
        return {};
    // Between two segments while sliding, on a segment's own pixels at rest.
    const double position = std::clamp(pill_->value(), 0.0, double(options_.size() - 1));
    const int from = int(std::floor(position));
    // On the last segment there is no next one, so both ends of the blend are the same segment.
    const int to = std::min(from + 1, int(options_.size()) - 1);
    const double along = position - from;
    const QRectF a = segmentRect(from);
    const QRectF b = segmentRect(to);
    // The width is blended too, as segments can differ by a pixel. In a control 100 wide with
    // three segments, position 1.5 gives left 49.5 and width 33.5, halfway between 33 with width
    // 33 and 66 with width 34.
    return {a.left() + (b.left() - a.left()) * along, 0, a.width() + (b.width() - a.width()) * along, qreal(height())};
}

QSize FSegmented::sizeHint() const
{
    const QFontMetrics metrics(Theme::label());
    int widest = 0;
    for (const Option& option : options_)
        widest = std::max(widest, metrics.horizontalAdvance(option.label));
    // Every segment gets the room of the widest label plus 20 px, as the segments share the width
    // equally: three options with a widest label of 40 ask for 180.
    return {std::max<int>(1, int(options_.size())) * (widest + 20), segmentHeight};
}

void FSegmented::layoutSegments()
{
    for (int i = 0; i < int(segments_.size()); ++i)
        segments_[std::size_t(i)]->setGeometry(segmentRect(i));
}

void FSegmented::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSegments();
}

void FSegmented::keyPressEvent(QKeyEvent* event)
{
    const bool back = event->key() == Qt::Key_Left || event->key() == Qt::Key_Up;
    const bool forward = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
    // Arrow keys may carry the keypad modifier, so that one is let through. With another modifier
    // held, the key goes to the base class.
    if (!isEnabled() || options_.empty() || (!back && !forward) || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int index = selectedIndex();
    // With nothing selected, a forward key starts at the first segment and a back key at the last.
    // Otherwise the step stops at the ends and does not wrap.
    const int next = index < 0 ? (forward ? 0 : int(options_.size()) - 1)
                               : std::clamp(index + (forward ? 1 : -1), 0, int(options_.size()) - 1);
    if (next != index)
        choose(next);
    // Accepted even at an end where nothing moved, so the arrow key does not travel on to a parent
    // widget.
    event->accept();
}

void FSegmented::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(track, translucent_ ? QColor::fromRgbF(1, 1, 1, 0.08f) : Theme::fieldFill());
    const QRectF pill = pillRect();
    if (!pill.isEmpty()) {
        QPainterPath path;
        path.addRoundedRect(pill, radius, radius);
        painter.fillPath(path, Theme::accent());
    }
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Theme::primaryText(), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 2 px pen, so the whole stroke lies inside the widget; the radius
        // shrinks by the same pixel to stay parallel to the track.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

} // namespace ostrel

#include "moc_FSegmented.cpp"
