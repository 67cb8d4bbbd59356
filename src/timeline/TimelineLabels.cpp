#include "timeline/TimelineLabels.h"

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
    return static_cast<long long>(std::round(std::clamp(value, -largestWhole, largestWhole)));
}

QString TimelineLabels::ruler(double seconds)
{
    if (std::isnan(seconds))
        return tenthsText(0);
    return seconds >= 60 ? minutesText(seconds) : tenthsText(seconds);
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
