#pragma once
// The test program's own audio server (scripts/own-services.sh starts it in
// OSTREL_SERVICES_DIR), stopped and started again with the same
// configuration and socket, as a user's audio server restarts under a
// running app: a PulseAudio daemon, or PipeWire's PulseAudio service
// (pipewire-pulse, through scripts/pipewire-pulse.sh) while PipeWire runs on.
// Either comes back with the test's devices as they were at the start. What
// is started again ends with the test program or with its services.

#include <QString>

namespace ostrel::test {

class OwnAudioServer {
public:
    // Whether the program's server is one of ours that this can restart
    // (scripts/own-services.sh started it in its folder).
    static bool canRestart();
    // Ends the running server and waits until it no longer answers; false
    // (with the reason in error) when there is none of ours to end.
    static bool stop(QString* error = nullptr);
    // Ends it at once, as a crash does (SIGKILL), and waits likewise.
    static bool crash(QString* error = nullptr);
    // Starts it again and waits until it answers with its devices.
    static bool start(QString* error = nullptr);
    static bool restart(QString* error = nullptr) { return stop(error) && start(error); }
};

} // namespace ostrel::test
