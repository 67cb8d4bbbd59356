/*
 * Writes the four handle numbers of a bezier easing as one comma-separated line and reads such a
 * line back, so a curve that goes through the text keeps two decimals: 0.126 is written as 0.13.
 */
#include "uikit/BezierText.h"

#include "uikit/NumberText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrel {

namespace {

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Adding 0.0 turns a negative zero into a plain one, which would otherwise print as "-0".
    if (value == std::round(value))
        return QString::number(value + 0.0, 'f', 0);
    return QString::number(value, 'f', 2);
}

QStringView trimSpacesAndTabs(QStringView piece)
{
    while (!piece.isEmpty() && (piece.front() == u' ' || piece.front() == u'\t'))
        piece = piece.sliced(1);
    while (!piece.isEmpty() && (piece.back() == u' ' || piece.back() == u'\t'))
        piece.chop(1);
    return piece;
}

} // namespace

QString bezierText(const BezierHandles& curve)
{
    return QStringList{numberText(curve.x1), numberText(curve.y1), numberText(curve.x2), numberText(curve.y2)}.join(
        QStringLiteral(", "));
}

std::optional<BezierHandles> parseBezierText(const QString& text)
{
    std::vector<double> numbers;
    for (QStringView piece : QStringView(text).split(u',', Qt::SkipEmptyParts))
        if (const std::optional<double> number = parseFiniteDecimal(trimSpacesAndTabs(piece)))
            numbers.push_back(*number);
    // Counted after the skipping, so "x, 0.2, 0, 0.4, 1" still passes.
    if (numbers.size() != 4)
        return std::nullopt;
    // The y values stay unclamped, so a curve may overshoot 0 and 1.
    return BezierHandles{std::clamp(numbers[0], 0.0, 1.0), numbers[1], std::clamp(numbers[2], 0.0, 1.0), numbers[3]};
}

} // namespace ostrel
