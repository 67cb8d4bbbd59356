/*
 * Maps capture modes and aspect locks to their raw strings and back, and locks to width over
 * height. The lookups from text search the header's case arrays through toString, so each spelling
 * is written only once.
 */
#include "model/CaptureTarget.h"

namespace ostrel {
namespace {

// A new enum case must join both the array and toString: if the array lacks it, its string is
// never found.
template <typename Enum, std::size_t count>
std::optional<Enum> caseWithRawValue(const std::array<Enum, count>& cases, std::string_view text)
{
    for (Enum value : cases) {
        if (toString(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace

std::string_view toString(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::FullScreen: return "fullScreen";
    case CaptureMode::Window: return "window";
    case CaptureMode::Region: return "region";
    case CaptureMode::Device: return "device";
    }
    // Reached only by a value outside the listed cases, such as one made by a cast.
    return {};
}

std::optional<CaptureMode> captureModeFromString(std::string_view text)
{
    return caseWithRawValue(allCaptureModes, text);
}

std::string_view toString(AspectRatio ratio)
{
    switch (ratio) {
    case AspectRatio::Free: return "free";
    case AspectRatio::R16_9: return "r16_9";
    case AspectRatio::R4_3: return "r4_3";
    case AspectRatio::R3_2: return "r3_2";
    case AspectRatio::R1_1: return "r1_1";
    case AspectRatio::R9_16: return "r9_16";
    }
    return {};
}

std::optional<AspectRatio> aspectRatioFromString(std::string_view text)
{
    return caseWithRawValue(allAspectRatios, text);
}

std::optional<double> widthOverHeight(AspectRatio ratio)
{
    switch (ratio) {
    case AspectRatio::Free: return std::nullopt;
    case AspectRatio::R16_9: return 16.0 / 9.0;
    case AspectRatio::R4_3: return 4.0 / 3.0;
    case AspectRatio::R3_2: return 3.0 / 2.0;
    case AspectRatio::R1_1: return 1.0;
    // Gives 0.5625, below 1 because the area is taller than it is wide.
    case AspectRatio::R9_16: return 9.0 / 16.0;
    }
    return std::nullopt;
}

} // namespace ostrel
