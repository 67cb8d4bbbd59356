/*
 * Turns seconds and zoom levels into the strings painted on the timeline. Apart from the trim
 * text, a value is first rounded to whole units by roundedWhole and then split with integer
 * division, so a carry reaches the digits before the point: 2.96 seconds become 30 tenths and read
 * "3s".
 */
#include "timeline/TimelineLabels.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// Far beyond any recording, and exactly representable as a double.
constexpr double largestWhole = 9.0e15;

// Tenths, rounded half away from zero; "%.1fs" when a fraction remains,
// else the whole number and "s".
QString tenthsText(double seconds)
{
    const long long tenths = TimelineLabels::roundedWhole(seconds * 10);
    if (tenths % 10 != 0)
        return QString::asprintf("%.1fs", double(tenths) / 10);
    return QString::number(tenths / 10) + QLatin1Char('s');
}

QString minutesText(double seconds)
{
    const long long n = TimelineLabels::roundedWhole(seconds);
    return QString::asprintf("%lld:%02lld", n / 60, std::llabs(n % 60));
}

} // namespace

long long TimelineLabels::roundedWhole(double value)
{
    if (std::isnan(value))
        return 0;
    // The clamp has to come before the cast, because converting a double that long long cannot
    // hold is undefined. Infinities end at the limits here.
    return static_cast<long long>(std::round(std::clamp(value, -largestWhole, largestWhole)));
}

QString TimelineLabels::ruler(double seconds)
{
    return ruler(seconds, 0);
}

QString TimelineLabels::ruler(double seconds, int decimals)
{
    if (std::isnan(seconds))
        seconds = 0;
    const bool minutes = seconds >= 60;
    const int places = std::clamp(minutes ? decimals : std::max(1, decimals), 0, maxRulerDecimals);
    long long scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    // One rounded integer feeds both the whole part and the fraction: 60.5 at one place gives
    // scale 10, units 605, whole 60 and rest 5, so the text is "1:00.5".
    const long long units = roundedWhole(seconds * double(scale));
    const bool negative = units < 0;
    const long long magnitude = std::llabs(units);
    const long long whole = magnitude / scale;
    QString fraction;
    if (const long long rest = magnitude % scale) {
        // The padding keeps leading zeros: 1.05 at two places leaves a rest of 5, which has to
        // read ".05" and not ".5".
        fraction = QStringLiteral(".%1").arg(rest, places, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
    }
    if (minutes)
        return QString::asprintf("%lld:%02lld", whole / 60, whole % 60) + fraction;
    return (negative ? QStringLiteral("-") : QString()) + QString::number(whole) + fraction + QLatin1Char('s');
}

int TimelineLabels::rulerDecimals(double step)
{
    // The negated comparison also catches NaN. A step of 0.05 has a -log10 of about 1.3, which
    // rounds up to two places; a step of 5 needs none.
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    // A step a hair under a tenth from the division still reads in tenths.
    return std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, maxRulerDecimals);
}

QString TimelineLabels::clipLength(double seconds)
{
    if (!std::isfinite(seconds))
        return QStringLiteral("0:00");
    return seconds < 60 ? tenthsText(seconds) : minutesText(seconds);
}

QString TimelineLabels::zoomLevel(double level)
{
    const long long tenths = roundedWhole(level * 10);
    if (tenths % 10 != 0)
        return QString::asprintf("%.1fx", double(tenths) / 10);
    return QString::number(tenths / 10) + QLatin1Char('x');
}

QString TimelineLabels::trimDifference(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    return QString::asprintf("%+.1fs", seconds);
}

} // namespace ostrel
