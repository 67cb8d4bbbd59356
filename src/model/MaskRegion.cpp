#include "model/MaskRegion.h"

#include "model/JsonFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {
namespace {

constexpr double fadeSeconds = 0.2;

template <class Mask, class Visitor>
void visitFields(Mask& m, Visitor&& field)
{
    field("id", m.id);
    field("x", m.x);
    field("y", m.y);
    field("w", m.w);
    field("h", m.h);
    field("mode", m.mode);
    field("cornerRadiusPx", m.cornerRadiusPx);
    field("featherPx", m.featherPx);
    field("blurPx", m.blurPx);
    field("start", m.start);
    field("end", m.end);
}

} // namespace

double MaskRegion::activeAlpha(double t) const
{
    const double s = start.value_or(std::numeric_limits<double>::lowest());
    const double e = end.value_or(std::numeric_limits<double>::max());
    if (std::isnan(t) || t < s || t > e)
        return 0;
    // (t - s) overflows to infinity for an open start; min() then takes 1.
    const double fadeIn = std::min(1.0, (t - s) / fadeSeconds);
    const double fadeOut = std::min(1.0, (e - t) / fadeSeconds);
    return std::min(fadeIn, fadeOut);
}

MaskRegion MaskRegion::fromJson(const JsonObject& object)
{
    return decodeFields<MaskRegion>(object, [](auto& m, auto&& f) { visitFields(m, f); });
}

OrderedJson toJson(const MaskRegion& mask)
{
    return encodeFields(mask, [](auto& m, auto&& f) { visitFields(m, f); });
}

std::size_t hashValue(const MaskRegion& mask)
{
    return hashFields(mask, [](auto& m, auto&& f) { visitFields(m, f); });
}

} // namespace ostrel
