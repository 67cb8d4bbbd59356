#include "xdisplay/DesktopPrograms.h"

#include "common/BuildFolder.h"
#include "common/ChildProcesses.h"
#include "common/HangLimit.h"
#include "common/OwnedProcess.h"
#include "xdisplay/PrivateXvfb.h"
#include "xdisplay/XTestClient.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace ostrel::test {

namespace {

constexpr const char* kForeignCompositor = "another program composites this display";

// The last lines a program wrote, for a report.
std::string tailOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    if (lines.size() > 8)
        lines = lines.mid(lines.size() - 8);
    return lines.join("\n  | ").toStdString();
}

} // namespace

DesktopPrograms::DesktopPrograms(const std::string& display, DesktopOptions options)
    : display_(display)
{
    connection_ = xcb_connect(display.c_str(), &screen_);
    if (xcb_connection_has_error(connection_)) {
        problem_ = "cannot connect to " + display;
        return;
    }
    if (!windowManagerRunning() && !launchWindowManager(options.windowManager))
        return;
    if (!windowManagerTakesWindows()) {
        problem_ = "the window manager on " + display + " never took a window";
        return;
    }
    // A compositor of another program's that cannot go is reported, and the
    // rest of the desktop still starts.
    setCompositor(options.compositor);
    if (options.tray && !trayRunning())
        launch("trayer",
               {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "96", "--height", "24",
                "--SetDockType", "true", "--SetPartialStrut", "true", "--transparent", "false", "--tint",
                "0x303030"},
               &DesktopPrograms::trayRunning);
}

std::string DesktopOptions::defaultWindowManager()
{
    const QByteArray chosen = qgetenv("OSTREL_TEST_WINDOW_MANAGER");
    return chosen.isEmpty() ? std::string("openbox") : chosen.toStdString();
}

bool DesktopPrograms::launchWindowManager(const std::string& name)
{
    if (name == "openbox")
        return launch("openbox", {}, &DesktopPrograms::windowManagerRunning);
    if (name == "xfwm4") {
        // Its own settings daemon and bus come with it; compositing is
        // xcompmgr's, as with openbox, so a test turns it on and off alike.
        const QString session = sourceFolder() + QStringLiteral("/tests/xdisplay/xfwm4-session.sh");
        return launch("xfwm4", {session, QStringLiteral("--compositor=off")}, &DesktopPrograms::windowManagerRunning,
                      QStringLiteral("bash"));
    }
    problem_ = "no window manager called " + name + " is known to the tests";
    return false;
}

DesktopPrograms::~DesktopPrograms()
{
    while (!started_.empty())
        stop(started_.back().name);
    if (connection_)
        xcb_disconnect(connection_);
}

bool DesktopPrograms::setCompositor(bool on)
{
    const bool ours = std::any_of(started_.begin(), started_.end(),
                                  [](const Program& program) { return program.name == "xcompmgr"; });
    if (on == compositorRunning()) {
        if (problem_ == kForeignCompositor)
            problem_.clear();
        return true;
    }
    if (on)
        return launch("xcompmgr", {}, &DesktopPrograms::compositorRunning);
    if (!ours) {
        problem_ = kForeignCompositor;
        return false;
    }
    stop("xcompmgr");
    return true;
}

bool DesktopPrograms::launch(const std::string& name, const QStringList& arguments,
                             bool (DesktopPrograms::*ready)() const, const QString& program)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display_));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(logs_.filePath(QString::fromStdString(name) + ".log"));
    endWithThisProgram(*process);
    process->start(program.isEmpty() ? QString::fromStdString(name) : program, arguments);
    if (!process->waitForStarted(hangLimitMs())) {
        problem_ = name + " did not start: " + process->errorString().toStdString();
        return false;
    }
    // Until it has taken its part, or has ended (which it is not waited past).
    QElapsedTimer timer;
    timer.start();
    while (!(this->*ready)()) {
        if (process->waitForFinished(20)) {
            problem_ = name + " did not start on " + display_ + ": " + endOf(name, *process);
            return false;
        }
        if (timer.elapsed() > hangLimitMs()) {
            problem_ = name + " runs but did not take its part on " + display_ + " within the hang limit; its output:\n  | "
                + tailOf(logs_.filePath(QString::fromStdString(name) + ".log"));
            started_.push_back({name, std::move(process)});
            return false;
        }
    }
    QProcess* running = process.get();
    QObject::connect(running, &QProcess::finished, running, [this, name, running] {
        problem_ = name + " ended while the tests ran on " + display_ + ": " + endOf(name, *running);
        ADD_FAILURE() << problem_;
    });
    started_.push_back({name, std::move(process)});
    return true;
}

std::string DesktopPrograms::endOf(const std::string& name, QProcess& process) const
{
    const std::string how = process.exitStatus() == QProcess::CrashExit
        ? "it was killed"
        : "it ended with exit code " + std::to_string(process.exitCode());
    return how + "; its output:\n  | " + tailOf(logs_.filePath(QString::fromStdString(name) + ".log"));
}

void DesktopPrograms::stop(const std::string& name)
{
    auto it = std::find_if(started_.begin(), started_.end(), [&](const Program& program) { return program.name == name; });
    if (it == started_.end())
        return;
    std::unique_ptr<QProcess> process = std::move(it->process);
    started_.erase(it);
    QObject::disconnect(process.get(), &QProcess::finished, nullptr, nullptr);
    process->terminate();
    if (!process->waitForFinished(5000)) // a grace period before the kill
        process->kill();
    process->waitForFinished(2000);
    // What the program held goes with its connection; wait for the server to
    // see that, so the next test never meets a part that is about to go.
    if (name == "xcompmgr")
        waitFor(&DesktopPrograms::compositorRunning, false);
    else if (name == "trayer")
        waitFor(&DesktopPrograms::trayRunning, false);
    else if (name == "openbox" || name == "xfwm4") {
        waitFor(&DesktopPrograms::windowManagerRunning, false);
        // The manager's lists of clients stay on the root after it ends; a
        // later test on this display would read windows it never listed.
        if (connection_) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
            for (const char* list : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW"})
                xcb_delete_property(connection_, root, internAtom(connection_, list));
            std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        }
    }
}

bool DesktopPrograms::waitFor(bool (DesktopPrograms::*condition)() const, bool expected) const
{
    QElapsedTimer timer;
    timer.start();
    while ((this->*condition)() != expected) {
        if (timer.elapsed() > hangLimitMs())
            return false;
        sleepMs(20);
    }
    return true;
}

bool DesktopPrograms::selectionOwned(const std::string& selection) const
{
    auto* reply = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, internAtom(connection_, selection.c_str())), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

bool DesktopPrograms::compositorRunning() const
{
    return selectionOwned("_NET_WM_CM_S" + std::to_string(screen_));
}

bool DesktopPrograms::trayRunning() const
{
    return selectionOwned("_NET_SYSTEM_TRAY_S" + std::to_string(screen_));
}

// A manager names itself on the root before it is ready for windows (it may
// still be reading its configuration on a busy machine): it is ready once it
// has taken a window of ours (ICCCM: WM_STATE). The request to show it is
// made again now and then, in case one made while starting went unheard.
bool DesktopPrograms::windowManagerTakesWindows() const
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const xcb_window_t probe = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    QElapsedTimer timer;
    timer.start();
    bool managed = false;
    while (!managed && timer.elapsed() < hangLimitMs()) {
        xcb_map_window(connection_, probe);
        xcb_flush(connection_);
        QElapsedTimer round;
        round.start();
        while (!(managed = hasProperty(connection_, probe, "WM_STATE")) && round.elapsed() < 1000)
            sleepMs(20);
    }
    xcb_destroy_window(connection_, probe);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return managed;
}

bool DesktopPrograms::pauseWindowManager(bool paused)
{
    auto it = std::find_if(started_.begin(), started_.end(),
                           [](const Program& program) { return program.name == "openbox" || program.name == "xfwm4"; });
    if (it == started_.end())
        return false;
    // xfwm4 runs under its session script: the manager is the script's
    // child of that name.
    const long started = it->process->processId();
    long manager = 0;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(started));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed().toStdString() == it->name)
        manager = started;
    for (const auto& [pid, name] : childProcesses(started))
        if (!manager && name == it->name)
            manager = pid;
    return manager && ::kill(pid_t(manager), paused ? SIGSTOP : SIGCONT) == 0;
}

bool DesktopPrograms::windowManagerRunning() const
{
    return ostrel::test::windowManagerRunning(connection_, xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root);
}

} // namespace ostrel::test
