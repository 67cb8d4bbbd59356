#pragma once
// The one gate every way of quitting goes through (the menus, Ctrl+Q, the
// tray, closing the last window, the session manager). A running recording
// is only thrown away when the user says "Quit anyway", and then it is
// really stopped and its files removed; after that, and whenever nothing
// records, every editor with unsaved work is asked about in turn.
// Main thread only; blocks while its questions are open.

namespace ostrel {

class AppServices;

class QuitGuard {
public:
    explicit QuitGuard(AppServices& services);

    // True when the application may quit now.
    bool mayQuit();

private:
    bool askAboutRecording();
    bool askAboutEditors();

    AppServices& services_;
};

} // namespace ostrel
