#pragma once
// The test program's own audio server (scripts/own-services.sh starts it in
// OSTREL_SERVICES_DIR), stopped and started again with the same
// configuration and socket, as a user's audio server restarts under a
// running app. The server started again ends with the test program and is
// the one the services' guard stops.

#include <QString>

namespace ostrel::test {

class OwnAudioServer {
public:
    // Whether the program's server is a PulseAudio daemon of ours that this
    // can restart (scripts/own-services.sh started it); a PipeWire one is
    // not restarted here.
    static bool canRestart();
    // Ends the running server and waits until it no longer answers; false
    // (with the reason in error) when there is none of ours to end.
    static bool stop(QString* error = nullptr);
    // Starts it again and waits until it answers.
    static bool start(QString* error = nullptr);
    static bool restart(QString* error = nullptr) { return stop(error) && start(error); }
};

} // namespace ostrel::test
