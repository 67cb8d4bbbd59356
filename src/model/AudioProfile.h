#pragma once
// The processing applied to an audio track: Original plays the recording
// unchanged, the others run it through a fixed effect chain. Callers treat a
// string that names no profile as Original.

#include "model/EnumText.h"

namespace ostrel {

enum class AudioProfile { Original, Clear, Warm, Cinematic };
template <>
struct EnumNames<AudioProfile> {
    static constexpr std::array<std::string_view, 4> values{"original", "clear", "warm", "cinematic"};
};

} // namespace ostrel
