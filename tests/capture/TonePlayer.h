#pragma once
// Plays test sounds into a sink of the audio server the tests run against.

#include "common/BuildFolder.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace ostrel::test {

// Plays leadSeconds of silence, then toneSeconds of a sine at hz, then a
// little silence, into the named sink; blocks until played. Returns the
// steady_clock nanoseconds at which the tone began to sound.
std::optional<std::int64_t> playToneBurst(const QString& sink, double leadSeconds, double toneSeconds,
                                          double hz = 1000);

// How far a recorded tone may sound from where it belongs: 50 ms, well
// inside what a viewer notices. Under AddressSanitizer the slowed audio
// threads of the player, the recorder and the test's own audio server wake
// late on a loaded machine (125 ms seen with a build running beside the
// suite), and the player's own report of when the tone began drifts with
// them; the plain build holds the 50 ms, the sanitized one still catches a
// sound placed a lead or a tone's length away.
inline const double kToneSyncToleranceMs = addressSanitizerLinked() ? 200 : 50;

} // namespace ostrel::test
