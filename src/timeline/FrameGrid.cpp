/*
 * Rounds a time to whole frames at 30 or 60 a second and prints it as seconds and frames, with
 * minutes from 60 s up.
 */
#include "timeline/FrameGrid.h"

#include "platform/desktop/AppSettings.h"
#include "timeline/TimelineLabels.h"

#include <algorithm>

namespace ostrel {

double FrameGrid::fps()
{
    return AppSettings::value(QStringLiteral("exportFps")).toInt() == 30 ? 30.0 : 60.0;
}

QString FrameGrid::label(double t)
{
    const double rate = fps();
    const long long perSecond = static_cast<long long>(rate);
    // At 60 a second, 75.5 s is 4530 frames: s = 75, f = 30.
    const long long frames = std::max(0LL, TimelineLabels::roundedWhole(t * rate));
    const long long s = frames / perSecond;
    const long long f = frames % perSecond;
    if (s > 59)
        return QString::asprintf("%lld:%02lld.%02lld", s / 60, s % 60, f);
    return QString::asprintf("%lld.%02lld", s, f);
}

} // namespace ostrel
