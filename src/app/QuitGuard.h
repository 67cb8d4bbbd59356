#pragma once
// The one gate every way of quitting goes through (the menus, Ctrl+Q, the
// tray, closing the last window, the session manager). A running recording
// is only thrown away when the user says "Quit anyway", and then it is
// really stopped and its files removed. A running export is asked about
// next: "Quit anyway" cancels it, waits for its thread and so removes its
// unfinished file. After that, every editor with unsaved work is asked
// about in turn.
// Main thread only; blocks while its questions are open.

class QString;

namespace ostrel {

class AppServices;

class QuitGuard {
public:
    explicit QuitGuard(AppServices& services);

    // True when the application may quit now.
    bool mayQuit();

private:
    // "Cancel" (the default) or "Quit anyway"; true for the latter.
    static bool askToQuitAnyway(const QString& message, const QString& informative);
    bool askAboutRecording();
    bool askAboutExports();
    bool askAboutEditors();

    AppServices& services_;
};

} // namespace ostrel
