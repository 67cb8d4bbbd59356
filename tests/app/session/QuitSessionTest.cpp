// Quitting the real executable on a desktop like a user's (openbox and
// xcompmgr, with and without a trayer tray), typed and clicked from outside
// as a person does: the process must end, and a cancelled quit must leave it
// running and ask again next time. An export there keeps the terminal free
// of FFmpeg's own lines.

#include "OstrelSession.h"
#include "common/BuildFolder.h"
#include "common/DamagedMedia.h"
#include "common/EventLoopWait.h"
#include "model/ProjectState.h"
#include "storage/ProjectPackage.h"
#include "xdisplay/DesktopPrograms.h"
#include "xdisplay/ScreenImage.h"
#include "xdisplay/XTestClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>

namespace ostrel::test {
namespace {

// Pixels of a strong colour: the test movie's colour bars, where the app's
// own surfaces are greys.
int vividPixels(const std::vector<uint32_t>& pixels)
{
    return int(std::count_if(pixels.begin(), pixels.end(), [](uint32_t pixel) {
        const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        const int high = std::max({r, g, b}), low = std::min({r, g, b});
        return high > 120 && high - low > high * 5 / 8;
    }));
}

// The largest window shown under the title, and where it is: Qt names a
// window without a title of its own (a tooltip, a tray icon) after the
// application.
struct FoundWindow {
    QString id;
    QRect area;
};
FoundWindow largestWindow(const QString& title)
{
    FoundWindow largest;
    for (const QString& window : visibleWindows(title)) {
        const QRect area = windowArea(window);
        if (area.width() * area.height() > largest.area.width() * largest.area.height())
            largest = {window, area};
    }
    return largest;
}

// How many pixels of an area (clipped to the screen) two pictures of a
// screen of that size show alike.
int samePixels(const std::vector<uint32_t>& one, const std::vector<uint32_t>& other, const QRect& area, QSize size)
{
    const QRect screen(QPoint(0, 0), size);
    const QRect inside = area & screen;
    int same = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const size_t index = size_t(y) * size_t(screen.width()) + size_t(x);
            if (index < one.size() && index < other.size() && one[index] == other[index])
                ++same;
        }
    }
    return same;
}

// Picks the last item of the tray icon's menu, "Quit Ostrel".
bool quitFromTray(const QProcess& app)
{
    if (!openTrayMenu(app))
        return false;
    // Up from nothing selected wraps to the last item.
    xdotool({"key", "Up"});
    xdotool({"key", "Return"});
    return true;
}

// Whether the editor window's tab has loaded (it takes edits from then
// on): its timeline shows the clip, a blue bar across it 36 px above the
// window's bottom. Waits as long as the test may run.
bool tabLoaded(XTestClient& driver, const QString& window)
{
    const QPoint bar = driver.screenPosition(xcb_window_t(window.toULong()))
        + QPoint(windowArea(window).width() / 2, windowArea(window).height() - 36);
    return waitUntil([&] {
        const std::vector<uint32_t> pixels = driver.screenPixels();
        const size_t index = size_t(bar.y()) * size_t(driver.screenSize().width()) + size_t(bar.x());
        if (index >= pixels.size())
            return false;
        const int red = (pixels[index] >> 16) & 0xff, blue = pixels[index] & 0xff;
        return blue > red + 40;
    });
}

// Types the answer into the question until it closes: a window manager may
// hand the keyboard to the new window a moment after xdotool gave it, and
// a key typed in between is lost (the answer is one that a second press
// cannot make worse).
bool answerUntilClosed(OstrelSession& session, const QString& question, const QString& keys)
{
    for (QDeadlineTimer deadline(hangLimitMs()); !deadline.hasExpired();) {
        session.typeInto(question, keys);
        if (waitForNoWindow(question, 3000))
            return true;
    }
    return false;
}

// A window of the app that is not yet in known, once one shows: a window
// the app opened (not a tooltip or a toast, which are smaller); its id, or
// empty when none came within the limit or the app has ended.
QString waitForNewWindow(const QProcess& app, const QStringList& known, int timeoutMs = hangLimitMs())
{
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired() && !hasEnded(app); QThread::msleep(100)) {
        for (const QString& window : windowsOf(app)) {
            const QRect area = windowArea(window);
            if (!known.contains(window) && area.width() >= 150 && area.height() >= 80)
                return window;
        }
    }
    return {};
}

bool waitForWindowGone(const QProcess& app, const QString& window, int timeoutMs = hangLimitMs())
{
    for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(100)) {
        if (!windowsOf(app).contains(window))
            return true;
    }
    return false;
}

// Types the answer into a question of the app until it closes (see
// answerUntilClosed).
bool answerWindow(OstrelSession& session, const QProcess& app, const QString& question, const QString& keys)
{
    for (QDeadlineTimer deadline(hangLimitMs()); !deadline.hasExpired();) {
        session.typeIntoWindow(question, keys);
        if (waitForWindowGone(app, question, 3000))
            return true;
    }
    return false;
}

// Types keys into a window of the app until the window it brings shows
// (its id), for keys whose second press does no harm; empty once the window
// typed into has gone (or the app has ended) without bringing one.
QString typeUntilNewWindow(OstrelSession& session, const QProcess& app, const QString& into, const QString& keys)
{
    const QStringList known = windowsOf(app);
    for (QDeadlineTimer deadline(hangLimitMs()); !deadline.hasExpired() && windowsOf(app).contains(into);) {
        session.typeIntoWindow(into, keys);
        const QString shown = waitForNewWindow(app, known, 6000);
        if (!shown.isEmpty())
            return shown;
    }
    return {};
}

// The movies in a folder, finished or not (an export writes its unfinished
// movie under a name of its own beside the destination).
QStringList moviesIn(const QString& folder)
{
    return QDir(folder).entryList({"*.mp4"}, QDir::Files);
}

// The app's session on the test desktop, with or without the tray.
class DesktopSession : public ::testing::Test {
protected:
    virtual bool withTray() const = 0;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the test display";
        desktop = std::make_unique<DesktopPrograms>(qEnvironmentVariable("DISPLAY").toStdString(),
                                                    DesktopOptions{.compositor = true, .tray = withTray()});
        ASSERT_TRUE(desktop->ok()) << desktop->problem();
        ASSERT_EQ(desktop->trayRunning(), withTray());
    }

    // A saved project of the test movie, as the app writes one.
    QString savedProject(const QString& name)
    {
        const QString movie = session.dir.file(name + " source.mov");
        if (!makeTestMovie(movie))
            return {};
        const QString package = session.dir.file(name + ".ostrel");
        ProjectPackage::create(package, movie, std::nullopt, ProjectState{});
        return package;
    }

    // Where exports go: a folder of the test's own, the export panel's
    // starting folder.
    QString exportFolder()
    {
        const QString folder = session.dir.file("exports");
        if (!QFileInfo::exists(folder)) {
            QDir().mkpath(folder);
            session.addSettings({"exportDirectory=" + folder});
        }
        return folder;
    }

    // A 720p movie of that length at path (made once for the whole
    // program, copied for each use).
    QString longMovie(const QString& path, int seconds)
    {
        static const TempDir madeMovies;
        const QString made = madeMovies.file(QStringLiteral("%1 s source.mov").arg(seconds));
        if (!QFileInfo::exists(made) && !makeTestMovie(made, seconds, "1280x720"))
            return {};
        QFile::remove(path);
        return QFile::copy(made, path) ? path : QString();
    }

    // Exports the editor's tab as MP4, as a person does: Ctrl+E, then
    // Return on the sheet's Export button and Return in the file panel.
    // The sheet's window once the export is writing its movie, else empty.
    QString startExport(const QProcess& app, const QString& editor)
    {
        const QStringList windows = visibleWindows(editor);
        if (windows.isEmpty())
            return {};
        const QString sheet = typeUntilNewWindow(session, app, windows.first(), "ctrl+e");
        if (sheet.isEmpty())
            return {};
        // The file panel is a window of its own, titled as the sheet is: it
        // is told apart as the window the sheet's Return brought.
        const QString panel = typeUntilNewWindow(session, app, sheet, "Return");
        if (panel.isEmpty() || !answerWindow(session, app, panel, "Return"))
            return {};
        for (QDeadlineTimer deadline(hangLimitMs()); !deadline.hasExpired() && !hasEnded(app); QThread::msleep(50)) {
            if (!moviesIn(exportFolder()).isEmpty())
                return sheet;
        }
        return {};
    }

    // Ctrl+Q typed into the window; the question it brings.
    QString askToQuit(const QProcess& app, const QString& from)
    {
        const QString question = typeUntilNewWindow(session, app, from, "ctrl+q");
        if (!question.isEmpty()) {
            XTestClient screen;
            saveScreen(screen, QStringLiteral("session-quit-during-export"));
        }
        return question;
    }

    // "Quit anyway", after "Cancel" where the keyboard starts.
    void quitAnyway(const QString& question)
    {
        session.typeIntoWindow(question, "Tab");
        session.type("space");
    }

    // Starts the app and a recording of the display from its launcher, as
    // a person does; sets app once the recording's movie is being written.
    void startRecording(QProcess*& app)
    {
        session.addSettings({"permissionsPrimed=true"});
        app = &session.start();
        ASSERT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";
        ASSERT_TRUE(typeUntilShown(session, "^Ostrel$", "ctrl+n", "^Ostrel capture bar$")) << "the capture bar shows";
        ASSERT_TRUE(typeUntilShown(session, "^Ostrel capture bar$", "ctrl+1", "^Ostrel selection$"))
            << "the display overlay shows";
        XTestClient driver;
        ASSERT_TRUE(driver.ok());
        driver.click(QPoint(700, 500));
        driver.sync();
        ASSERT_TRUE(session.waitForRecordingMovie()) << "the recording never started";
    }

    // The process ended by itself, normally, and left nothing running.
    void expectEnded(QProcess& app, const char* how)
    {
        EXPECT_TRUE(waitForExit(app)) << how << ": the process still runs";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << how;
        EXPECT_EQ(app.exitCode(), 0) << how;
        if (app.state() == QProcess::NotRunning) {
            EXPECT_EQ(runningOstrels(), 0) << how;
        }
    }

    std::unique_ptr<DesktopPrograms> desktop;
    OstrelSession session;
};

class QuitSession : public DesktopSession, public ::testing::WithParamInterface<bool> {
protected:
    bool withTray() const override { return GetParam(); }

    // Answers the recording's quit question with "Quit anyway" (after
    // "Cancel", where the keyboard starts): the process ends normally and
    // the recording is discarded.
    void quitAnywayDiscardingTheRecording(QProcess& app, const QString& question, const char* how)
    {
        session.typeIntoWindow(question, "Tab");
        session.type("space");
        expectEnded(app, how);
        EXPECT_TRUE(QDir(session.unsavedFolder()).entryList({"*.mov"}, QDir::Files).isEmpty())
            << how << ": the discarded recording is gone";
    }
};

TEST_P(QuitSession, CtrlQWithASavedProjectOpenEndsTheProcess)
{
    const QString package = savedProject("Demo");
    ASSERT_FALSE(package.isEmpty());
    QProcess& app = session.start({package});
    ASSERT_TRUE(waitForWindow("^Demo$")) << "the project opens in a tab";
    EXPECT_TRUE(typeUntilEnded(app, "^Demo$", "ctrl+q")) << "Ctrl+Q in the editor with nothing unsaved";
    expectEnded(app, "Ctrl+Q in the editor with nothing unsaved");
}

TEST_P(QuitSession, UnsavedRecordingIsAskedAboutUntilDeletedAndThenStaysGone)
{
    QDir().mkpath(session.unsavedFolder());
    const QString title = "Ostrel 2026-12-15 10.00.00";
    const QString movie = session.unsavedFolder() + "/" + title + ".mov";
    ASSERT_TRUE(makeTestMovie(movie));
    const QString editor = "^Ostrel 2026-12-15 10\\.00\\.00$";
    const QString question = "^Ostrel$";

    QProcess& app = session.start();
    ASSERT_TRUE(waitForWindowOf(app, editor)) << "the unsaved recording opens in a tab at launch; " << howItEnded(app);
    EXPECT_TRUE(visibleWindows(question).isEmpty()) << "the launcher stays hidden";

    // Cancel leaves everything as it was, and the next Ctrl+Q asks again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(typeUntilShown(session, editor, "ctrl+q", question))
            << "round " << round << ": Ctrl+Q asks about the recording";
        EXPECT_TRUE(answerUntilClosed(session, question, "Escape"))
            << "round " << round << ": Cancel closes the question";
        EXPECT_EQ(app.state(), QProcess::Running) << "round " << round << ": Cancel keeps the app running";
        EXPECT_FALSE(visibleWindows(editor).isEmpty()) << "round " << round << ": the tab is still shown";
        EXPECT_TRUE(QFile::exists(movie));
    }

    ASSERT_TRUE(typeUntilShown(session, editor, "ctrl+q", question)) << "Ctrl+Q asks again after two cancels";
    // "Delete Recording": the buttons read Save…, Delete Recording, Cancel,
    // and the keyboard starts on Save….
    session.typeInto(question, "Tab");
    session.type("space");
    expectEnded(app, "Delete Recording");
    EXPECT_FALSE(QFile::exists(movie)) << "the recording left the unsaved folder";
    EXPECT_TRUE(QFile::exists(session.trashFiles() + "/" + title + ".mov")) << "the recording is in the trash";

    // A later start does not bring it back: the launcher shows instead.
    QProcess& again = session.start();
    ASSERT_TRUE(waitForWindowOf(again, question)) << "the launcher shows; " << howItEnded(again);
    EXPECT_TRUE(visibleWindows(editor).isEmpty()) << "the deleted recording came back";
    EXPECT_TRUE(typeUntilEnded(again, question, "ctrl+q")) << "Ctrl+Q in the launcher";
    expectEnded(again, "Ctrl+Q in the launcher");
}

TEST_P(QuitSession, LauncherWithRecentStillsQuitsFromItAndFromTheSettingsWindow)
{
    QStringList recents;
    for (const char* name : {"One", "Two", "Three"}) {
        const QString package = savedProject(name);
        ASSERT_FALSE(package.isEmpty());
        recents.append(package);
    }
    session.addSettings({"recentDocuments=" + recents.join(", ")});

    XTestClient screen;
    ASSERT_TRUE(screen.ok());
    for (const bool fromSettings : {false, true}) {
        QProcess& app = session.start();
        ASSERT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";
        // What the launcher itself holds: what the app drew, whenever the
        // compositing manager gets to putting it on the screen.
        FoundWindow launcher;
        int vivid = 0;
        for (QDeadlineTimer deadline(hangLimitMs()); vivid <= 2000 && !deadline.hasExpired(); QThread::msleep(100)) {
            launcher = largestWindow("^Ostrel$");
            vivid = vividPixels(screen.windowPixels(launcher.id.toUInt(), launcher.area.size()));
        }
        const bool stills = vivid > 2000;
        saveScreen(screen, QStringLiteral("session-launcher-stills-%1").arg(withTray() ? "tray" : "no-tray"));
        EXPECT_TRUE(stills) << "the recent cards show their stills (" << vivid << " vivid pixels); the launcher "
                            << launcher.id.toStdString() << " at " << launcher.area.x() << "," << launcher.area.y()
                            << " " << launcher.area.width() << "x" << launcher.area.height() << ", on the screen "
                            << vividPixels(screen.screenPixels()) << " vivid pixels, windows shown: "
                            << visibleWindows(".*").join(' ').toStdString();
        if (fromSettings) {
            ASSERT_TRUE(typeUntilShown(session, "^Ostrel$", "ctrl+comma", "^Ostrel Settings$"))
                << "the settings window opens";
            EXPECT_TRUE(typeUntilEnded(app, "^Ostrel Settings$", "ctrl+q")) << "Ctrl+Q in the settings window";
            expectEnded(app, "Ctrl+Q in the settings window");
        } else {
            EXPECT_TRUE(typeUntilEnded(app, "^Ostrel$", "ctrl+q")) << "Ctrl+Q in the launcher";
            expectEnded(app, "Ctrl+Q in the launcher");
        }
    }
}

// Closing the launcher: with a tray Ostrel stays there and the tray's menu
// quits it; without one, the last window closed is the way out.
TEST_P(QuitSession, ClosingTheLauncherThenTheTrayMenu)
{
    QProcess& app = session.start();
    ASSERT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";
    ASSERT_TRUE(session.typeInto("^Ostrel$", "alt+F4"));
    if (!withTray()) {
        expectEnded(app, "closing the only window without a tray");
        return;
    }
    EXPECT_TRUE(waitForNoWindow("^Ostrel$")) << "the launcher hides";
    EXPECT_EQ(app.state(), QProcess::Running) << "Ostrel stays in the tray";
    ASSERT_TRUE(quitFromTray(app)) << "no tray icon, or its menu never opened";
    expectEnded(app, "the tray's Quit Ostrel");
}

TEST_P(QuitSession, TrayMenuQuitsWithAProjectOpen)
{
    if (!withTray())
        GTEST_SKIP() << "needs the tray";
    const QString package = savedProject("Demo");
    ASSERT_FALSE(package.isEmpty());
    QProcess& app = session.start({package});
    ASSERT_TRUE(waitForWindow("^Demo$")) << "the project opens in a tab";
    ASSERT_TRUE(quitFromTray(app)) << "no tray icon, or its menu never opened";
    expectEnded(app, "the tray's Quit Ostrel");
}

// A running recording: the tray's Quit asks first; Cancel keeps it running
// and recording, and "Quit anyway" ends the process with its capture
// threads, display connections and audio streams, and drops the recording.
TEST_P(QuitSession, TrayQuitWhileRecordingAsksAndThenEndsEverything)
{
    if (!withTray())
        GTEST_SKIP() << "while recording the windows are hidden: the tray is the way to quit";
    QProcess* started = nullptr;
    ASSERT_NO_FATAL_FAILURE(startRecording(started));
    QProcess& app = *started;

    QStringList before = windowsOf(app); // the capture bar and the tray icon
    before.sort();
    ASSERT_TRUE(quitFromTray(app)) << "no tray icon, or its menu never opened";
    QString question = waitForNewWindow(app, before);
    ASSERT_FALSE(question.isEmpty()) << "quitting while recording asks first";
    // "Cancel", where the keyboard starts (Escape belongs to the recording).
    EXPECT_TRUE(answerWindow(session, app, question, "space")) << "Cancel closes the question";
    EXPECT_EQ(app.state(), QProcess::Running) << "Cancel keeps the app running";
    // The screen being recorded stays uncovered: once the app has gone on
    // to open and close the tray's menu, it shows what it showed before.
    ASSERT_TRUE(openTrayMenu(app)) << "the tray's menu opens after a cancelled quit";
    xdotool({"key", "Escape"});
    bool sameWindows = false;
    for (QDeadlineTimer deadline(hangLimitMs()); !sameWindows && !deadline.hasExpired(); QThread::msleep(100)) {
        QStringList now = windowsOf(app);
        now.sort();
        sameWindows = now == before;
    }
    EXPECT_TRUE(sameWindows) << "windows shown after the cancelled quit: "
                             << windowsOf(app).join(' ').toStdString() << ", before: " << before.join(' ').toStdString();
    EXPECT_FALSE(QDir(session.unsavedFolder()).entryList({"*.mov"}, QDir::Files).isEmpty())
        << "Cancel keeps the recording";

    ASSERT_TRUE(quitFromTray(app)) << "the tray's menu works after a cancelled quit";
    question = waitForNewWindow(app, before);
    ASSERT_FALSE(question.isEmpty()) << "the second quit asks again";
    quitAnywayDiscardingTheRecording(app, question, "Quit anyway while recording");
}

// The capture bar is a window of the app like the others: Ctrl+Q pressed
// there during a recording asks the same question, and "Quit anyway" ends
// the process normally with the recording discarded.
TEST_P(QuitSession, CtrlQOnTheCaptureBarWhileRecordingAsksAndEnds)
{
    QProcess* started = nullptr;
    ASSERT_NO_FATAL_FAILURE(startRecording(started));
    QProcess& app = *started;

    const QStringList before = windowsOf(app);
    XTestClient driver;
    ASSERT_TRUE(driver.ok());
    const QRect bar = largestWindow("^Ostrel capture bar$").area;
    ASSERT_FALSE(bar.isEmpty());
    const std::vector<uint32_t> unasked = driver.settledScreen([](const std::vector<uint32_t>&) { return true; });
    ASSERT_TRUE(session.typeInto("^Ostrel capture bar$", "ctrl+q"));
    const QString question = waitForNewWindow(app, before);
    ASSERT_FALSE(question.isEmpty()) << "Ctrl+Q on the capture bar asks first";

    // The question stands clear of the bar, whose clock goes on showing:
    // on screen the bar looks as it did before (but for the clock's digits).
    const QRect asked = windowArea(question);
    const std::vector<uint32_t> asking = driver.settledScreen([&](const std::vector<uint32_t>& now) {
        return samePixels(now, unasked, asked, driver.screenSize()) < asked.width() * asked.height() / 2;
    });
    saveScreen(driver, QStringLiteral("session-quit-question-over-recording-%1").arg(withTray() ? "tray" : "no-tray"));
    EXPECT_FALSE(asked.intersects(bar)) << "the question covers the capture bar";
    EXPECT_GE(samePixels(asking, unasked, bar, driver.screenSize()), bar.width() * bar.height() * 9 / 10)
        << "the capture bar does not show as it did while the question is open";
    quitAnywayDiscardingTheRecording(app, question, "Ctrl+Q on the capture bar, then Quit anyway");
}

// Quitting while an export runs asks first, in the run of questions of any
// quit: Cancel keeps the app and the export; "Quit anyway" stops the export
// (once every question is answered) and waits for it, so the process ends
// normally (it used to die in the GL driver) and leaves no unfinished
// movie. An unsaved recording is asked about next, and "Delete Recording"
// still puts it in the trash. Left open until the export has finished, the
// question goes (the sheet that closed under it used to take it along and
// abort the process).
struct ExportQuitCase {
    const char* name;
    bool unsavedRecording;
};

class QuitDuringExport : public DesktopSession, public ::testing::WithParamInterface<ExportQuitCase> {
protected:
    bool withTray() const override { return true; }

    // Starts the app with the input (a movie of that length) and sets app;
    // the editor's title pattern once its tab shows, else empty.
    QString openInput(int seconds)
    {
        exportFolder();
        if (unsaved()) {
            QDir().mkpath(session.unsavedFolder());
            if (longMovie(movie(), seconds).isEmpty())
                return {};
            app = &session.start();
        } else {
            const QString package = session.dir.file("Demo.ostrel");
            const QString source = longMovie(session.dir.file("Demo source.mov"), seconds);
            if (source.isEmpty())
                return {};
            ProjectPackage::create(package, source, std::nullopt, ProjectState{});
            app = &session.start({package});
        }
        const QString editor = unsaved() ? "^Ostrel 2026-12-15 10\\.00\\.00$" : "^Demo$";
        return waitForWindow(editor) ? editor : QString();
    }

    bool unsaved() const { return GetParam().unsavedRecording; }
    QString movie() const { return session.unsavedFolder() + "/Ostrel 2026-12-15 10.00.00.mov"; }
    QString exportedName() const
    {
        return unsaved() ? "Ostrel 2026-12-15 10.00.00 export.mp4" : "Demo export.mp4";
    }

    // After "Quit anyway": the unsaved recording's own question, answered
    // "Delete Recording" (Save…, Delete Recording, Cancel; the keyboard
    // starts on Save…).
    void deleteRecording(const QProcess& app, const QStringList& known)
    {
        if (!unsaved())
            return;
        const QString question = waitForNewWindow(app, known);
        ASSERT_FALSE(question.isEmpty()) << "the unsaved recording is asked about after the export";
        session.typeIntoWindow(question, "Tab");
        session.type("space");
    }

    // The input open in the app, its export writing: sets app and sheet.
    // Three minutes' export outlast the questions asked and answered
    // meanwhile also on a loaded machine (each typed key there may take
    // seconds to land); a shorter one is waited for.
    void startExporting(int seconds = 180)
    {
        const QString editor = openInput(seconds);
        ASSERT_FALSE(editor.isEmpty()) << "the input opens in a tab";
        sheet = startExport(*app, editor);
        ASSERT_FALSE(sheet.isEmpty()) << "the export never started writing";
    }

    void expectTrashed()
    {
        if (!unsaved())
            return;
        EXPECT_FALSE(QFile::exists(movie())) << "the recording left the unsaved folder";
        EXPECT_TRUE(QFile::exists(session.trashFiles() + "/Ostrel 2026-12-15 10.00.00.mov"));
    }

    QProcess* app = nullptr;
    QString sheet; // the export sheet's window
};

TEST_P(QuitDuringExport, CancelThenQuitAnywayStopsTheExportAndEndsCleanly)
{
    ASSERT_NO_FATAL_FAILURE(startExporting());

    QString question = askToQuit(*app, sheet);
    ASSERT_FALSE(question.isEmpty()) << "Ctrl+Q during an export asks first";
    // Cancel, where the keyboard starts.
    ASSERT_TRUE(answerWindow(session, *app, question, "space")) << "Cancel closes the question";
    EXPECT_EQ(app->state(), QProcess::Running) << "Cancel keeps the app running";
    ASSERT_FALSE(moviesIn(exportFolder()).contains(exportedName()))
        << "the export is still under way (a longer movie is needed)";
    EXPECT_FALSE(moviesIn(exportFolder()).isEmpty()) << "Cancel keeps the export writing";

    question = askToQuit(*app, sheet);
    ASSERT_FALSE(question.isEmpty()) << "the next Ctrl+Q asks again";
    const QStringList known = windowsOf(*app);
    quitAnyway(question);
    deleteRecording(*app, known);
    expectEnded(*app, "Quit anyway during an export");
    EXPECT_EQ(moviesIn(exportFolder()), QStringList()) << "the cancelled export left a movie";
    expectTrashed();
}

// With an unsaved recording, "Quit anyway" for the export and then Cancel
// on the recording's question calls the quit off, and so nothing it would
// have stopped has stopped: the export goes on writing. Left open until the
// export has finished, the export question no longer says what quitting
// does (it promises to remove a file that is finished): it goes, and the
// quit goes on as if it had never been needed. The sheet that closes under
// it takes nothing with it, and the finished file stays.
TEST_P(QuitDuringExport, ACancelledQuitKeepsTheExportAndItsQuestionGoesWhenItEnds)
{
    // This export runs to its end: at the smallest size, the lower frame
    // rate and the lowest quality each of its frames costs a fraction of the
    // default 1080p60's. It must still be under way once the questions are
    // answered, many more of them with an unsaved recording.
    session.addSettings({"exportResolution=720", "exportFps=30", "exportQuality=low"});
    ASSERT_NO_FATAL_FAILURE(startExporting(unsaved() ? 60 : 30));
    QString question = askToQuit(*app, sheet);
    ASSERT_FALSE(question.isEmpty()) << "Ctrl+Q during an export asks first";
    QStringList known = windowsOf(*app);
    if (unsaved()) {
        quitAnyway(question);
        const QString recordingQuestion = waitForNewWindow(*app, known);
        ASSERT_FALSE(recordingQuestion.isEmpty()) << "the unsaved recording is asked about next";
        // Cancel: Save…, Delete Recording, Cancel.
        session.typeIntoWindow(recordingQuestion, "Tab");
        session.type("Tab");
        session.type("space");
        ASSERT_TRUE(waitForWindowGone(*app, recordingQuestion)) << "Cancel closes the question";
        EXPECT_EQ(app->state(), QProcess::Running) << "Cancel keeps the app";
        ASSERT_FALSE(moviesIn(exportFolder()).isEmpty()) << "a quit that was cancelled stopped the export";
        ASSERT_FALSE(moviesIn(exportFolder()).contains(exportedName()))
            << "the export is still under way (a longer movie is needed)";
        question = askToQuit(*app, sheet);
        ASSERT_FALSE(question.isEmpty()) << "the next Ctrl+Q asks again";
        known = windowsOf(*app);
    }

    bool finished = false;
    for (QDeadlineTimer deadline(hangLimitMs()); !finished && !deadline.hasExpired(); QThread::msleep(100))
        finished = moviesIn(exportFolder()) == QStringList{exportedName()};
    ASSERT_TRUE(finished) << "the export never finished; the folder holds "
                          << moviesIn(exportFolder()).join(", ").toStdString();
    EXPECT_TRUE(waitForWindowGone(*app, question)) << "the stale export question stays open";
    if (unsaved()) {
        ASSERT_EQ(app->state(), QProcess::Running) << "the unsaved recording was not asked about";
        deleteRecording(*app, known);
    }
    expectEnded(*app, "the export ended under its question");
    EXPECT_EQ(moviesIn(exportFolder()), QStringList{exportedName()}) << "the finished export stays, alone";
    expectTrashed();
}

// Told to end by SIGTERM during an export, the app ends as its own quit
// does: the export stops and removes its unfinished movie, and the process
// returns 0.
TEST_P(QuitDuringExport, SigtermStopsTheExportAndEndsCleanly)
{
    ASSERT_NO_FATAL_FAILURE(startExporting());
    ::kill(pid_t(app->processId()), SIGTERM);
    expectEnded(*app, "SIGTERM during an export");
    EXPECT_EQ(moviesIn(exportFolder()), QStringList()) << "the stopped export left a movie";
    if (unsaved()) {
        EXPECT_TRUE(QFile::exists(movie())) << "the unsaved recording stays for the next start";
    }
}

// Told to end by SIGTERM while recording (a logout, a shutdown), the app
// stops the recording as the stop key does and ends normally: the movie
// and its metadata with the pointer's path are kept, and the recording
// comes back whole as an unsaved recording at the next start.
TEST_P(QuitSession, SigtermWhileRecordingKeepsTheWholeRecording)
{
    QProcess* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(startRecording(app));
    // The pointer moves while pictures are written.
    const QString movie = QDir(session.unsavedFolder()).entryInfoList({"*.mov"}, QDir::Files).value(0).filePath();
    XTestClient pointer;
    ASSERT_TRUE(pointer.ok());
    int step = 0;
    for (QDeadlineTimer deadline(hangLimitMs()); QFileInfo(movie).size() < 100000 && !deadline.hasExpired(); ++step) {
        pointer.moveTo(QPoint(300 + (step % 40) * 10, 300 + (step % 7) * 20));
        pointer.sync();
        QThread::msleep(20);
    }
    ASSERT_GE(QFileInfo(movie).size(), 100000) << "the recording writes no pictures";
    ::kill(pid_t(app->processId()), SIGTERM);
    expectEnded(*app, "SIGTERM while recording");
    const QStringList movies = QDir(session.unsavedFolder()).entryList({"*.mov"}, QDir::Files);
    ASSERT_EQ(movies.size(), 1) << "the recording is kept";
    const QString base = QFileInfo(movies[0]).completeBaseName();
    QFile metadata(session.unsavedFolder() + "/" + base + ".json");
    ASSERT_TRUE(metadata.open(QIODevice::ReadOnly)) << "no metadata beside the movie";
    const QJsonArray moves = QJsonDocument::fromJson(metadata.readAll()).object().value("moves").toArray();
    EXPECT_GE(moves.size(), 2) << "the metadata holds no pointer path";

    QProcess& again = session.start();
    EXPECT_TRUE(waitForWindow("^" + QString(base).replace(".", "\\.") + "$"))
        << "the recording opens in a tab at the next start";
    EXPECT_TRUE(visibleWindows("^Ostrel$").isEmpty()) << "the recording was told about as broken";
    EXPECT_EQ(again.state(), QProcess::Running);
}

// Told to end by SIGTERM (a logout) with edits on a recording never saved,
// the app cannot ask: the edits are kept beside the recording, and the
// next start shows the recording as the user left it: cropped, with its
// annotation, gradient background and intro. Saved then, the project holds
// them and nothing of the recording is left in the unsaved folder.
TEST_P(QuitSession, SigtermKeepsTheEditsOfAnUnsavedRecordingForTheNextStart)
{
    if (!withTray())
        GTEST_SKIP() << "the tray makes no difference here";
    QDir().mkpath(session.unsavedFolder());
    const QString title = "Ostrel 2026-12-15 10.00.00";
    const QString movie = session.unsavedFolder() + "/" + title + ".mov";
    ASSERT_TRUE(makeTestMovie(movie));
    const QString editor = "^Ostrel 2026-12-15 10\\.00\\.00$";
    const QString projects = session.dir.file("projects");
    QDir().mkpath(projects);
    session.addSettings({"projectDirectory=" + projects});

    QProcess& app = session.start();
    ASSERT_TRUE(waitForWindowOf(app, editor)) << "the unsaved recording opens in a tab; " << howItEnded(app);
    XTestClient driver;
    ASSERT_TRUE(driver.ok());
    const QString window = visibleWindows(editor).value(0);
    const QPoint origin = driver.screenPosition(xcb_window_t(window.toULong()));
    const int width = windowArea(window).width();
    ASSERT_TRUE(tabLoaded(driver, window)) << "the tab never loaded";
    // Places in the window: the toolbar at its top left, the inspector (its
    // tabs and controls) at its right edge.
    const auto at = [&](int x, int y) { return origin + QPoint(x < 0 ? width + x : x, y); };
    // A click as a person gives it: once the pointer's hover has shown, and
    // the next only once what it set off has shown.
    std::vector<uint32_t> beforeLastClick;
    const auto click = [&](QPoint point) {
        driver.moveTo(point);
        beforeLastClick = driver.settledScreen([](const std::vector<uint32_t>&) { return true; });
        driver.click(point);
        driver.settledScreen([&](const std::vector<uint32_t>& now) { return now != beforeLastClick; });
    };
    // A click on a control the last click brought up, once the screen shows
    // it where it is clicked: a busy app may show the click's first effects
    // (a tab lit) before the page it opened, and a press handed over before
    // that page is laid out lands on nothing.
    const int screenWidth = driver.screenSize().width();
    const auto clickOnceShown = [&](QPoint point) {
        driver.settledScreen([&](const std::vector<uint32_t>& now) {
            for (int y = point.y() - 6; y <= point.y() + 6; ++y) {
                for (int x = point.x() - 20; x <= point.x() + 20; ++x) {
                    const std::size_t index = std::size_t(y) * std::size_t(screenWidth) + std::size_t(x);
                    if (index < now.size() && index < beforeLastClick.size() && now[index] != beforeLastClick[index])
                        return true;
                }
            }
            return false;
        });
        click(point);
    };

    click(at(75, 82));             // the toolbar's Annotation
    click(at(619, 478));           // placed on the canvas
    click(at(-343, 130));          // the inspector's look tab
    clickOnceShown(at(-197, 156)); // Background: Gradient
    click(at(-343, 202));          // the animation tab
    const QStringList known = windowsOf(app);
    clickOnceShown(at(-161, 250)); // Intro: the effect's menu
    const QString menu = waitForNewWindow(app, known);
    ASSERT_FALSE(menu.isEmpty()) << "the intro's menu never opened";
    session.type("Down"); // None, Fade, Slide
    session.type("Down");
    session.type("Return");
    ASSERT_TRUE(waitForWindowGone(app, menu)) << "the intro's menu stays open";
    click(at(33, 82)); // the toolbar's Crop
    ASSERT_TRUE(waitForWindow("^Crop video$")) << "the crop sheet never opened";
    const QString sheet = visibleWindows("^Crop video$").value(0);
    const QPoint sheetOrigin = driver.screenPosition(xcb_window_t(sheet.toULong()));
    const QSize sheetSize = windowArea(sheet).size();
    // The picture's right edge pulled in once the picture shows, then
    // Confirm once the sheet shows the part cut off dimmed. A place in the
    // part cut off, in the test picture's bright right-hand bar.
    const QPoint handle = sheetOrigin + QPoint(sheetSize.width() - 25, sheetSize.height() / 2);
    const std::size_t cut = std::size_t(handle.y() - 80) * std::size_t(screenWidth) + std::size_t(handle.x() - 100);
    const auto brightness = [](uint32_t pixel) { return ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff); };
    const auto pictureShown = [&](const std::vector<uint32_t>& now) {
        return cut < now.size() && brightness(now[cut]) > 300;
    };
    const std::vector<uint32_t> shown = driver.settledScreen(pictureShown);
    ASSERT_TRUE(pictureShown(shown)) << "the crop sheet never showed the picture";
    driver.drag(handle, handle - QPoint(260, 0));
    const auto cutOff = [&](const std::vector<uint32_t>& now) {
        return cut < now.size() && brightness(now[cut]) * 10 < brightness(shown[cut]) * 7;
    };
    ASSERT_TRUE(cutOff(driver.settledScreen(cutOff))) << "the crop sheet never showed the edge pulled in";
    click(sheetOrigin + QPoint(sheetSize.width() - 51, sheetSize.height() - 28));
    ASSERT_TRUE(waitForNoWindow("^Crop video$")) << "Confirm leaves the crop sheet open";
    saveScreen(driver, "session-unsaved-edits");

    ::kill(pid_t(app.processId()), SIGTERM);
    expectEnded(app, "SIGTERM with an edited unsaved recording");
    const QString kept = session.unsavedFolder() + "/" + title + " project.json";
    EXPECT_TRUE(QFile::exists(kept)) << "the edits were not kept";

    // The next start shows them; saved, the project holds them.
    QProcess& again = session.start();
    ASSERT_TRUE(waitForWindowOf(again, editor)) << "the recording opens at the next start; " << howItEnded(again);
    ASSERT_TRUE(tabLoaded(driver, visibleWindows(editor).value(0))) << "the tab never loaded at the next start";
    saveScreen(driver, "session-unsaved-edits-next-start");
    ASSERT_TRUE(typeUntilShown(session, editor, "ctrl+q", "^Ostrel$")) << "Ctrl+Q asks about the recording";
    // "Save…", where the keyboard starts, then the save panel's Save.
    const QStringList beforeSave = windowsOf(again);
    session.typeInto("^Ostrel$", "Return");
    const QString panel = waitForNewWindow(again, beforeSave);
    ASSERT_FALSE(panel.isEmpty()) << "Save… opens no save panel";
    ASSERT_TRUE(answerWindow(session, again, panel, "Return")) << "the save panel stays";
    expectEnded(again, "Ctrl+Q, Save…");
    QFile project(projects + "/" + title + ".ostrel/project.json");
    ASSERT_TRUE(project.open(QIODevice::ReadOnly)) << "no project was saved";
    const QJsonObject state = QJsonDocument::fromJson(project.readAll()).object();
    EXPECT_GT(state.value("cropRight").toDouble(), 0.1) << "the crop was lost";
    EXPECT_EQ(state.value("annotations").toArray().size(), 1) << "the annotation was lost";
    EXPECT_EQ(state.value("settings").toObject().value("bgType").toString(), "gradient") << "the background was lost";
    EXPECT_EQ(state.value("settings").toObject().value("enterAnimation").toString(), "slide") << "the intro was lost";
    EXPECT_EQ(QDir(session.unsavedFolder()).entryList(QDir::Files), QStringList())
        << "the saved recording left files in the unsaved folder";
}

// A recording killed before its first picture reached the disk holds
// nothing to edit: it is told about once at the next start, with a choice.
// Kept, it is not told about again; moved to the Trash, it is there.
TEST_P(QuitSession, ARecordingWithoutPicturesIsToldOnceAndCanGoToTheTrash)
{
    if (!withTray())
        GTEST_SKIP() << "the tray makes no difference here";
    const QString whole = session.dir.file("whole.mov");
    ASSERT_TRUE(makeTestMovie(whole));
    QDir().mkpath(session.unsavedFolder());
    const QString title = "Ostrel 2026-12-15 11.00.00";
    const QString movie = session.unsavedFolder() + "/" + title + ".mov";
    killedBeforeItsFirstFragment(whole, movie);
    const QString question = "^Ostrel$"; // the question box, before any launcher

    // Kept: Move to Trash, Keep (the keyboard starts on Move to Trash).
    QProcess& first = session.start();
    ASSERT_TRUE(waitForWindow(question)) << "the recording is told about";
    XTestClient screen;
    saveScreen(screen, "session-recording-without-pictures");
    const QString box = largestWindow(question).id;
    session.typeIntoWindow(box, "Tab");
    session.type("space");
    ASSERT_TRUE(waitForWindowGone(first, box)) << "Keep closes the question";
    EXPECT_TRUE(QFile::exists(movie)) << "Keep keeps the files";
    ASSERT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";
    EXPECT_TRUE(typeUntilEnded(first, "^Ostrel$", "ctrl+q")) << "Ctrl+Q in the launcher";
    expectEnded(first, "Ctrl+Q in the launcher");

    // Told once: the next start shows the launcher and nothing else.
    QProcess& second = session.start();
    ASSERT_TRUE(waitForWindow("^Ostrel$")) << "the launcher shows";
    const QString launcher = largestWindow("^Ostrel$").id;
    EXPECT_EQ(visibleWindows("^Ostrel$").size(), 1) << "the kept recording was told about again";
    EXPECT_TRUE(typeUntilEnded(second, "^Ostrel$", "ctrl+q")) << "Ctrl+Q in the launcher";
    expectEnded(second, "Ctrl+Q in the launcher");
    EXPECT_FALSE(launcher.isEmpty());

    // A second one, moved to the Trash with its files.
    const QString other = "Ostrel 2026-12-15 12.00.00";
    const QString otherMovie = session.unsavedFolder() + "/" + other + ".mov";
    killedBeforeItsFirstFragment(whole, otherMovie);
    QFile(session.unsavedFolder() + "/" + other + ".json").open(QIODevice::WriteOnly);
    QProcess& third = session.start();
    ASSERT_TRUE(waitForWindow(question)) << "the new one is told about";
    const QString trashBox = largestWindow(question).id;
    session.typeIntoWindow(trashBox, "space");
    ASSERT_TRUE(waitForWindowGone(third, trashBox)) << "Move to Trash closes the question";
    EXPECT_FALSE(QFile::exists(otherMovie)) << "the movie left the unsaved folder";
    EXPECT_TRUE(QFile::exists(session.trashFiles() + "/" + other + ".mov")) << "the movie is in the Trash";
    EXPECT_TRUE(QFile::exists(session.trashFiles() + "/" + other + ".json")) << "its metadata went with it";
    EXPECT_TRUE(QFile::exists(movie)) << "the kept one stays";
}

// Ctrl+Q on the capture bar with an unsaved recording in a tab shows the
// editor to ask about it; Cancel puts the editor away again, as it was for
// the capture (a display recording started next would show it).
TEST_P(QuitSession, ACancelledQuitFromTheCaptureBarLeavesTheEditorHidden)
{
    if (!withTray())
        GTEST_SKIP() << "the tray makes no difference here";
    session.addSettings({"permissionsPrimed=true"});
    QDir().mkpath(session.unsavedFolder());
    ASSERT_TRUE(makeTestMovie(session.unsavedFolder() + "/Ostrel 2026-12-15 10.00.00.mov"));
    const QString editor = "^Ostrel 2026-12-15 10\\.00\\.00$";
    QProcess& app = session.start();
    ASSERT_TRUE(waitForWindow(editor)) << "the unsaved recording opens in a tab";
    ASSERT_TRUE(typeUntilShown(session, editor, "ctrl+n", "^Ostrel capture bar$")) << "the capture bar shows";
    ASSERT_TRUE(waitForNoWindow(editor)) << "the editor steps aside for the capture";

    ASSERT_TRUE(typeUntilShown(session, "^Ostrel capture bar$", "ctrl+q", "^Ostrel$")) << "Ctrl+Q asks";
    EXPECT_FALSE(visibleWindows(editor).isEmpty()) << "the tab asked about is shown";
    // Cancel: Save…, Delete Recording, Cancel.
    const QString question = largestWindow("^Ostrel$").id;
    session.typeIntoWindow(question, "Tab");
    session.type("Tab");
    session.type("space");
    ASSERT_TRUE(waitForWindowGone(app, question)) << "Cancel closes the question";
    EXPECT_TRUE(waitForNoWindow(editor)) << "the editor stays on screen during the capture";
    XTestClient screen;
    saveScreen(screen, "session-cancelled-quit-from-capture-bar");
    EXPECT_FALSE(visibleWindows("^Ostrel capture bar$").isEmpty()) << "the capture bar stays";
    EXPECT_EQ(app.state(), QProcess::Running);
}

// A recording made while another tab exports: the bar opened from the
// export sheet takes clicks, the recording opens in a tab of its own that
// takes the keyboard and its own sheet, and the exporting tab's sheet stays
// with that tab (out of sight) rather than holding up the whole window.
class RecordDuringExport : public QuitDuringExport {};

TEST_P(RecordDuringExport, TheNewTabIsUsableAndTheSheetStaysWithItsTab)
{
    session.addSettings({"permissionsPrimed=true", "recordingCountdown=0"});
    ASSERT_NO_FATAL_FAILURE(startExporting());
    XTestClient driver;
    ASSERT_TRUE(driver.ok());
    bool sheetId = false;
    const xcb_window_t exportSheet = xcb_window_t(sheet.toULong(&sheetId));
    ASSERT_TRUE(sheetId);

    ASSERT_TRUE(typeUntilShown(session, "^Export$", "ctrl+n", "^Ostrel capture bar$")) << "the capture bar shows";
    // The bar's first mode button, Display, clicked: 52 px of shadow room,
    // then the capsule's 12 px padding around its 56 × 42 buttons.
    const QRect bar = largestWindow("^Ostrel capture bar$").area;
    QString overlay;
    // Clicked again while no overlay shows, until the limit of the test.
    for (QDeadlineTimer deadline(hangLimitMs()); overlay.isEmpty() && !deadline.hasExpired();) {
        driver.click(bar.topLeft() + QPoint(52 + 12 + 28, 52 + 12 + 21));
        driver.sync();
        if (waitForWindow("^Ostrel selection$", 6000))
            overlay = visibleWindows("^Ostrel selection$").value(0);
    }
    saveScreen(driver, "session-record-during-export-bar");
    ASSERT_FALSE(overlay.isEmpty()) << "the capture bar took no click during the export";
    driver.click(QPoint(700, 500));
    driver.sync();
    ASSERT_TRUE(session.waitForRecordingMovie()) << "the recording never started";
    ASSERT_TRUE(waitForNoWindow("^Ostrel selection$"));
    driver.pressStopKey();
    const QString recordingTab = "^Ostrel [0-9]{4}-";
    ASSERT_TRUE(waitForWindow(recordingTab)) << "the recording opens in the editor";
    saveScreen(driver, "session-record-during-export-new-tab");
    EXPECT_FALSE(moviesIn(exportFolder()).contains(exportedName())) << "the export is still under way (a longer movie is needed)";
    EXPECT_FALSE(driver.isViewable(exportSheet)) << "the other tab's sheet shows over the new tab";

    // The new tab takes the keyboard: its own export sheet opens, and goes.
    const QString editor = visibleWindows(recordingTab).value(0);
    const QString ownSheet = typeUntilNewWindow(session, *app, editor, "ctrl+e");
    ASSERT_FALSE(ownSheet.isEmpty()) << "the editor ignores the keyboard while the other tab exports";
    EXPECT_NE(ownSheet, sheet);
    EXPECT_FALSE(driver.isViewable(exportSheet));
    for (QDeadlineTimer deadline(hangLimitMs()); !deadline.hasExpired() && !visibleWindows("^Export$").isEmpty();) {
        session.typeIntoWindow(ownSheet, "Escape");
        waitForNoWindow("^Export$", 3000);
    }
    EXPECT_TRUE(visibleWindows("^Export$").isEmpty()) << "Escape closes the new tab's sheet";

    // The recording's tab closed (its recording deleted): the exporting tab
    // is back, its sheet with it, and the sheet answers Escape as its
    // "Cancel export" does, with a question.
    const QString question = typeUntilNewWindow(session, *app, editor, "ctrl+w");
    ASSERT_FALSE(question.isEmpty()) << "closing the recording's tab asks";
    session.typeIntoWindow(question, "Tab");  // Save…, Delete Recording, Cancel
    session.type("space");
    ASSERT_TRUE(waitForWindow("^Demo$")) << "the exporting tab is back";
    bool sheetBack = false;
    for (QDeadlineTimer deadline(hangLimitMs()); !sheetBack && !deadline.hasExpired(); QThread::msleep(50))
        sheetBack = driver.isViewable(exportSheet);
    ASSERT_TRUE(sheetBack) << "its sheet did not come back";
    EXPECT_FALSE(moviesIn(exportFolder()).contains(exportedName())) << "the export is still under way";
    const QString cancelQuestion = typeUntilNewWindow(session, *app, sheet, "Escape");
    saveScreen(driver, "session-record-during-export-back");
    EXPECT_FALSE(cancelQuestion.isEmpty()) << "the sheet ignores Escape";
    EXPECT_EQ(app->state(), QProcess::Running);
}

// The app's standard error as a person's terminal shows it: a GIF export
// through the sheet writes none of FFmpeg's own lines (a line per frame's
// palette, the encoders' summaries), which come as "[name @ 0x…] text".
class ExportSession : public DesktopSession {
protected:
    bool withTray() const override { return true; }
};

TEST_F(ExportSession, AGifExportWritesNoLinesOfFfmpegToStandardError)
{
    const QString folder = exportFolder();
    session.addSettings({"exportContainer=gif", "exportFps=10", "exportResolution=720"});
    const QString package = savedProject("Demo");
    ASSERT_FALSE(package.isEmpty());
    const QString errors = session.dir.file("standard error.txt");
    QProcess& app = session.start({package}, errors);
    ASSERT_TRUE(waitForWindow("^Demo$")) << "the project opens in a tab";
    const QString sheet = typeUntilNewWindow(session, app, visibleWindows("^Demo$").value(0), "ctrl+e");
    ASSERT_FALSE(sheet.isEmpty()) << "the export sheet shows";
    // The file panel is told apart as the window the sheet's Return brought.
    const QString panel = typeUntilNewWindow(session, app, sheet, "Return");
    ASSERT_FALSE(panel.isEmpty()) << "the file panel shows";
    ASSERT_TRUE(answerWindow(session, app, panel, "Return"));
    // The GIF takes its name once it is whole.
    const QString gif = folder + "/Demo export.gif";
    bool written = false;
    for (QDeadlineTimer deadline(hangLimitMs()); !written && !deadline.hasExpired() && !hasEnded(app);
         QThread::msleep(100))
        written = QFileInfo::exists(gif);
    ASSERT_TRUE(written) << "no GIF came; the folder holds " << QDir(folder).entryList(QDir::Files).join(", ").toStdString();
    ::kill(pid_t(app.processId()), SIGTERM);
    expectEnded(app, "SIGTERM after the export");

    QFile file(errors);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(file.readAll());
    const QRegularExpression ffmpegLine(QStringLiteral(R"(\[[^\]\n]+ @ 0x[0-9a-f]+\])"));
    EXPECT_FALSE(ffmpegLine.match(said).hasMatch()) << "standard error:\n" << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(WithTray, RecordDuringExport, ::testing::Values(ExportQuitCase{"SavedProject", false}),
                         [](const ::testing::TestParamInfo<ExportQuitCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Desktop, QuitSession, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithTray" : "WithoutTray";
                         });

INSTANTIATE_TEST_SUITE_P(WithTray, QuitDuringExport,
                         ::testing::Values(ExportQuitCase{"SavedProject", false},
                                           ExportQuitCase{"UnsavedRecording", true}),
                         [](const ::testing::TestParamInfo<ExportQuitCase>& info) { return info.param.name; });

} // namespace
} // namespace ostrel::test
