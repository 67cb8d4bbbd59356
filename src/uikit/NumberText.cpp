/*
 * Checks typed text against a strict pattern before converting it, and prints rounded numbers
 * without needless zeros.
 */
#include "uikit/NumberText.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ostrel {

std::optional<double> parseFiniteDecimal(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "1e999" fits the pattern but overflows, so it is refused here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString formatRounded(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("\u2013");
    decimals = std::clamp(decimals, 0, 15);
    const double factor = std::pow(10.0, decimals);
    // Beyond 2^53 a double holds no fraction to round, and scaling would
    // only add error.
    double rounded = std::abs(value) >= 9007199254740992.0 ? value : std::round(value * factor) / factor;
    rounded += 0.0; // -0 shows as 0
    // At two decimals 2.998 rounds to 3 and prints "3", while 2.5 prints "2.50".
    if (rounded == std::round(rounded))
        return QString::number(rounded, 'f', 0);
    return QString::number(rounded, 'f', decimals);
}

} // namespace ostrel
