#pragma once
// What makes a bare X display a desktop like a user's: a window manager
// (openbox, or Xfce's xfwm4 when OSTREL_TEST_WINDOW_MANAGER says so), the
// trayer system tray and, when asked, the xcompmgr compositing manager. Each is started on the display and waited for until it has taken
// its part (the manager's _NET_SUPPORTING_WM_CHECK, the tray's and the
// compositor's selections); what was started is stopped at the end, and only
// that. A part that another program already plays on the display is left to
// it; a compositor that must be off but is another program's cannot be, and
// problem() says so.
//
// A program that cannot start, or ends before it has taken its part, is
// reported at once by problem(), with its output. One that ends later, while
// the tests run, fails the test running then (a gtest failure as soon as
// the event loop sees it) and is reported by problem() from then on.

#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

namespace ostrel::test {

struct DesktopOptions {
    bool compositor = true;
    bool tray = true;
    // "openbox" or "xfwm4"; by default OSTREL_TEST_WINDOW_MANAGER's, else
    // openbox.
    std::string windowManager = defaultWindowManager();

    static std::string defaultWindowManager();
};

class DesktopPrograms {
public:
    // display as in DISPLAY (":3").
    DesktopPrograms(const std::string& display, DesktopOptions options);
    ~DesktopPrograms();
    DesktopPrograms(const DesktopPrograms&) = delete;
    DesktopPrograms& operator=(const DesktopPrograms&) = delete;

    bool ok() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    // Starts or stops the compositing manager while the desktop runs (one of
    // ours; another program's is left alone and reported).
    bool setCompositor(bool on);

    // Holds the window manager still (SIGSTOP) or lets it go on: what it is
    // sent meanwhile waits, as on a manager too busy to answer.
    bool pauseWindowManager(bool paused);

    bool windowManagerRunning() const;
    bool windowManagerTakesWindows() const;
    bool compositorRunning() const;
    bool trayRunning() const;

private:
    struct Program {
        std::string name;
        std::unique_ptr<QProcess> process;
    };

    bool launchWindowManager(const std::string& name);
    // Starts `program` (by default the one called `name`) and waits until
    // `ready` holds.
    bool launch(const std::string& name, const QStringList& arguments, bool (DesktopPrograms::*ready)() const,
                const QString& program = {});
    void stop(const std::string& name);
    std::string endOf(const std::string& name, QProcess& process) const;
    bool selectionOwned(const std::string& selection) const;
    bool waitFor(bool (DesktopPrograms::*condition)() const, bool expected) const;

    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    int screen_ = 0;
    std::vector<Program> started_;  // in the order started
    QTemporaryDir logs_;             // each program's output, for what problem() says
    std::string problem_;
};

} // namespace ostrel::test
