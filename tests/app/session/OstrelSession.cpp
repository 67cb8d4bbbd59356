/*
 * Starts the built executable as child processes with a private set of XDG folders and drives its
 * windows from outside. Window lookups, key presses and geometry go through one helper that runs
 * xdotool and returns its text; tray clicks and screenshots use an XTestClient instead. The
 * waiting functions poll against a deadline and report the outcome as a bool or an empty string,
 * leaving the caller to fail the test. Settings must be in place before a start that is to read
 * them, and a session keeps each process it started until its destructor kills those still
 * running.
 */
#include "OstrelSession.h"

#include "common/BuildFolder.h"
#include "common/OwnedProcess.h"
#include "xdisplay/ScreenImage.h"
#include "xdisplay/XTestClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>

#include <unistd.h>

#include <algorithm>

namespace ostrel::test {

QString xdotool(const QStringList& arguments)
{
    // A window that goes while xdotool walks the window tree (the app makes
    // and drops windows of its own as it starts) ends xdotool with an X
    // error and no answer at all: a look is made again (never a key or a
    // click, which may have been sent).
    const bool look = arguments.value(0) == "search" || arguments.value(0) == "getwindowgeometry";
    for (int attempt = 0;; ++attempt) {
        QProcess process;
        process.start("xdotool", arguments);
        process.waitForFinished(hangLimitMs());
        const QByteArray output = process.readAllStandardOutput();
        // Only a look that met an X error goes round again, ten runs at most; the tenth run's
        // output is returned whatever it holds. Keys and clicks leave here after their first run.
        if (!look || attempt == 9 || !process.readAllStandardError().contains("X Error"))
            return QString::fromUtf8(output).trimmed();
    }
}

QStringList visibleWindows(const QString& titlePattern)
{
    // Without SkipEmptyParts, empty output would split into one empty string, and callers that
    // test isEmpty() would take it for a window.
    return xdotool({"search", "--onlyvisible", "--name", titlePattern}).split('\n', Qt::SkipEmptyParts);
}

bool waitForWindow(const QString& titlePattern, int timeoutMs)
{
    // The deadline is tested between looks, so a slow xdotool call can carry the wait past
    // timeoutMs.
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(100)) {
        if (!visibleWindows(titlePattern).isEmpty())
            return true;
    }
    return false;
}

bool waitForWindowOf(QProcess& process, const QString& titlePattern)
{
    // The loop header has no pause because waitForFinished(100) in the body is the pause. Once the
    // process has ended, one last look settles the answer, so a window that came up since the
    // previous look still counts.
    for (QDeadlineTimer deadline(hangLimitMs()); !deadline.hasExpired();) {
        if (!visibleWindows(titlePattern).isEmpty())
            return true;
        // A poll's pause that also learns of the process's end.
        if (process.state() == QProcess::NotRunning || process.waitForFinished(100))
            return !visibleWindows(titlePattern).isEmpty();
    }
    return false;
}

bool hasEnded(const QProcess& process)
{
    // QProcess gives 0 here when it knows of no running process, which includes one it has already
    // collected.
    const qint64 pid = process.processId();
    if (pid <= 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // The state follows the name, which may hold spaces.
    const QByteArray text = stat.readAll();
    // For "1234 (my app) S 77 ..." the last ')' is found and 2 skips it and the space, leaving
    // "S". Searching from the end also copes with a ')' inside the name. "Z" is a zombie.
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

std::string howItEnded(const QProcess& process)
{
    // Exit status and exit code mean something only after the process has finished, so the state
    // is asked first.
    if (process.state() != QProcess::NotRunning)
        return "it runs";
    if (process.exitStatus() == QProcess::CrashExit)
        return "it crashed (" + process.errorString().toStdString() + ")";
    return "it ended with code " + std::to_string(process.exitCode());
}

bool waitForNoWindow(const QString& titlePattern, int timeoutMs)
{
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(100)) {
        if (visibleWindows(titlePattern).isEmpty())
            return true;
    }
    return false;
}

void typeIntoWindow(const QString& window, const QString& keys)
{
    // The order matters: the window manager is asked to activate the window, then the input focus
    // is set and waited for, and only then are keys sent. The key command names no window, so the
    // keys go wherever the focus is.
    xdotool({"windowactivate", window});
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "--clearmodifiers", keys});
}

int runningOstrels()
{
    int count = 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric)
            continue;
        // An entry whose link cannot be read gives an empty target and is passed over, as is a
        // process that ends during the walk and has no stat file left to open.
        if (QFile::symLinkTarget("/proc/" + entry + "/exe") != ostrel::test::builtOstrel())
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The process's state and parent follow its name, which may hold spaces.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // After the name come the state and the parent's pid: "S 77 ..." gives fields "S" and
        // "77". Only direct children of this program count, so another test program's ostrel is
        // left out.
        if (fields.size() > 1 && fields[0] != "Z" && fields[1].toInt() == ::getpid())
            ++count;
    }
    return count;
}

QRect windowArea(const QString& window)
{
    // Moving an edge keeps the size and setting a size keeps the top left corner, so the order of
    // xdotool's lines does not matter. With no answer the rectangle stays invalid, which trayIcon
    // relies on.
    QRect area;
    for (const QString& line : xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X="))
            area.moveLeft(value.toInt());
        else if (line.startsWith("Y="))
            area.moveTop(value.toInt());
        else if (line.startsWith("WIDTH="))
            area.setWidth(value.toInt());
        else if (line.startsWith("HEIGHT="))
            area.setHeight(value.toInt());
    }
    return area;
}

QStringList windowsOf(const QProcess& app)
{
    return xdotool({"search", "--onlyvisible", "--pid", QString::number(app.processId())})
        .split('\n', Qt::SkipEmptyParts);
}

QString trayIcon(const QProcess& app)
{
    for (const QString& window : windowsOf(app)) {
        const QRect area = windowArea(window);
        // The validity check drops a window that went between being listed and being measured; its
        // empty size would otherwise pass as small.
        if (area.isValid() && area.width() <= 48 && area.height() <= 48)
            return window;
    }
    return {};
}

namespace {

// The tray icon once the tray has taken it in; empty when it never came.
QString waitForTrayIcon(const QProcess& app)
{
    QString icon;
    for (QDeadlineTimer deadline(hangLimitMs()); icon.isEmpty() && !deadline.hasExpired(); QThread::msleep(100))
        icon = trayIcon(app);
    return icon;
}

void click(const QString& window, uint8_t button)
{
    XTestClient pointer;
    pointer.click(windowArea(window).center(), button);
    pointer.sync();
}

} // namespace

bool clickTrayIcon(const QProcess& app, uint8_t button)
{
    const QString icon = waitForTrayIcon(app);
    if (!icon.isEmpty())
        click(icon, button);
    return !icon.isEmpty();
}

bool openTrayMenu(const QProcess& app)
{
    const QString icon = waitForTrayIcon(app);
    if (icon.isEmpty())
        return false;
    // Taken before the click, since the menu is recognised only as a window of the app that is not
    // in this list.
    const QStringList before = windowsOf(app);
    click(icon, 3);
    bool menuShown = false;
    for (QDeadlineTimer deadline(hangLimitMs()); !menuShown && !deadline.hasExpired(); QThread::msleep(100)) {
        for (const QString& window : windowsOf(app))
            menuShown = menuShown || !before.contains(window);
    }
    return menuShown;
}

void saveScreen(XTestClient& screen, const QString& name)
{
    const QImage image = screenImage(screen);
    if (image.isNull())
        return;
    QDir().mkpath(screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
    image.save(screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/%1.png")).arg(name));
}

OstrelSession::OstrelSession()
    : environment_(QProcessEnvironment::systemEnvironment())
{
    const QString runtime = dir.file("runtime");
    QDir().mkpath(runtime);
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(configHome());
    QDir().mkpath(dataHome());
    QDir().mkpath(dir.file("cache"));
    environment_.insert("XDG_RUNTIME_DIR", runtime);
    environment_.insert("XDG_CONFIG_HOME", configHome());
    environment_.insert("XDG_DATA_HOME", dataHome());
    environment_.insert("XDG_CACHE_HOME", dir.file("cache"));
    // A platform chosen for the test program itself would otherwise be inherited by ostrel.
    environment_.remove("QT_QPA_PLATFORM");
}

OstrelSession::~OstrelSession()
{
    // Runs before the members are destroyed, so no process outlives the folders in dir that it
    // uses.
    for (auto& process : processes_) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
}

bool OstrelSession::waitForRecordingMovie() const
{
    for (QDeadlineTimer deadline(hangLimitMs()); !deadline.hasExpired(); QThread::msleep(100))
        if (!QDir(unsavedFolder()).entryList({"*.mov"}, QDir::Files).isEmpty())
            return true;
    return false;
}

void OstrelSession::addSettings(const QStringList& lines)
{
    QDir().mkpath(configHome() + "/Ostrel");
    QFile settings(configHome() + "/Ostrel/Ostrel.ini");
    // Asked before opening, because opening for append creates the file. The group header is
    // written once; lines from later calls fall under whichever group stands last in the file.
    const bool fresh = !settings.exists();
    if (!settings.open(QIODevice::Append))
        return;
    if (fresh)
        settings.write("[General]\n");
    for (const QString& line : lines)
        settings.write(line.toUtf8() + "\n");
}

QProcess& OstrelSession::start(const QStringList& arguments, const QString& standardErrorFile)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_);
    if (standardErrorFile.isEmpty()) {
        process->setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        // Forwards standard output only, which leaves standard error free to go to the file.
        process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process->setStandardErrorFile(standardErrorFile);
    }
    endWithThisProgram(*process);
    process->start(ostrel::test::builtOstrel(), arguments);
    process->waitForStarted();
    processes_.push_back(std::move(process));
    // The reference stays good when later starts grow the vector: that moves the unique_ptrs, not
    // the QProcess objects. A failed start is not reported here and shows as a process in the
    // NotRunning state.
    return *processes_.back();
}

bool OstrelSession::typeInto(const QString& titlePattern, const QString& keys)
{
    const QStringList windows = visibleWindows(titlePattern);
    if (windows.isEmpty())
        return false;
    typeIntoWindow(windows.first(), keys);
    return true;
}

void OstrelSession::typeIntoWindow(const QString& window, const QString& keys)
{
    // The qualifier is needed: the bare name would find this member again and recurse without end.
    test::typeIntoWindow(window, keys);
}

void OstrelSession::type(const QString& keys)
{
    xdotool({"key", "--clearmodifiers", keys});
}

bool typeUntilShown(OstrelSession& session, const QString& into, const QString& keys, const QString& shown)
{
    // Each round gives the window a while to come (a retry's interval, not
    // a limit: the keys go again until the hang limit).
    for (QDeadlineTimer deadline(hangLimitMs()); !deadline.hasExpired();) {
        // The result is ignored on purpose of the loop: if the window is not there yet, the next
        // round tries again.
        session.typeInto(into, keys);
        if (waitForWindow(shown, 6000))
            return true;
    }
    return false;
}

bool typeUntilEnded(QProcess& process, const QString& titlePattern, const QString& keys)
{
    for (QDeadlineTimer deadline(hangLimitMs()); process.state() != QProcess::NotRunning && !deadline.hasExpired();) {
        const QString window = visibleWindows(titlePattern).value(0);
        if (!window.isEmpty())
            typeIntoWindow(window, keys);
        // Waits for the end, at most 10 s before the keys go again and never beyond the deadline:
        // 60000 ms left gives 10000, 2500 gives 2500. The floor of 1 keeps a negative value out,
        // which QProcess would take as no limit.
        process.waitForFinished(int(std::min<qint64>(10000, std::max<qint64>(1, deadline.remainingTime()))));
    }
    if (process.state() != QProcess::NotRunning)
        printStacks(long(process.processId()), "ostrel did not end");
    return process.state() == QProcess::NotRunning;
}

bool waitForExit(QProcess& process)
{
    // The state comes first because waitForFinished returns false for a process that has already
    // ended.
    if (process.state() == QProcess::NotRunning || process.waitForFinished(hangLimitMs()))
        return true;
    printStacks(long(process.processId()), "ostrel did not end");
    return false;
}

namespace {

bool runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
    // The -y option overwrites an existing file instead of stopping to ask.
    ffmpeg.start("ffmpeg", QStringList{"-y", "-v", "error"} + arguments);
    return ffmpeg.waitForFinished(hangLimitMs()) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0;
}

bool encodeTestMovie(const QString& path, int seconds, const QString& size)
{
    const QString duration = QString::number(seconds);
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=30:duration=" + duration, "-f", "lavfi",
                      "-i", "sine=frequency=440:duration=" + duration, "-c:v", "libx264", "-preset", "ultrafast",
                      "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-f", "mov", path});
}

} // namespace

bool makeTestMovie(const QString& path, int seconds, const QString& size)
{
    // A long movie repeats a piece of ten seconds, copied rather than
    // encoded again: three minutes at 720p cost the encoder most of a
    // minute of a busy CPU. The copy plays, decodes and exports as one
    // encoded whole does.
    constexpr int pieceSeconds = 10;
    if (seconds <= pieceSeconds)
        return encodeTestMovie(path, seconds, size);
    const QString piece = path + ".piece.mov";
    // For 180 seconds, the 10 second piece is looped endlessly by -stream_loop -1 and -t 180 ends
    // the output; without -t the copy would not stop. The second command runs only if the piece
    // was made.
    const bool made = encodeTestMovie(piece, pieceSeconds, size)
        && runFfmpeg({"-stream_loop", "-1", "-i", piece, "-c", "copy", "-t", QString::number(seconds), "-f", "mov",
                      path});
    // Removed whether or not the movie was made, so a failure leaves no piece beside the target.
    QFile::remove(piece);
    return made;
}

} // namespace ostrel::test
