/*
 * Small helpers that convert bezier records, draw dropdown glyphs and pick arrow characters. They
 * share no state. Both glyph painters take their colour from dropdownGlyphTint, so the two kinds
 * of dropdown match.
 */
#include "settingspanel/AnimationControls.h"

#include "uikit/EasingGlyph.h"
#include "uikit/IconSet.h"
#include "uikit/Theme.h"

#include <QPainter>

namespace ostrel {

BezierHandles handlesOf(const BezierCurve& curve) { return {curve.x1, curve.y1, curve.x2, curve.y2}; }

BezierCurve curveOf(const BezierHandles& handles) { return {handles.x1, handles.y1, handles.x2, handles.y2}; }

QColor dropdownGlyphTint(bool selected) { return selected ? QColor(Qt::white) : Theme::secondaryText(); }

// The returned painter owns symbolFor and calls it at each paint.
FDropdown::GlyphPainter symbolGlyphs(std::function<QString(const QVariant&)> symbolFor)
{
    return [symbolFor = std::move(symbolFor)](QPainter& painter, const QRectF& rect, const QVariant& value,
                                              bool selected) {
        // The symbol is a centred square of at most 10 points. In a 16 by 12 rect at the origin
        // the side is 10 and the top left corner is (3, 1).
        const qreal side = std::min<qreal>(10, std::min(rect.width(), rect.height()));
        const QRectF square(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        IconSet::paint(painter, square, symbolFor(value), dropdownGlyphTint(selected));
    };
}

void paintEasingGlyph(QPainter& painter, const QRectF& rect, CardEasing easing, const BezierCurve& curve,
                      bool selected)
{
    EasingGlyph::paint(painter, rect, [easing, curve](double t) { return apply(easing, t, curve); },
                       dropdownGlyphTint(selected));
}

QString slideDirectionArrow(SlideDirection direction, bool arrowsShowTravel)
{
    static const QString left = QStringLiteral("\u2190");
    static const QString right = QStringLiteral("\u2192");
    static const QString up = QStringLiteral("\u2191");
    static const QString down = QStringLiteral("\u2193");
    // A card that comes in from the left moves right, so Left gives the right arrow with travel
    // and the left arrow without it.
    switch (direction) {
    case SlideDirection::Left:
        return arrowsShowTravel ? right : left;
    case SlideDirection::Right:
        return arrowsShowTravel ? left : right;
    case SlideDirection::Up:
        return arrowsShowTravel ? down : up;
    case SlideDirection::Down:
        return arrowsShowTravel ? up : down;
    }
    return {};
}

} // namespace ostrel
