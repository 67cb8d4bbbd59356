#pragma once
// A mask of the timeline: a rectangle (centre and size as fractions of the
// video frame, origin top left) that stays clear while the rest dims
// (Highlight) or that is blurred (Blur), between optional `start` and `end`
// seconds of the source screen movie.

#include "model/EnumText.h"
#include "model/FieldHasher.h"
#include "model/JsonFields.h"

#include <QUuid>

#include <optional>

namespace ostrel {

enum class MaskMode { Highlight, Blur };
template <>
struct EnumNames<MaskMode> {
    static constexpr std::array<std::string_view, 2> values{"highlight", "blur"};
};

inline constexpr double defaultMaskBlurPx = 48;
// A mask is drawn only while its opacity exceeds this.
inline constexpr double visibleMaskAlpha = 0.001;

struct MaskRegion {
    // How long a mask takes to fade in after its start and out before its end.
    static constexpr double fadeSeconds = 0.2;

    QUuid id = QUuid::createUuid();
    double x = 0.5;
    double y = 0.5;
    double w = 0;
    double h = 0;
    MaskMode mode = MaskMode::Highlight;
    double cornerRadiusPx = 0;
    double featherPx = 0;
    std::optional<double> blurPx;
    std::optional<double> start;
    std::optional<double> end;

    // Opacity at time t: 0 outside start..end (absent bounds are open) and
    // exactly at either bound, fading linearly over fadeSeconds at each end; 1 for
    // a mask without bounds. A NaN time gives 0.
    double activeAlpha(double t) const;
    double resolvedBlurPx() const { return blurPx.value_or(defaultMaskBlurPx); }

    bool operator==(const MaskRegion&) const = default;
    static MaskRegion fromJson(const JsonObject& object) { return decodeRecord<MaskRegion>(object); }

    // The stored fields in declaration order, each with its JSON key.
    template <class Self, class Visitor>
    static void fields(Self& m, Visitor&& field)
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
};

} // namespace ostrel

OSTREL_STD_HASH(MaskRegion)
