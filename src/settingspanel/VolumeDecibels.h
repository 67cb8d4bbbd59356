#pragma once
// The Volume slider works in decibels from -48 (silence) to +6 while the
// model keeps a linear gain.

namespace ostrel {

inline constexpr double silentDecibels = -48;
inline constexpr double loudestDecibels = 6;

// 20·log10(gain), never below -48; -48 for gains up to 0.0001 (and for a
// gain that is not a number).
double decibelsOfGain(double gain);
// 0 at -48 dB or less, else 10^(dB/20); never above the +6 dB gain.
double gainOfDecibels(double decibels);

} // namespace ostrel
