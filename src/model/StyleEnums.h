#pragma once
// The stored enumerations that name parts of a video's look. Raw values
// equal the case names of the stored form ("auto", "r16_9", ...). All decode
// strictly except OutputAspect, which reads an unknown string as Auto.

#include "model/EnumText.h"

#include <optional>

namespace ostrel {

// Aspect of the output canvas, width over height.
enum class OutputAspect { Auto, R16_9, R4_5, R1_1, R9_16, Custom };
template <>
struct EnumNames<OutputAspect> {
    static constexpr std::array<std::string_view, 6> values{"auto", "r16_9", "r4_5", "r1_1", "r9_16", "custom"};
    static constexpr OutputAspect fallback = OutputAspect::Auto;
};
// The fixed ratio of an aspect; Auto and Custom have none of their own.
std::optional<double> fixedRatio(OutputAspect aspect);

// What fills the canvas behind the video card.
enum class BackgroundType { Color, Gradient, Image, None };
template <>
struct EnumNames<BackgroundType> {
    static constexpr std::array<std::string_view, 4> values{"color", "gradient", "image", "none"};
};

// How the pointer is drawn: the recorded cursor images, or a dot.
enum class CursorStyle { Arrow, Dot };
template <>
struct EnumNames<CursorStyle> {
    static constexpr std::array<std::string_view, 2> values{"arrow", "dot"};
};

// The intro or outro effect of the video card.
enum class CardAnimationType { None, Fade, Slide, Scale, Rise };
template <>
struct EnumNames<CardAnimationType> {
    static constexpr std::array<std::string_view, 5> values{"none", "fade", "slide", "scale", "rise"};
};

enum class SlideDirection { Left, Right, Up, Down };
template <>
struct EnumNames<SlideDirection> {
    static constexpr std::array<std::string_view, 4> values{"left", "right", "up", "down"};
};

// Where the camera bubble sits: corners and edge midpoints of the canvas.
enum class CameraAnchor { TopLeft, Top, TopRight, Left, Right, BottomLeft, Bottom, BottomRight };
template <>
struct EnumNames<CameraAnchor> {
    static constexpr std::array<std::string_view, 8> values{"topLeft", "top",        "topRight", "left",
                                                            "right",   "bottomLeft", "bottom",   "bottomRight"};
};

// Shape of the camera bubble: the camera's own aspect, 1:1, 0.5625 or 16/9.
enum class CameraShape { Original, Square, Portrait, Landscape };
template <>
struct EnumNames<CameraShape> {
    static constexpr std::array<std::string_view, 4> values{"original", "square", "portrait", "landscape"};
};

} // namespace ostrel
