/*
 * Paints the toolbar's buttons by hand, with one class covering every kind. The kind picks the
 * width in sizeHint() and the branch in paintEvent(), and both add up the same paddings and text
 * widths, so a change to one must be made in the other. The setters store their value and ask for
 * a repaint, while the hover object supplies the progress that lightens the fill.
 */
#include "chrome/ToolbarButton.h"

#include "uikit/FHover.h"
#include "uikit/IconSet.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace ostrel {
namespace {

constexpr qreal radius = 8;
// Measured in sizeHint() and drawn in paintEvent(); this code does not bind the key.
const QString exportHint = QStringLiteral("Ctrl+E");

QFont mediumFont(int pixelSize)
{
    return sizedFont(Theme::label(), pixelSize, QFont::Medium);
}

// A rounded rectangle whose corners on one side may be square.
QPainterPath shapeOf(const QRectF& r, bool roundLeading, bool roundTrailing)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    if (!roundLeading)
        path = path.united([&] {
            QPainterPath square;
            square.addRect(QRectF(r.left(), r.top(), radius, r.height()));
            return square;
        }());
    if (!roundTrailing)
        path = path.united([&] {
            QPainterPath square;
            square.addRect(QRectF(r.right() - radius, r.top(), radius, r.height()));
            return square;
        }());
    return path.simplified();
}

} // namespace

ToolbarButton::ToolbarButton(Kind kind, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent)
    , kind_(kind)
    , symbol_(symbol)
    , hover_(new FHover(this))
{
    // A click on the toolbar leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    if (kind_ == Kind::Presets)
        setText(QStringLiteral("Presets"));
    if (kind_ == Kind::Export)
        setText(QStringLiteral("Export"));
    setFixedSize(sizeHint());
}

void ToolbarButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    update();
}

void ToolbarButton::setActive(bool active)
{
    active_ = active;
    update();
}

void ToolbarButton::setAvailable(bool available)
{
    available_ = available;
    update();
}

bool ToolbarButton::hovering() const
{
    return hover_->hovering();
}

QSize ToolbarButton::sizeHint() const
{
    switch (kind_) {
    case Kind::Tool:
        return {34, 26};
    case Kind::UndoHalf:
    case Kind::RedoHalf:
        return {30, 26};
    case Kind::Presets:
        // From left to right: padding 10, symbol 10, gap 6, the text, gap 6, chevron 8, padding
        // 10. paintEvent() steps x through the same numbers.
        return {10 + 10 + 6 + QFontMetrics(Theme::label()).horizontalAdvance(QStringLiteral("Presets")) + 6 + 8 + 10, 26};
    case Kind::Export:
        return {12 + QFontMetrics(mediumFont(11)).horizontalAdvance(QStringLiteral("Export")) + 6 +
                    QFontMetrics(mediumFont(11)).horizontalAdvance(exportHint) + 12,
                26};
    }
    return {34, 26};
}

void ToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const QColor foreground = Theme::primaryText();

    if (kind_ == Kind::Export) {
        QPainterPath shape;
        shape.addRoundedRect(r, radius, radius);
        painter.fillPath(shape, Theme::accent());
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, float(0.09 * hover_->progress())));
        painter.setFont(mediumFont(11));
        const QFontMetrics metrics(painter.font());
        int x = 12;
        painter.setPen(Qt::white);
        // The rectangle runs past the right edge, which is harmless because left alignment makes
        // only its start matter.
        painter.drawText(QRect(x, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        x += metrics.horizontalAdvance(text()) + 6;
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.55f));
        painter.drawText(QRect(x, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, exportHint);
        return;
    }

    const bool leading = kind_ != Kind::RedoHalf;
    const bool trailing = kind_ != Kind::UndoHalf;
    const QPainterPath shape = shapeOf(r, leading, trailing);
    painter.fillPath(shape, Theme::fieldFill());
    const bool halves = kind_ == Kind::UndoHalf || kind_ == Kind::RedoHalf;
    // An unavailable undo or redo half does not light up under the pointer; the other kinds ignore
    // the available flag here.
    if (!halves || available_)
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, float(0.05 * hover_->progress())));
    if (active_) {
        QPen ring(Theme::accent(), 1.5);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The pen is 1.5 wide and centred on its path, so insetting by half of that, 0.75, keeps
        // the whole ring inside the widget. The radius shrinks by the same amount to stay parallel
        // to the fill's corners.
        painter.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
    }

    QColor tint = foreground;
    if (halves && !available_)
        tint.setAlphaF(tint.alphaF() * 0.3f);
    if (kind_ == Kind::Presets) {
        int x = 10;
        IconSet::paint(painter, QRectF(x, (height() - 10) / 2.0, 10, 10), symbol_, tint);
        x += 10 + 6;
        painter.setFont(Theme::label());
        painter.setPen(tint);
        const int textWidth = QFontMetrics(Theme::label()).horizontalAdvance(text());
        // The 2 spare pixels give the text some room; the chevron's place still counts from the
        // measured width alone.
        painter.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        x += textWidth + 6;
        IconSet::paint(painter, QRectF(x, (height() - 8) / 2.0, 8, 8), QStringLiteral("chevron.down"), tint);
        return;
    }
    const qreal glyph = 13;
    IconSet::paint(painter, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph), symbol_, tint);
}

} // namespace ostrel

#include "moc_ToolbarButton.cpp"
