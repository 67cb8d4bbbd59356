#pragma once

namespace ostrel {

// Where the capture flow is with a recording, beside what the bar offers
// (armedMode(), countdownRemaining()). A stop asked for while a recorder is
// still starting or restarting waits in a phase of its own and runs once
// the recorder has answered; so does a discard asked for during a restart.
enum class CapturePhase {
    Idle,               // nothing counts down, starts or records; the bar may be up with a mode armed
    CountingDown,       // the countdown runs toward the start
    Starting,           // the movie recorder is starting
    StartingThenStop,   // the same, and the recording stops as soon as it has started
    Recording,          // the movie and its companions are under way
    Restarting,         // the recording is thrown away and its target recorded again
    RestartingThenStop, // the same, and the new recording stops once it runs
    RestartingThenDiscard, // the same, and then nothing of it is kept
    Stopping,           // the companions and the movie are finished and handed over (or discarded)
};

// The phases in which a recording is under way for the user: the bar shows
// its recording row and the stop key is held.
constexpr bool isRecordingPhase(CapturePhase phase)
{
    return phase == CapturePhase::Recording || phase == CapturePhase::Restarting
        || phase == CapturePhase::RestartingThenStop || phase == CapturePhase::RestartingThenDiscard
        || phase == CapturePhase::Stopping;
}

} // namespace ostrel
