#pragma once
// The ranges the editor's controls allow for each stored number, and the
// bounding of a record read from a project or a preset to those ranges.
// A file is outside input: a padding, speed or duration of 1e308 would give
// an endless timeline or a picture nothing can draw, so every restored number
// is held to what its control could have produced. A number beyond its range
// is clamped to the nearest end; one that is not finite is dropped, so an
// optional field becomes absent (and takes its usual fallback) and a required
// one takes the model's initial value. Values inside their ranges are left
// exactly as stored. Pure functions; any thread.

#include "model/EditorSettings.h"
#include "model/ProjectState.h"

namespace ostrel {

struct ValueRange {
    double minimum = 0;
    double maximum = 0;

    // value within the range; a value that is not a number gives minimum.
    double clamp(double value) const;
};

namespace ControlRanges {

// Layout: format, frame and shadow.
inline constexpr ValueRange customAspectTerm{1, 99};
inline constexpr ValueRange paddingFraction{0, 0.25};
inline constexpr ValueRange cornerRadiusPx{0, 400};
inline constexpr ValueRange insetPx{-250, 250};
inline constexpr ValueRange position{-1.5, 1.5};
inline constexpr ValueRange shadowOffset{-0.06, 0.06};
inline constexpr ValueRange shadowSoftness{0, 0.08};
inline constexpr ValueRange shadowSpread{-0.03, 0.03};
inline constexpr ValueRange opacity{0, 1};
// Background picture blur: the slider ends at 100, typing reaches 300.
inline constexpr ValueRange backgroundBlurPx{0, 300};
// Camera bubble. The padding slider ends at 200, typing reaches 500; the
// corner radius is bounded by the largest bubble (45 % of 1080 halved).
inline constexpr ValueRange cameraPadding{0, 500};
inline constexpr ValueRange cameraSize{0.10, 0.45};
inline constexpr ValueRange cameraRadiusPx{0, 0.45 * 1080 * 0.5};
// Cursor.
inline constexpr ValueRange cursorSize{0.5, 3};
inline constexpr ValueRange cursorSmoothing{0, 1};
inline constexpr ValueRange hideIdleAfter{0.5, 5};
// Intro and outro.
inline constexpr ValueRange cardAnimationSeconds{0, 2};
// Zoom: the level slider, the focus fields and the transition durations.
inline constexpr ValueRange zoomLevel{1, 3};
inline constexpr ValueRange zoomFocus{-0.5, 1.5};
inline constexpr ValueRange zoomTransitionSeconds{0.1, 2};
// Clips: the slowest and the fastest speed choice; pauses.
inline constexpr ValueRange clipSpeed{0.75, 2};
inline constexpr ValueRange dwellSeconds{0.2, 10};
// Crop fractions of each edge.
inline constexpr ValueRange cropFraction{0, 1};
// Audio gain: silence up to +6 dB.
inline constexpr ValueRange audioVolume{0, 1.9952623149688795};
// Annotations: the corner rounding; masks: the typed maxima.
inline constexpr ValueRange annotationRadius{0, 1};
inline constexpr ValueRange maskCornerRadiusPx{0, 9999};
inline constexpr ValueRange maskBlurPx{2, 500};
inline constexpr ValueRange maskFeatherPx{0, 120};
// Bézier control points: x is progress in time.
inline constexpr ValueRange bezierX{0, 1};
// Times on the recording: no control bounds them, but no recording lasts
// longer than a day.
inline constexpr ValueRange sourceSeconds{0, 24.0 * 60 * 60};

} // namespace ControlRanges

// The record with every number held to its control's range.
EditorSettings boundedToControls(EditorSettings settings);
ProjectState boundedToControls(ProjectState state);

} // namespace ostrel
