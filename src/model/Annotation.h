#pragma once
// A text chip of the timeline, shown from `start` to `end` seconds of the
// source screen movie with its anchor point at (x, y), fractions of the
// video frame. `anchor` is the older single anchor, still stored and read
// where `anchorH` or `anchorV` is absent.

#include "model/EnumText.h"
#include "model/FieldHasher.h"
#include "model/JsonFields.h"

#include <QUuid>

#include <optional>
#include <string>
#include <utility>

namespace ostrel {

enum class AnnotationAlign { Left, Center, Right };
template <>
struct EnumNames<AnnotationAlign> {
    static constexpr std::array<std::string_view, 3> values{"left", "center", "right"};
};

enum class AnnotationSize { Small, Medium, Large };
template <>
struct EnumNames<AnnotationSize> {
    static constexpr std::array<std::string_view, 3> values{"small", "medium", "large"};
};

enum class AnnotationAnchorH { Left, Center, Right };
template <>
struct EnumNames<AnnotationAnchorH> {
    static constexpr std::array<std::string_view, 3> values{"left", "center", "right"};
};

enum class AnnotationAnchorV { Top, Center, Bottom };
template <>
struct EnumNames<AnnotationAnchorV> {
    static constexpr std::array<std::string_view, 3> values{"top", "center", "bottom"};
};

enum class AnnotationAnchor { Left, Center, Right, Top, Bottom };
template <>
struct EnumNames<AnnotationAnchor> {
    static constexpr std::array<std::string_view, 5> values{"left", "center", "right", "top", "bottom"};
};

inline constexpr double defaultAnnotationRadius = 0.4;

struct Annotation {
    QUuid id = QUuid::createUuid();
    double start = 0;
    double end = 0;
    std::string text;
    double x = 0.5;
    double y = 0.5;
    std::optional<AnnotationAnchor> anchor;
    std::optional<AnnotationAlign> alignment;
    std::optional<AnnotationSize> size;
    std::optional<AnnotationAnchorH> anchorH;
    std::optional<AnnotationAnchorV> anchorV;
    std::optional<bool> pinToCursor;
    std::optional<bool> light;
    std::optional<double> radius;

    // Fades in over the first 0.25 s and out over the last 0.25 s; 0 outside
    // start..end.
    double opacity(double t) const;
    AnnotationAlign resolvedAlignment() const { return alignment.value_or(AnnotationAlign::Center); }
    // small 0.75, medium and absent 1.0, large 1.45.
    double sizeFactor() const;
    double resolvedRadius() const { return radius.value_or(defaultAnnotationRadius); }
    // anchorH / anchorV, else derived from the older anchor (centre on the
    // axis it does not name), as the user chose them.
    std::pair<AnnotationAnchorH, AnnotationAnchorV> effectiveAnchors() const;
    // The effective anchors mirrored (left
    // with right, top with bottom) for a chip pinned beside the pointer.
    std::pair<AnnotationAnchorH, AnnotationAnchorV> placementAnchors() const;

    bool operator==(const Annotation&) const = default;
    static Annotation fromJson(const JsonObject& object) { return decodeRecord<Annotation>(object); }

    // The stored fields in declaration order, each with its JSON key.
    template <class Self, class Visitor>
    static void fields(Self& a, Visitor&& field)
    {
        field("id", a.id);
        field("start", a.start);
        field("end", a.end);
        field("text", a.text);
        field("x", a.x);
        field("y", a.y);
        field("anchor", a.anchor);
        field("alignment", a.alignment);
        field("size", a.size);
        field("anchorH", a.anchorH);
        field("anchorV", a.anchorV);
        field("pinToCursor", a.pinToCursor);
        field("light", a.light);
        field("radius", a.radius);
    }
};

} // namespace ostrel

OSTREL_STD_HASH(Annotation)
