#pragma once
// A zoom segment of the timeline: the virtual camera zooms in at `start`,
// holds and zooms out by `end` (seconds of the source screen movie).
// Optional fields stay absent when not set; the resolved* readers give each
// absent field the meaning the camera path uses.

#include "model/BezierCurve.h"
#include "model/EnumText.h"
#include "model/FieldHasher.h"
#include "model/JsonFields.h"

#include <QUuid>

#include <optional>

namespace ostrel {

// How a zoom-in or zoom-out runs. An unknown stored value reads as Smooth.
enum class ZoomAnim { Smooth, Instant, Custom };
template <>
struct EnumNames<ZoomAnim> {
    static constexpr std::array<std::string_view, 3> values{"smooth", "instant", "custom"};
    static constexpr ZoomAnim fallback = ZoomAnim::Smooth;
};

// Auto: the focus follows the pointer; Manual: it stays at focusX, focusY.
// Declared before ZoomSegment (as ZoomSegment::Mode) so its raw values are
// known where the segment's coding is instantiated.
enum class ZoomMode { Auto, Manual };
template <>
struct EnumNames<ZoomMode> {
    static constexpr std::array<std::string_view, 2> values{"auto", "manual"};
};

// The curve of a custom transition that has none of its own.
inline constexpr BezierCurve defaultZoomCurve{0.42, 0, 0.58, 1};
inline constexpr double defaultZoomTransitionSeconds = 0.8;
inline constexpr double minimumZoomTransitionSeconds = 0.05;
inline constexpr double zoomFrameSeconds = 1.0 / 60.0;

struct ZoomSegment {
    using Mode = ZoomMode;

    // One zoom-in or zoom-out as the camera path runs it.
    struct Transition {
        ZoomAnim kind = ZoomAnim::Smooth;
        double seconds = defaultZoomTransitionSeconds;
        BezierCurve curve = defaultZoomCurve;
        bool operator==(const Transition&) const = default;
    };

    QUuid id = QUuid::createUuid();
    double start = 0;
    double end = 0;
    std::optional<double> level;
    std::optional<Mode> mode;
    std::optional<double> focusX;
    std::optional<double> focusY;
    std::optional<ZoomAnim> inAnim;
    std::optional<double> inDuration;
    std::optional<BezierCurve> inBezier;
    std::optional<bool> outMatchesIn;
    std::optional<ZoomAnim> outAnim;
    std::optional<double> outDuration;
    std::optional<BezierCurve> outBezier;
    std::optional<double> tiltDX;
    std::optional<double> tiltDY;

    // `level`, else defaultLevel; never below 1.
    double resolvedLevel(double defaultLevel) const;
    Mode resolvedMode() const { return mode.value_or(Mode::Auto); }
    double resolvedFocusX() const { return focusX.value_or(0.5); }
    double resolvedFocusY() const { return focusY.value_or(0.5); }
    // Instant takes one frame; other kinds last their duration, at least
    // 0.05 s. The zoom-out repeats the zoom-in unless outMatchesIn is false.
    Transition zoomIn() const;
    Transition zoomOut() const;
    bool hasTilt() const { return tiltDX.value_or(0) != 0 || tiltDY.value_or(0) != 0; }

    bool operator==(const ZoomSegment&) const = default;
    static ZoomSegment fromJson(const JsonObject& object) { return decodeRecord<ZoomSegment>(object); }

    // The stored fields in declaration order, each with its JSON key.
    template <class Self, class Visitor>
    static void fields(Self& s, Visitor&& field)
    {
        field("id", s.id);
        field("start", s.start);
        field("end", s.end);
        field("level", s.level);
        field("mode", s.mode);
        field("focusX", s.focusX);
        field("focusY", s.focusY);
        field("inAnim", s.inAnim);
        field("inDuration", s.inDuration);
        field("inBezier", s.inBezier);
        field("outMatchesIn", s.outMatchesIn);
        field("outAnim", s.outAnim);
        field("outDuration", s.outDuration);
        field("outBezier", s.outBezier);
        field("tiltDX", s.tiltDX);
        field("tiltDY", s.tiltDY);
    }
};

} // namespace ostrel

OSTREL_STD_HASH(ZoomSegment)
