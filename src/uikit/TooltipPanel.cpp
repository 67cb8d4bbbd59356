/*
 * Sizes and paints the tooltip bubble in one of two forms, a single-line capsule or a wrapped
 * paragraph. setContent() picks the form, fixes the window's size and has the window's shape
 * renewed; paintEvent() then lays out the text with the same paddings and font that the size was
 * computed from. Measuring and painting must therefore change together, or text is cut off or sits
 * off centre. bubbleRect() and bubbleRadius() give the outline both to the painting and to the
 * region used when no compositor runs.
 */
#include "uikit/TooltipPanel.h"

#include "uikit/GraphemeCount.h"
#include "uikit/Theme.h"
#include "uikit/TranslucencyFallback.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

namespace ostrel {

namespace {

// Shared by panelSize() and paintEvent(), which must agree on them.
constexpr qreal kShortPadX = 8, kShortPadY = 4, kLongPadX = 10, kLongPadY = 7, kShortcutSpacing = 6;
constexpr qreal kLongRadius = 9;

// The bubble is always on a dark frosted fill, whatever the appearance, so
// its text takes the dark appearance's primary colour.
QColor textColour() { return QColor::fromRgbF(1, 1, 1, 0.92f); }

// An empty shortcut counts as none, so it adds no spacing.
bool hasShortcut(const std::optional<QString>& shortcut) { return shortcut && !shortcut->isEmpty(); }

QSizeF contentSize(const QString& text, const std::optional<QString>& shortcut, bool longForm)
{
    const QFontMetricsF metrics(Theme::label());
    if (longForm) {
        // The height of 1e6 leaves the paragraph free to grow down, with the width as the one
        // limit on its lines.
        const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, TooltipPanel::kLongWidth, 1e6),
                                                    Qt::AlignLeft | Qt::TextWordWrap, text);
        // Short lines make the bubble narrower than 236 px; a word too long to wrap cannot make it
        // wider. The long form leaves the shortcut out of the size, as it is not drawn there.
        return {std::min(TooltipPanel::kLongWidth, std::ceil(wrapped.width())), std::ceil(wrapped.height())};
    }
    // Rounded up piece by piece, just as paintEvent() does when it finds where the shortcut
    // starts.
    qreal width = std::ceil(metrics.horizontalAdvance(text));
    if (hasShortcut(shortcut))
        width += kShortcutSpacing + std::ceil(metrics.horizontalAdvance(*shortcut));
    return {width, std::ceil(metrics.height())};
}

} // namespace

TooltipPanel::TooltipPanel()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                           | Qt::BypassWindowManagerHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The outline is passed as a callback, so it is worked out from the size and form at the time
    // of the call.
    translucency_ = new TranslucencyFallback(this, [this] { return bubbleOutline(); });
    setObjectName(QStringLiteral("ostrel-tooltip"));
}

// The limit itself is long: 44 characters stay on one line, 45 wrap. Characters are counted by
// graphemeCount(), not by QString's UTF-16 units.
bool TooltipPanel::isLongText(const QString& text) { return graphemeCount(text) >= kLongFromCharacters; }

QSizeF TooltipPanel::panelSize(const QString& text, const std::optional<QString>& shortcut)
{
    const bool longForm = isLongText(text);
    const QSizeF content = contentSize(text, shortcut, longForm);
    const qreal padX = longForm ? kLongPadX : kShortPadX;
    const qreal padY = longForm ? kLongPadY : kShortPadY;
    // A short text of 50 by 15 px gives 50 + 16 + 12 = 78 by 15 + 8 + 12 = 35 px; a full-width
    // paragraph is 236 + 20 + 12 = 268 px wide.
    return {content.width() + 2 * padX + 2 * kMargin, content.height() + 2 * padY + 2 * kMargin};
}

void TooltipPanel::setContent(const QString& text, const std::optional<QString>& shortcut)
{
    text_ = text;
    shortcut_ = shortcut;
    longForm_ = isLongText(text);
    const QSizeF size = panelSize(text, shortcut);
    // Rounded up so that a fraction of a pixel never cuts the text. The size and longForm_ are set
    // before reshape() because bubbleOutline() depends on both.
    setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    translucency_->reshape();
    update();
}

bool TooltipPanel::showsShortcut() const { return !longForm_ && hasShortcut(shortcut_); }

QSize TooltipPanel::sizeHint() const { return panelSize(text_, shortcut_).toSize(); }

QRectF TooltipPanel::bubbleRect() const
{
    return QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

// Half the height makes the ends of the short form round: a 23 px bubble gets a radius of 11.5.
qreal TooltipPanel::bubbleRadius() const { return longForm_ ? kLongRadius : bubbleRect().height() / 2; }

bool TooltipPanel::isComposited() const { return translucency_->composited(); }

QRegion TooltipPanel::bubbleOutline() const
{
    // Without a compositor the transparent margin would show as a dark box:
    // the window is cut to the bubble instead.
    QPainterPath path;
    path.addRoundedRect(bubbleRect(), bubbleRadius(), bubbleRadius());
    return QRegion(path.toFillPolygon().toPolygon());
}

void TooltipPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bubble = bubbleRect();
    QPainterPath shape;
    shape.addRoundedRect(bubble, bubbleRadius(), bubbleRadius());
    if (isComposited()) {
        // X11 has no behind-window blur: a denser dark layer stands in for
        // the frosted backdrop so text stays readable on any background.
        painter.fillPath(shape, QColor::fromRgbF(27 / 255.f, 27 / 255.f, 27 / 255.f, 0.75f));
        // Over the first layer this leaves 0.25 * 0.45 of the background, so the bubble is about
        // 89 % opaque.
        painter.fillPath(shape, QColor::fromRgbF(27 / 255.f, 27 / 255.f, 27 / 255.f, 0.55f));
    } else {
        // Cut to the bubble's outline: filled to the window's edge, so the
        // outline's stepped border is solid too.
        painter.fillRect(rect(), QColor::fromRgb(27, 27, 27));
    }

    painter.setFont(Theme::label());
    const qreal padX = longForm_ ? kLongPadX : kShortPadX;
    const qreal padY = longForm_ ? kLongPadY : kShortPadY;
    const QRectF content = bubble.adjusted(padX, padY, -padX, -padY);
    painter.setPen(textColour());
    if (longForm_) {
        painter.drawText(content, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
        // The long form ends here, without a shortcut.
        return;
    }
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text_);
    if (showsShortcut()) {
        QColor dim = textColour();
        // Scales the text's own alpha: 0.92 * 0.45 is about 0.41.
        dim.setAlphaF(dim.alphaF() * 0.45f);
        painter.setPen(dim);
        const qreal textWidth = std::ceil(QFontMetricsF(Theme::label()).horizontalAdvance(text_));
        // After a text 50 px wide the shortcut starts 56 px into the content.
        painter.drawText(content.adjusted(textWidth + kShortcutSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         *shortcut_);
    }
}

} // namespace ostrel

#include "moc_TooltipPanel.cpp"
