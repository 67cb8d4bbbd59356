#pragma once

namespace ostrel::player {

class TransportPlayer;

// How far a companion may drift from its target before it is sought again.
inline constexpr double cameraToleranceSeconds = 0.08;
inline constexpr double audioTrackToleranceSeconds = 0.12;

// A companion's own time for a source time of the main movie: it starts
// `offsetSeconds` later and never goes below 0.
double companionSeconds(double sourceSeconds, double offsetSeconds);

// One step of keeping `companion` with the main player while playing: copies
// `mainRate` when the rates differ by more than 0.001 and seeks exactly to
// `targetSeconds` when the companion is further than `toleranceSeconds` from
// it. Main thread.
void followMain(TransportPlayer& companion, float mainRate, double targetSeconds,
                double toleranceSeconds);

}  // namespace ostrel::player
