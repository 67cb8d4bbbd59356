/*
 * Converts between stored values, shown text, arrow steps and drag distances using the
 * configuration alone. Only scrub fields apply the scale: display() multiplies by it, committed()
 * divides by it. Typed and stepped results share clampTyped(), while scrubbed ones stop at upper
 * whatever typedMax says.
 */
#include "uikit/NumberFieldRules.h"

#include "uikit/NumberText.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

double NumberFieldRules::effectiveScale() const
{
    return scale == 0 || !std::isfinite(scale) ? 1.0 : scale;
}

double NumberFieldRules::typedUpper() const
{
    if (!typedMax)
        return upper;
    // At scale 100 a scrub field's typedMax of 400 is a bound of 4.
    return kind == NumberFieldKind::ScrubField ? *typedMax / effectiveScale() : *typedMax;
}

double NumberFieldRules::clampTyped(double value) const
{
    return std::min(typedUpper(), std::max(lower, value));
}

QString NumberFieldRules::display(double value) const
{
    if (kind == NumberFieldKind::SliderRow)
        return formatRounded(value, decimals);
    const double shown = value * effectiveScale();
    QString text = formatRounded(shown, decimals);
    if (showsSign && shown >= 0)
        text.prepend(QLatin1Char('+'));
    return text;
}

std::optional<double> NumberFieldRules::committed(const QString& text) const
{
    QString cleaned = text;
    if (kind == NumberFieldKind::SliderRow) {
        if (!suffix.isEmpty())
            cleaned.remove(suffix);
    } else {
        cleaned.remove(QLatin1Char('%'));
    }
    cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> typed = parseFiniteDecimal(cleaned.trimmed());
    if (!typed)
        return std::nullopt;
    // At scale 100 the text "50,5%" arrives here as 50.5 and becomes 0.505 before clamping.
    const double value = kind == NumberFieldKind::ScrubField ? *typed / effectiveScale() : *typed;
    return clampTyped(value);
}

double NumberFieldRules::stepped(double value, int direction, bool shift) const
{
    double step = kind == NumberFieldKind::ScrubField ? 1.0 / effectiveScale() : 1.0;
    if (shift)
        step *= 10;
    const double start = std::isfinite(value) ? value : lower;
    return clampTyped(start + step * direction);
}

double NumberFieldRules::scrubbed(double startValue, double dx) const
{
    const double start = std::isfinite(startValue) ? startValue : lower;
    // On a range of 0 to 1, dragging 90 points from 0.25 gives 0.75.
    const double value = start + dx * (upper - lower) / 180.0;
    return std::min(upper, std::max(lower, value));
}

} // namespace ostrel
