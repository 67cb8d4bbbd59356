#pragma once
// The built ostrel executable run as its own process on the test display,
// as a person starts it: a home of its own (settings, data, the trash), a
// runtime folder of its own (so no other Ostrel answers it), and the
// display's windows looked up and typed into from outside through xdotool
// (XTest underneath). Processes still running at the end are killed.

#include "common/HangLimit.h"
#include "common/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::test {

class XTestClient;

// Runs xdotool with arguments; its standard output, trimmed.
QString xdotool(const QStringList& arguments);
// Ids of the visible top-level windows whose title matches the pattern
// (a regular expression, as xdotool takes it).
QStringList visibleWindows(const QString& titlePattern);
// Polls until a visible window matches (true) or the limit passes (the hang
// limit unless a retry asks for less: common/HangLimit.h).
bool waitForWindow(const QString& titlePattern, int timeoutMs = hangLimitMs());
// Polls until a visible window matches (true), or until the process that
// was to show it has ended (it never will then) or the hang limit passes.
bool waitForWindowOf(QProcess& process, const QString& titlePattern);
// Whether the process has ended (a zombie not yet collected included), read
// from the system: a QProcess learns of it only in a wait or an event loop.
bool hasEnded(const QProcess& process);
// How a process ended, for a failure's message ("runs" while it does).
std::string howItEnded(const QProcess& process);
// Polls until no visible window matches.
bool waitForNoWindow(const QString& titlePattern, int timeoutMs = hangLimitMs());
// Focuses the window (an id as xdotool gives it), then types keys
// (xdotool's names, e.g. "ctrl+q").
void typeIntoWindow(const QString& window, const QString& keys);
// Ostrel processes started by this test program that still run.
int runningOstrels();
// Where a window is on the screen, as xdotool reports it.
QRect windowArea(const QString& window);
// The visible windows of the process.
QStringList windowsOf(const QProcess& app);
// The app's icon on the tray: the small window of the app's process that
// the tray took in; empty while there is none.
QString trayIcon(const QProcess& app);
// Clicks the tray icon with the button once it is there; false when none
// came.
bool clickTrayIcon(const QProcess& app, uint8_t button);
// Right-clicks the tray icon; true once its menu shows (it then has the
// keyboard).
bool openTrayMenu(const QProcess& app);
// Saves the screen as build/screenshots/app/<name>.png, for a reviewer and
// for a failure to be looked at.
void saveScreen(XTestClient& screen, const QString& name);

class OstrelSession {
public:
    OstrelSession();
    ~OstrelSession();
    OstrelSession(const OstrelSession&) = delete;
    OstrelSession& operator=(const OstrelSession&) = delete;

    TempDir dir;
    QString configHome() const { return dir.file("config"); }
    QString dataHome() const { return dir.file("data"); }
    // Where the app keeps recordings nobody has saved yet.
    QString unsavedFolder() const { return dataHome() + "/Ostrel/Unsaved"; }
    QString trashFiles() const { return dataHome() + "/Trash/files"; }
    // Waits until a recording's movie is being written in the unsaved
    // folder, as long as the test may run; false when none came.
    bool waitForRecordingMovie() const;
    // Appends lines to the app's settings file ("key=value").
    void addSettings(const QStringList& lines);

    // Starts ostrel with arguments; the process lives as long as the session.
    // Its output goes to the test's, its standard error too unless a file
    // is named for it.
    QProcess& start(const QStringList& arguments = {}, const QString& standardErrorFile = {});

    // Focuses the first visible window matching the title, then types keys
    // (xdotool's names, e.g. "ctrl+q").
    bool typeInto(const QString& titlePattern, const QString& keys);
    // Focuses the window (an id as xdotool gives it), then types keys.
    void typeIntoWindow(const QString& window, const QString& keys);
    // Types keys into whatever window has the keyboard.
    void type(const QString& keys);

private:
    QProcessEnvironment environment_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// Types keys into a window until the window they bring shows: a window
// manager may hand the keyboard to the new window a moment after xdotool
// gave it, and a key typed in between is lost (for keys whose second press
// does no harm).
bool typeUntilShown(OstrelSession& session, const QString& into, const QString& keys, const QString& shown);

// Types keys that quit into a window until the process ends: the toolkit
// takes a window for the active one a moment after the display gave it the
// keyboard, and a shortcut typed in between is lost. Quitting closes the
// window first, so the keys go again only while it still shows (for keys
// whose second press does no harm). Whether the process ended in time.
bool typeUntilEnded(QProcess& process, const QString& titlePattern, const QString& keys);

// Whether the process ends within the hang limit. One that does not is
// taken for hung: every thread's stack goes to the test's output first, so
// its log tells a hang from slowness.
bool waitForExit(QProcess& process);

// A test movie (colour bars and a tone, 2 s at 320×180 unless asked
// otherwise) written by the ffmpeg command.
bool makeTestMovie(const QString& path, int seconds = 2, const QString& size = QStringLiteral("320x180"));

} // namespace ostrel::test
