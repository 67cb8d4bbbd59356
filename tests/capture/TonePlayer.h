#pragma once
// Plays test sounds into a sink of the audio server the tests run against.

#include <QString>

#include <cstdint>
#include <optional>

namespace ostrel::test {

// Plays leadSeconds of silence, then toneSeconds of a sine at hz, then a
// little silence, into the named sink; blocks until played. Returns the
// steady_clock nanoseconds at which the tone began to sound.
std::optional<std::int64_t> playToneBurst(const QString& sink, double leadSeconds, double toneSeconds,
                                          double hz = 1000);

} // namespace ostrel::test
