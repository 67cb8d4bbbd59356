#pragma once
// The look settings that keep one name and one type on their way from the
// stored look record (EditorSettings) through the editor model (EditorModel,
// which holds each in `name_`) to the frame composer (FrameComposer). Each
// is one row here; the model's captureSettings(), apply() and makeComposer()
// copy them by walking these tables, so adding such a setting means one row
// beside its three declarations, and the compiler checks that the three
// agree.
//
// OSTREL_STORED_LOOK_SETTINGS rows are X(name, fallback, composer):
//   fallback: what apply() gives the model for the record's value:
//     lookRequired  the field is required and taken as it is;
//     lookKeep      an absent field keeps the model's current value;
//     a value       an absent field takes that value (of the field's type).
//   composer: lookCopied when makeComposer() copies the model's value as it
//     is; lookAdjusted when it derives the composer's value by hand (a
//     switch or a pointer track decides it) or the composer has none.
// OSTREL_COMPOSED_LOOK_SETTINGS rows are X(name): the other settings the
// composer gets as they are, either because the look record does not hold
// them (tilt, glare, crop, the manual zoom) or because it holds them beside
// an older form of its own (corner radius, inset, shadow offset).
//
// The settings that change form on the way are copied by hand next to these
// walks: colours (QColor in the model, packed in the record, floats in the
// composer), the values with older stored forms, the background picture and
// type, and the output aspect (which a preset does not change).

#include <cstdint>
#include <optional>
#include <type_traits>

// clang-format off
#define OSTREL_STORED_LOOK_SETTINGS(X)                              \
    X(paddingFraction, lookRequired, lookCopied)                    \
    X(shadowOpacity, lookRequired, lookAdjusted)                    \
    X(shadowSoftnessFraction, lookRequired, lookCopied)             \
    X(shadowSpread, 0.0, lookCopied)                                \
    X(shadowColorHex, std::uint32_t{0}, lookAdjusted)               \
    X(continuousCorners, false, lookCopied)                         \
    X(motionBlur, false, lookCopied)                                \
    X(showKeystrokes, false, lookAdjusted)                          \
    X(positionX, 0.0, lookCopied)                                   \
    X(positionY, 0.0, lookCopied)                                   \
    X(bgAngle, 0.0, lookCopied)                                     \
    X(bgImageBlurPx, 0.0, lookCopied)                               \
    X(shadowOn, lookKeep, lookAdjusted)                             \
    X(cameraAnchor, lookKeep, lookCopied)                           \
    X(cameraPadding, lookKeep, lookCopied)                          \
    X(cameraShape, lookKeep, lookCopied)                            \
    X(cameraSize, lookKeep, lookCopied)                             \
    X(cameraRadiusPx, lookKeep, lookCopied)                         \
    X(cameraMirror, lookKeep, lookCopied)                           \
    X(cameraContinuousCorners, lookKeep, lookCopied)                \
    X(cameraShadowOpacity, lookKeep, lookCopied)                    \
    X(cameraShadowSoftness, lookKeep, lookCopied)                   \
    X(cameraShadowX, lookKeep, lookCopied)                          \
    X(cameraShadowY, lookKeep, lookCopied)                          \
    X(cursorVisible, lookKeep, lookAdjusted)                        \
    X(cursorStyle, lookKeep, lookCopied)                            \
    X(cursorSize, lookKeep, lookCopied)                             \
    X(cursorSmoothing, lookKeep, lookCopied)                        \
    X(clickHighlight, lookKeep, lookAdjusted)                       \
    X(alwaysPointerCursor, lookKeep, lookAdjusted)                  \
    X(hideIdleCursor, lookKeep, lookCopied)                         \
    X(hideIdleAfter, lookKeep, lookCopied)                          \
    X(loopCursor, lookKeep, lookCopied)                             \
    X(enterAnimation, lookKeep, lookCopied)                         \
    X(enterDuration, lookKeep, lookCopied)                          \
    X(enterDirection, lookKeep, lookCopied)                         \
    X(enterEasing, lookKeep, lookCopied)                            \
    X(enterBezier, lookKeep, lookCopied)                            \
    X(enterHold, lookKeep, lookCopied)                              \
    X(exitAnimation, lookKeep, lookCopied)                          \
    X(exitDuration, lookKeep, lookCopied)                           \
    X(exitDirection, lookKeep, lookCopied)                          \
    X(exitEasing, lookKeep, lookCopied)                             \
    X(exitBezier, lookKeep, lookCopied)                             \
    X(exitHold, lookKeep, lookCopied)                               \
    X(autoZoomEnabled, lookKeep, lookAdjusted)                      \
    X(autoZoomLevel, lookKeep, lookCopied)                          \
    X(showSimpleKeys, lookKeep, lookAdjusted)

#define OSTREL_COMPOSED_LOOK_SETTINGS(X)                            \
    X(cornerRadiusPx)                                               \
    X(insetPx)                                                      \
    X(shadowOffsetX)                                                \
    X(shadowOffsetY)                                                \
    X(tiltX)                                                        \
    X(tiltY)                                                        \
    X(tiltPerspective)                                              \
    X(tiltFollowCursor)                                             \
    X(tiltFollowAmount)                                             \
    X(tiltRestWhenIdle)                                             \
    X(tiltIdleDelay)                                                \
    X(tiltGlare)                                                    \
    X(glareGloss)                                                   \
    X(glareAmount)                                                  \
    X(cropLeft)                                                     \
    X(cropRight)                                                    \
    X(cropTop)                                                      \
    X(cropBottom)                                                   \
    X(manualZoom)                                                   \
    X(manualFocus)
// clang-format on

namespace ostrel::look {

struct RequiredTag {};
struct KeepTag {};

// The model's value for a stored field, by the row's fallback column.
template <class T>
T restoredValue(const T& stored, const T&, RequiredTag)
{
    return stored;
}

template <class T>
T restoredValue(const std::optional<T>& stored, const T& current, KeepTag)
{
    return stored.value_or(current);
}

template <class T>
T restoredValue(const std::optional<T>& stored, const T&, const T& fallback)
{
    return stored.value_or(fallback);
}

// Whether a record field of type Field holds a model value of type T as it
// is (required) or optionally.
template <class Field, class T>
inline constexpr bool storesExactly = std::is_same_v<Field, T> || std::is_same_v<Field, std::optional<T>>;

} // namespace ostrel::look

namespace ostrel {

inline constexpr look::RequiredTag lookRequired{};
inline constexpr look::KeepTag lookKeep{};

} // namespace ostrel
