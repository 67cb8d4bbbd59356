#pragma once
// What one recording captures and how the capture bar picks it. None of these
// is ever stored in a file; the raw strings of CaptureMode and AspectRatio are
// their identities in lists and menus.

#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace ostrel {

// The one thing a recording captures. Callers switch over `value` with
// std::visit or std::get_if and read the carried values.
struct CaptureTarget {
    // A whole display, by its RandR monitor output id.
    struct FullScreen {
        std::uint32_t displayID = 0;
        bool operator==(const FullScreen&) const = default;
    };
    // An area of a display. `rect` is in that display's pixels, local to it:
    // origin at its top-left corner, y growing downwards, whatever the
    // display's place in the global arrangement or the desktop's scale.
    struct Region {
        std::uint32_t displayID = 0;
        QRectF rect;
        bool operator==(const Region&) const = default;
    };
    // One window, by its X window id.
    struct Window {
        std::uint32_t windowID = 0;
        bool operator==(const Window&) const = default;
    };
    // An attached capture device that is not a camera, by its device id.
    struct Device {
        QString deviceID;
        bool operator==(const Device&) const = default;
    };

    std::variant<FullScreen, Region, Window, Device> value;
    bool operator==(const CaptureTarget&) const = default;
};

// The capture bar's four modes, in the order of its buttons.
enum class CaptureMode { FullScreen, Window, Region, Device };

inline constexpr std::array<CaptureMode, 4> allCaptureModes{
    CaptureMode::FullScreen, CaptureMode::Window, CaptureMode::Region, CaptureMode::Device};

// "fullScreen", "window", "region", "device".
std::string_view toString(CaptureMode mode);
// The mode whose raw value equals text exactly (case-sensitive), else none.
std::optional<CaptureMode> captureModeFromString(std::string_view text);

// The aspect lock of the area selection, in the order of the lock menu.
enum class AspectRatio { Free, R16_9, R4_3, R3_2, R1_1, R9_16 };

inline constexpr std::array<AspectRatio, 6> allAspectRatios{
    AspectRatio::Free, AspectRatio::R16_9, AspectRatio::R4_3,
    AspectRatio::R3_2, AspectRatio::R1_1, AspectRatio::R9_16};

// "free", "r16_9", "r4_3", "r3_2", "r1_1", "r9_16".
std::string_view toString(AspectRatio ratio);
// The lock whose raw value equals text exactly (case-sensitive), else none.
std::optional<AspectRatio> aspectRatioFromString(std::string_view text);
// Width ÷ height of a locked selection; none for Free.
std::optional<double> widthOverHeight(AspectRatio ratio);

} // namespace ostrel
