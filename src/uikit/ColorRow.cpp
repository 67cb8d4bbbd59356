/*
 * Shows a colour as a hex box with a swatch and, with opacity, a percent box beside it. Typed
 * text, a sideways drag on the percent box and the popover's picker all change the colour through
 * write, which stores it, refreshes the parts and emits colorChanged. A box draws its own text
 * until an edit begins, when a line edit takes that place; the begin and commit methods switch the
 * edit flag, field, click-outside watcher and tab stop together. Mouse, key and focus events of
 * the boxes and fields arrive through eventFilter.
 */
#include "uikit/ColorRow.h"

#include "uikit/AreaColorPicker.h"
#include "uikit/Checkerboard.h"
#include "uikit/ColorText.h"
#include "uikit/FClickOutsideCommit.h"
#include "uikit/FieldFocusOrder.h"
#include "uikit/FieldTabStop.h"
#include "uikit/NoInsetTextField.h"
#include "uikit/Theme.h"
#include "uikit/Tooltip.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

constexpr int kRowHeight = 26;
constexpr int kAlphaBoxWidth = 56;
constexpr qreal kRadius = 9;
constexpr int kLabelSpacing = 8;
// Leaves 240 - 2 * 12 = 216 for the picker.
constexpr int kPopoverWidth = 240;
constexpr int kPopoverPadding = 12;
constexpr int kPopoverGap = 6;

QPainterPath boxPath(const QRectF& rect, bool roundLeft, bool roundRight)
{
    // A box joined on a side by a neighbour has square corners there.
    const FFieldJoin join = roundLeft && roundRight ? FFieldJoin::None
                           : roundLeft             ? FFieldJoin::Leading
                           : roundRight            ? FFieldJoin::Trailing
                                                   : FFieldJoin::None;
    // No join stands for two square sides, since None means rounded all round, so this case gets a
    // plain rectangle.
    if (!roundLeft && !roundRight) {
        QPainterPath square;
        square.addRect(rect);
        return square;
    }
    return fieldBoxPath(rect, join, kRadius);
}

// Reads the row's colour at paint time and keeps no copy, so it must be updated whenever the
// colour changes; layoutParts does that.
class SwatchButton : public QAbstractButton {
public:
    SwatchButton(const ColorRow* row, QWidget* parent) : QAbstractButton(parent), row_(row)
    {
        setFixedSize(16, 16);
        // A click on the swatch leaves the keyboard focus where it is.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Open color picker"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 5, 5);
        painter.setClipPath(shape);
        Checkerboard::paint(painter, rect(), 4);
        painter.fillRect(rect(), row_->color().isValid() ? row_->color() : QColor(Qt::black));
        painter.setClipping(false);
        painter.setPen(QPen(Theme::contrast(0.15), 1));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen width so the one-pixel border lies on whole pixels inside the
        // rounded shape; the radius shrinks by the same half.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
    }

private:
    const ColorRow* row_;
};

} // namespace

// One of the row's two boxes: the field fill with the corners its place in
// the row rounds, and the entry's text while it is not being edited.
class ColorRowBox : public QWidget {
public:
    ColorRowBox(bool roundLeft, bool roundRight, QWidget* parent)
        : QWidget(parent), roundLeft_(roundLeft), roundRight_(roundRight)
    {
        setFixedHeight(kRowHeight);
    }

    QRectF textRect;
    QString text;
    QString suffix; // "%" in the secondary colour
    bool showText = true;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(boxPath(QRectF(rect()), roundLeft_, roundRight_), Theme::fieldFill());
        if (!showText)
            return;
        painter.setFont(Theme::mono());
        painter.setPen(Theme::primaryText());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        if (!suffix.isEmpty()) {
            // Measured in the font the text was drawn with, so "%" follows directly after the
            // number, whatever its digits.
            const qreal width = QFontMetricsF(Theme::mono()).horizontalAdvance(text);
            painter.setPen(Theme::secondaryText());
            painter.drawText(textRect.adjusted(width + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, suffix);
        }
    }

private:
    bool roundLeft_;
    bool roundRight_;
};

ColorRow::ColorRow(const QString& label, const QColor& color, bool supportsOpacity, FFieldJoin joined, QWidget* parent)
    : QWidget(parent), label_(label), color_(color), supportsOpacity_(supportsOpacity), joined_(joined)
{
    // The left side is square when a neighbour joins there. The right side is rounded only when
    // neither the percent box nor a neighbour follows; with opacity, the percent box takes over
    // the row's right corners.
    hexBox_ = new ColorRowBox(joined != FFieldJoin::Trailing, !supportsOpacity && joined != FFieldJoin::Leading, this);
    hexBox_->setCursor(Qt::IBeamCursor);
    hexBox_->installEventFilter(this);
    auto* swatch = new SwatchButton(this, hexBox_);
    swatch_ = swatch;
    tooltip(swatch_, QStringLiteral("Open color picker"), std::nullopt, 0, 0.5);
    connect(swatch, &QAbstractButton::clicked, this, &ColorRow::togglePicker);

    hexField_ = new NoInsetTextField(hexBox_);
    hexField_->hide();
    hexField_->setFont(Theme::mono());
    hexField_->setTextColor(Theme::primaryText());
    hexField_->installEventFilter(this);
    connect(hexField_, &QLineEdit::returnPressed, this, &ColorRow::commitHex);

    hexStop_ = new FieldTabStop(hexBox_);
    // Without the check, a repeated signal would refill the field and lose what has been typed.
    connect(hexStop_, &FieldTabStop::targeted, this, [this] {
        if (!editingHex_)
            beginHex();
    });
    // The field keeps its last text after an edit, so a commit outside an edit could write an old
    // colour again.
    connect(hexStop_, &FieldTabStop::left, this, [this] {
        if (editingHex_)
            commitHex();
    });
    hexOutside_ = new FClickOutsideCommit(hexBox_, false, [this] { commitHex(); });

    // These parts exist only with opacity, which is why the methods shared by both kinds of row
    // test for them.
    if (supportsOpacity_) {
        alphaBox_ = new ColorRowBox(false, joined != FFieldJoin::Leading, this);
        alphaBox_->setFixedWidth(kAlphaBoxWidth);
        alphaBox_->setCursor(Qt::SizeHorCursor);
        alphaBox_->setMouseTracking(true);
        alphaBox_->installEventFilter(this);
        alphaField_ = new NoInsetTextField(alphaBox_);
        alphaField_->hide();
        alphaField_->setFont(Theme::mono());
        alphaField_->setTextColor(Theme::primaryText());
        alphaField_->installEventFilter(this);
        connect(alphaField_, &QLineEdit::returnPressed, this, &ColorRow::commitAlpha);
        alphaStop_ = new FieldTabStop(alphaBox_);
        connect(alphaStop_, &FieldTabStop::targeted, this, [this] {
            if (!editingAlpha_)
                beginAlpha();
        });
        connect(alphaStop_, &FieldTabStop::left, this, [this] {
            if (editingAlpha_)
                commitAlpha();
        });
        alphaOutside_ = new FClickOutsideCommit(alphaBox_, false, [this] { commitAlpha(); });
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layoutParts();
}

// Deletes an open popover while the row is still whole, before the base class deletes the
// remaining children.
ColorRow::~ColorRow()
{
    if (popover_)
        delete popover_.data();
}

QWidget* ColorRow::hexBox() const { return hexBox_; }
QWidget* ColorRow::alphaBox() const { return alphaBox_; }

// Looked up in the popover on each call, so it is null when there is no popover.
AreaColorPicker* ColorRow::picker() const
{
    return popover_ ? popover_->findChild<AreaColorPicker*>() : nullptr;
}

// Rounded up to whole pixels, so the boxes below start on a pixel and the label is not cut.
qreal ColorRow::labelHeight() const
{
    return label_.isEmpty() ? 0 : std::ceil(QFontMetricsF(Theme::fieldLabel()).height());
}

QSize ColorRow::sizeHint() const
{
    const int top = label_.isEmpty() ? 0 : int(labelHeight()) + kLabelSpacing;
    return {160, top + kRowHeight};
}

void ColorRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// Places the parts and also derives what they show from color_ and the edit flags, so those must
// be set before it is called. It runs on a resize, a colour change and the start or end of an
// edit.
void ColorRow::layoutParts()
{
    const int top = label_.isEmpty() ? 0 : int(labelHeight()) + kLabelSpacing;
    // The extra pixel is a gap between the boxes: in a row 200 wide the hex box takes 143 and the
    // percent box starts at 144.
    const int alphaWidth = supportsOpacity_ ? kAlphaBoxWidth + 1 : 0;
    hexBox_->setGeometry(0, top, std::max(0, width() - alphaWidth), kRowHeight);
    if (alphaBox_)
        alphaBox_->setGeometry(width() - kAlphaBoxWidth, top, kAlphaBoxWidth, kRowHeight);

    // Hex box: 5 leading, the 16 px swatch, 8 spacing, the entry, 8 trailing.
    swatch_->move(5, (kRowHeight - 16) / 2);
    // With that hex box of 143 the entry starts at 29 and is 143 - 29 - 8 = 106 wide; in a very
    // narrow row it stops at 0.
    const QRect hexEntry(5 + 16 + 8, 0, std::max(0, hexBox_->width() - (5 + 16 + 8) - 8), kRowHeight);
    hexField_->setGeometry(hexEntry);
    // The painted text and the line edit share one rectangle, so the text keeps its place when an
    // edit starts.
    hexBox_->textRect = QRectF(hexEntry);
    hexBox_->text = ColorText::hexText(color_);
    hexBox_->showText = !editingHex_;
    hexBox_->update();
    if (alphaBox_) {
        const QRect alphaEntry(8, 0, kAlphaBoxWidth - 16, kRowHeight);
        alphaField_->setGeometry(alphaEntry);
        alphaBox_->textRect = QRectF(alphaEntry);
        alphaBox_->text = QString::number(ColorText::alphaPercent(color_));
        alphaBox_->suffix = QStringLiteral("%");
        alphaBox_->showText = !editingAlpha_;
        alphaBox_->update();
    }
    swatch_->update();
}

QString ColorRow::hexDisplayText() const { return hexBox_->text; }
QString ColorRow::alphaDisplayText() const { return alphaBox_ ? alphaBox_->text + alphaBox_->suffix : QString(); }

// Does not emit, so an owner may answer colorChanged by setting the colour without starting a
// loop. An edit in progress keeps its typed text.
void ColorRow::setColor(const QColor& color)
{
    color_ = color;
    layoutParts();
}

// The colour and texts are in place before the signal, so a listener that reads the row sees the
// new state. It emits even when the colour is the same as before.
void ColorRow::write(const QColor& color)
{
    color_ = color;
    layoutParts();
    emit colorChanged(color_);
}

// An invalid colour counts as opaque, so a hex value typed into an unset row is given alpha 1.
static qreal currentAlpha(const QColor& color) { return color.isValid() ? color.toRgb().alphaF() : 1.0; }

void ColorRow::beginHex()
{
    hexField_->setText(ColorText::hexText(color_));
    // Raised before the focus moves, so a targeted signal caused by the steps below finds the edit
    // already running.
    editingHex_ = true;
    hexField_->show();
    hexField_->setFocus(Qt::OtherFocusReason);
    // Typing replaces the whole value.
    hexField_->selectAll();
    hexOutside_->setActive(true);
    hexStop_->claim();
    layoutParts();
}

void ColorRow::commitHex()
{
    // Text that does not parse leaves the colour alone and emits nothing; the edit still ends and
    // the box shows the old value again. Hex text sets no opacity here: the current one is kept,
    // or 1 in a row without opacity.
    if (const auto value = ColorText::parseColor(hexField_->text()))
        write(ColorText::fromValue(*value, supportsOpacity_ ? currentAlpha(color_) : 1.0));
    // Lowered before clearFocus below, because eventFilter queues another commit when a field
    // loses focus while its flag is up.
    editingHex_ = false;
    hexOutside_->setActive(false);
    if (hexField_->hasFocus())
        hexField_->clearFocus();
    hexField_->hide();
    hexStop_->release();
    // Any layout done by write still saw the edit flag raised, so this one brings the box text
    // back.
    layoutParts();
}

void ColorRow::beginAlpha()
{
    if (!alphaField_)
        return;
    alphaField_->setText(QString::number(ColorText::alphaPercent(color_)));
    editingAlpha_ = true;
    alphaField_->show();
    alphaField_->setFocus(Qt::OtherFocusReason);
    alphaField_->selectAll();
    alphaOutside_->setActive(true);
    alphaStop_->claim();
    layoutParts();
}

void ColorRow::commitAlpha()
{
    if (!alphaField_)
        return;
    // Replaces the opacity and keeps the red, green and blue of the current colour.
    if (const auto opacity = ColorText::parseAlpha(alphaField_->text()))
        write(ColorText::fromValue(ColorText::hexValue(color_), *opacity));
    editingAlpha_ = false;
    alphaOutside_->setActive(false);
    if (alphaField_->hasFocus())
        alphaField_->clearFocus();
    alphaField_->hide();
    alphaStop_->release();
    layoutParts();
}

// Builds a new popover for each opening and lets closing delete it, so the picker starts from the
// row's present colour.
void ColorRow::togglePicker()
{
    if (popover_ && popover_->isVisible()) {
        popover_->close();
        return;
    }
    auto* popover = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setAutoFillBackground(true);
    QPalette palette = popover->palette();
    palette.setColor(QPalette::Window, Theme::panelSurface());
    popover->setPalette(palette);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(kPopoverPadding, kPopoverPadding, kPopoverPadding, kPopoverPadding);
    auto* picker = new AreaColorPicker(color_, supportsOpacity_, popover);
    layout->addWidget(picker);
    // Goes through write, so every step of a drag in the picker reaches the row's listeners at
    // once.
    connect(picker, &AreaColorPicker::colorChanged, this, &ColorRow::write);
    popover->setFixedSize(kPopoverWidth, picker->sizeHint().height() + 2 * kPopoverPadding);

    // Below the swatch, hanging from its bottom edge; above when there is
    // no room below.
    const QRect anchor(swatch_->mapToGlobal(QPoint(0, 0)), swatch_->size());
    // QRect::bottom is the last row inside, hence the 1: a swatch from y 100 with height 16 has
    // bottom 115, and the popover starts at 122.
    QPoint origin(anchor.center().x() - kPopoverWidth / 2, anchor.bottom() + 1 + kPopoverGap);
    // Without a screen at that point the popover stays centred below the swatch, unadjusted.
    if (const QScreen* screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect area = screen->availableGeometry();
        // Moves above only if the popover fits there in full; when neither side has room it stays
        // below.
        if (origin.y() + popover->height() > area.bottom() + 1 && anchor.top() - kPopoverGap - popover->height() >= area.top())
            origin.setY(anchor.top() - kPopoverGap - popover->height());
        // The inner max keeps the bounds in order, as std::clamp requires, on a screen narrower
        // than the popover; the left edge then wins.
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - kPopoverWidth)));
    }
    popover->move(origin);
    popover_ = popover;
    popover->show();
}

// Tells a click from a drag on the percent box. A press just notes its position, moving far enough
// turns it into a drag, and a release without a drag opens the text field.
void ColorRow::alphaPointer(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton && !editingAlpha_)
            alphaPressAt_ = mouse->position();
        break;
    case QEvent::MouseMove: {
        if (!alphaPressAt_ || !(mouse->buttons() & Qt::LeftButton))
            break;
        const qreal dx = mouse->position().x() - alphaPressAt_->x();
        // Distance counts in both directions, though only the horizontal part changes the opacity.
        // Once a drag has begun this test no longer applies, so small offsets near the press point
        // count too.
        if (!alphaDragStart_ && std::hypot(dx, mouse->position().y() - alphaPressAt_->y()) < kAlphaDragMinimum)
            break; // still a click
        // Fixed for the whole drag, and each step is worked out from it, so rounding does not add
        // up and returning to the press point restores the opacity. From 0.5, a quarter of
        // kAlphaDragSpan to the right gives 0.75.
        if (!alphaDragStart_)
            alphaDragStart_ = currentAlpha(color_);
        const qreal opacity = std::clamp(*alphaDragStart_ + dx / kAlphaDragSpan, 0.0, 1.0);
        write(ColorText::fromValue(ColorText::hexValue(color_), opacity));
        break;
    }
    case QEvent::MouseButtonRelease:
        // No press is noted while the field is being edited, so such a release does nothing.
        if (mouse->button() != Qt::LeftButton || !alphaPressAt_)
            break;
        if (!alphaDragStart_)
            beginAlpha();
        alphaDragStart_.reset();
        alphaPressAt_.reset();
        break;
    default:
        break;
    }
}

bool ColorRow::eventFilter(QObject* watched, QEvent* event)
{
    // The press that opens the field is consumed here; presses during an edit pass on as usual.
    if (watched == hexBox_ && event->type() == QEvent::MouseButtonPress && !editingHex_
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        beginHex();
        return true;
    }
    // The percent box's events are looked at but not consumed.
    if (watched == alphaBox_ && alphaBox_) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
            || event->type() == QEvent::MouseButtonRelease)
            alphaPointer(event);
    }
    if ((watched == hexField_ || (alphaField_ && watched == alphaField_))) {
        const bool hex = watched == hexField_;
        const bool editing = hex ? editingHex_ : editingAlpha_;
        // Escape commits like Return; losing focus commits too.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            hex ? commitHex() : commitAlpha();
            // Consumed, so Escape does not travel on to a parent such as a dialog that would close
            // on it.
            return true;
        }
        if (event->type() == QEvent::FocusOut && editing) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A menu or another window taking the keyboard does not end it;
            // a press commits only where the click-outside rule says.
            FClickOutsideCommit* outside = hex ? hexOutside_ : alphaOutside_;
            // Delayed until the focus change is finished, since committing hides the field and may
            // move focus itself. With the row as context, the call is dropped if the row is
            // destroyed first.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason
                && !outside->judgesFocusLoss(reason, static_cast<QWidget*>(watched)))
                QTimer::singleShot(0, this, [this, hex] { hex ? commitHex() : commitAlpha(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Draws just the label, in the strip layoutParts leaves free above the boxes, which paint
// themselves.
void ColorRow::paintEvent(QPaintEvent*)
{
    if (label_.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(Theme::fieldLabel());
    painter.setPen(Theme::secondaryText());
    painter.drawText(QRectF(0, 0, width(), labelHeight()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

} // namespace ostrel

#include "moc_ColorRow.cpp"
