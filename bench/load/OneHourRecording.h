#pragma once
// A one-hour recording's metadata as the benchmarks load it: a pointer that
// travels and rests, bursts of clicks, key presses and cursor shapes spread
// over the hour.

#include "model/RecordingMetadata.h"

namespace ostrel::bench {

inline constexpr double kRecordingSeconds = 60 * 60;
inline constexpr int kSampleRate = 60;
inline constexpr int kClicks = 2000;
inline constexpr int kKeyPresses = 5000;
inline constexpr int kCursorShapes = 20;

RecordingMetadata oneHourRecording();

} // namespace ostrel::bench
