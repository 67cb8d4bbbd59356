// Pure decisions of the shell, as tables: the tab model, time and version
// texts, card and window placement, the recent list and permissions.

#include "app/AboutWindow.h"
#include "app/AppMenus.h"
#include "app/EditedText.h"
#include "app/EditorRegistry.h"
#include "app/EditorTabsModel.h"
#include "app/KeptEdits.h"
#include "app/PermissionsModel.h"
#include "app/PermissionsWindow.h"
#include "app/RecentClipCard.h"
#include "app/SettingsWindow.h"
#include "app/TabPreviewController.h"
#include "platform/desktop/AppNotifications.h"
#include "editor/EditorModel.h"
#include "platform/desktop/AppSettings.h"
#include "storage/ProjectStateFile.h"
#include "storage/RecentDocuments.h"
#include "storage/RecordingStore.h"

#include "AppFixture.h"
#include "common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using namespace ostrel;
using ostrel::test::FakeProbes;

namespace {

// Drives the shell's static helpers and small models directly and compares their answers with
// worked values, with no window opened. The two path helpers here make the recordings: a bare
// movie has no project path, while a package is its folder plus the movie inside it, so the tab
// tests run on paths that need not exist. Tests of the recent list, kept edits and edited times do
// create files, since those answers depend on the disk. Settings, the recent list and the
// installed probes are shared by the whole process, so the tests that touch them clear what they
// use before reading it and again at the end.
Recording movie(const QString& path) { return Recording{path, std::nullopt}; }
// The tab model must arrive at this same movie path by itself when a project is created, because
// whole recordings are compared with this one below.
Recording package(const QString& path) { return Recording{path + "/video.mov", path}; }

QStringList titles(const EditorTabsModel& model)
{
    QStringList out;
    for (const auto& tab : model.tabs())
        out.append(tab.title());
    return out;
}

TEST(EditorTabsModelTest, OpeningSelectsExistingFillsEmptyOrAppends)
{
    EditorTabsModel model;
    EXPECT_FALSE(model.selectedTab());
    model.openOrSelect(movie("/u/Clip 1.mov"));
    model.openOrSelect(package("/p/Team Sync.ostrel"));
    model.openOrSelect(movie("/u/Clip 3.mov"));
    EXPECT_EQ(titles(model), QStringList({"Clip 1", "Team Sync", "Clip 3"}));
    // Clip 3 is selected at this point, so reopening Clip 1 has to move the selection back to the
    // first tab.
    const QUuid first = model.tabs()[0].id;

    model.openOrSelect(movie("/u/Clip 1.mov")); // already open: selected, nothing added
    EXPECT_EQ(model.selectedID(), first);
    EXPECT_EQ(model.tabs().size(), 3);

    // With index 1 selected, an insert beside the selection would put the new tab at index 2; the
    // test wants it last, at index 3.
    model.select(model.tabs()[1].id); // appending happens at the right end
    model.openOrSelect(movie("/u/Clip 4.mov"));
    EXPECT_EQ(titles(model).last(), "Clip 4");
    EXPECT_EQ(model.selectedID(), model.tabs().last().id);

    EditorTabsModel empty;
    empty.appendEmptyTab();
    EXPECT_EQ(titles(empty), QStringList({"New tab"}));
    empty.openOrSelect(movie("/u/Clip 9.mov")); // the selected empty tab is filled
    EXPECT_EQ(titles(empty), QStringList({"Clip 9"}));
}

TEST(EditorTabsModelTest, ClosingRepairsTheSelection)
{
    // The first two columns index the three tabs a, b, c; the last indexes the two that remain.
    // Closing b while it is selected leaves a, c and selects index 1, which is c. Closing a while
    // c is selected moves c from index 2 to index 1, so the number changes although the tab does
    // not.
    const struct {
        int close;
        int selectedBefore;
        std::optional<int> selectedAfter; // index into the remaining tabs
    } cases[] = {
        {1, 1, 1},          // middle selected: its right neighbour
        {2, 2, 1},          // rightmost selected: its left neighbour
        {0, 2, 1},          // another tab: selection stays on the same tab
    };
    for (const auto& c : cases) {
        EditorTabsModel model;
        for (const char* name : {"/a.mov", "/b.mov", "/c.mov"})
            model.openOrSelect(movie(name));
        model.select(model.tabs()[c.selectedBefore].id);
        model.close(model.tabs()[c.close].id);
        // An assertion that stops the test, because the next line indexes into the remaining tabs.
        ASSERT_EQ(model.tabs().size(), 2);
        EXPECT_EQ(model.selectedID(), model.tabs()[*c.selectedAfter].id) << c.close;
    }
    EditorTabsModel model;
    model.openOrSelect(movie("/only.mov"));
    const auto undo = model.tabs()[0].undoStack;
    model.close(QUuid::createUuid()); // unknown id: nothing changes
    EXPECT_EQ(model.tabs().size(), 1);
    model.close(model.tabs()[0].id);
    EXPECT_TRUE(model.tabs().isEmpty());
    // With no tab left the selection is empty, not the id of the closed tab.
    EXPECT_FALSE(model.selectedID());
}

TEST(EditorTabsModelTest, ANewProjectReplacesTheTabsRecordingKeepingIdAndUndo)
{
    EditorTabsModel model;
    model.openOrSelect(movie("/u/M.mov"));
    // A copy, so that the id and undo stack from before the signal are still there to compare
    // afterwards.
    const EditorTabsModel::Tab before = model.tabs()[0];
    // The model hears of the project through the shared notifications, not through a call, and has
    // swapped the recording by the time emit returns.
    emit AppNotifications::instance().ostrelProjectCreated("/u/M.mov", "/p/P.ostrel");
    const EditorTabsModel::Tab after = model.tabs()[0];
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.undoStack, before.undoStack);
    EXPECT_EQ(after.recording, package("/p/P.ostrel"));
    // The tab must now be found under its project identity; a lookup by the old movie would add a
    // second tab for the same project.
    model.openOrSelect(package("/p/P.ostrel"));
    EXPECT_EQ(model.tabs().size(), 1);

    // Two signals that must change nothing: one names a movie no tab holds, the other gives an
    // empty project path.
    emit AppNotifications::instance().ostrelProjectCreated("/nothing.mov", "/p/Q.ostrel");
    emit AppNotifications::instance().ostrelProjectCreated("/p/P.ostrel", "");
    EXPECT_EQ(model.tabs()[0].recording, package("/p/P.ostrel"));
}

TEST(ShellTextTest, DurationsAsMinutesAndSeconds)
{
    // Seconds are rounded before they are split, so 59.5 becomes 60 and reads 1:00, not 0:60.
    // Minutes are not carried into hours: 3725 is 62 * 60 + 5. Lengths that are not finite read as
    // zero.
    const std::pair<double, const char*> cases[] = {
        {0.4, "0:00"}, {0.5, "0:01"}, {59.5, "1:00"}, {3725, "62:05"},
        {std::numeric_limits<double>::infinity(), "0:00"}, {std::numeric_limits<double>::quiet_NaN(), "0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(RecentClipCard::timeString(seconds), text) << seconds;
}

TEST(ShellTextTest, VersionLine)
{
    // The build number may be missing, but without a version the whole line is empty, even when a
    // build number is given.
    EXPECT_EQ(AboutWindow::versionText(QString("1.4"), QString("212")), "Version 1.4 (212)");
    EXPECT_EQ(AboutWindow::versionText(QString("1.4"), std::nullopt), "Version 1.4");
    EXPECT_EQ(AboutWindow::versionText(std::nullopt, QString("212")), "");
    EXPECT_TRUE(AboutWindow::updatesMessage().contains("package manager"));
}

TEST(ShellTextTest, EditedTimesInEnglish)
{
    // A fixed moment keeps the table independent of the clock. Offsets are seconds from it,
    // negative for the past, and each text uses the largest whole unit: -14 * 86400 reads as 2
    // weeks, not 14 days.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const std::pair<qint64, const char*> cases[] = {
        {0, "now"},          {-1, "1 second ago"},   {-59, "59 seconds ago"}, {-300, "5 minutes ago"},
        {-3600, "1 hour ago"}, {-2 * 86400, "2 days ago"}, {-14 * 86400, "2 weeks ago"}, {7200, "in 2 hours"},
    };
    for (const auto& [offset, text] : cases)
        EXPECT_EQ(EditedText::relative(now.addSecs(offset), now), text) << offset;

    test::TempDir dir;
    // A missing file is answered by kind: a bare movie counts as not saved yet, while a package
    // gives no text.
    EXPECT_EQ(EditedText::forRecording(movie(dir.file("gone.mov")), now), "Not saved yet");
    EXPECT_EQ(EditedText::forRecording(package(dir.file("gone.ostrel")), now), "");
    const QString file = dir.write("here.mov", "x");
    // The file was written just now, so the real clock is passed, and only the start of the text
    // is compared because the rest depends on the time elapsed.
    EXPECT_TRUE(EditedText::forRecording(movie(file), QDateTime::currentDateTime()).startsWith("Edited "));
}

TEST(ShellPlacementTest, PreviewCardHangsUnderTheTabInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize card(228, 180);
    // The left edges line up and the card starts 6 below the tab: 50 + 26 + 6 = 82.
    EXPECT_EQ(TabPreviewController::placement(QRect(100, 50, 150, 26), card, screen), QPoint(100, 82));
    // Near the right edge: moved left to end 8 inside.
    EXPECT_EQ(TabPreviewController::placement(QRect(1850, 50, 60, 26), card, screen).x(), 1920 - 228 - 8);
    // Near the bottom: raised to 8 above it.
    EXPECT_EQ(TabPreviewController::placement(QRect(100, 1000, 150, 26), card, screen).y(), 1080 - 180 - 8);
    // Without a screen there is nothing to stay inside, so even a negative x is kept.
    EXPECT_EQ(TabPreviewController::placement(QRect(-50, 50, 60, 26), card, std::nullopt), QPoint(-50, 82));
}

// The order of the two limits matters for a window larger than the screen. In the last case the
// centred x is (100 - 3000) / 2 = -1450; raised to 0 and then cut to 1920 - 3000 it gives -1080.
// Cutting first and raising last would give 0.
TEST(ShellPlacementTest, SettingsCentreOnTheAnchorAndStayOnScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(560, 340);
    // Centred on each axis: 400 + (1000 - 560) / 2 = 620 and 200 + (700 - 340) / 2 = 380.
    EXPECT_EQ(SettingsWindow::placement(QRect(400, 200, 1000, 700), size, screen), QPoint(620, 380));
    // Centring would give 1620, 880, which runs past both far edges, so both coordinates are
    // pulled back.
    EXPECT_EQ(SettingsWindow::placement(QRect(1700, 900, 400, 300), size, screen), QPoint(1920 - 560, 1080 - 340));
    // Larger than the screen: the upper bound wins.
    EXPECT_EQ(SettingsWindow::placement(QRect(0, 0, 100, 100), QSize(3000, 2000), screen), QPoint(-1080, -920));
}

TEST(ShellRecentTest, OpenRecentListsExistingProjectsCaseInsensitively)
{
    AppSettings::registerDefaults();
    RecentDocuments::clear();
    test::TempDir dir;
    for (int i = 0; i < 12; ++i) {
        QDir().mkpath(dir.file(QString("P%1.ostrel").arg(i)));
        RecentDocuments::add(dir.file(QString("P%1.ostrel").arg(i)));
    }
    QDir().mkpath(dir.file("Upper.OSTREL"));
    RecentDocuments::add(dir.file("Upper.OSTREL"));
    RecentDocuments::add(dir.file("Missing.ostrel"));
    RecentDocuments::add(dir.write("notes.txt", "x"));
    const QStringList listed = AppMenus::recentProjects();
    // The missing project and the text file were added later, but both are filtered out, which
    // leaves this as the newest entry.
    EXPECT_EQ(listed.value(0), dir.file("Upper.OSTREL"));
    EXPECT_FALSE(listed.contains(dir.file("Missing.ostrel")));
    EXPECT_FALSE(listed.contains(dir.file("notes.txt")));
    RecentDocuments::clear();
}

// At a session's end only the edits of recordings never saved are kept,
// and only when there are edits: a project is written only when the user
// says so, a tab still loading holds none, and a recording whose movie has
// gone is not brought back.
TEST(KeptEditsTest, OnlyEditedUnsavedRecordingsAreKept)
{
    const QString unsaved = RecordingStore::unsavedDirectory();
    test::TempDir dir;
    // The first row is the one that is kept. Each other row differs from it in a single column, so
    // each condition is shown to be enough by itself to prevent keeping.
    const struct {
        const char* name;
        bool project;
        bool loaded;
        bool edited;
        bool movieThere;
        bool kept;
    } cases[] = {
        {"edited", false, true, true, true, true},
        {"unchanged", false, true, false, true, false},
        {"loading", false, false, true, true, false},
        {"project", true, true, true, true, false},
        {"movie gone", false, true, true, false, false},
    };
    EditorRegistry registry;
    // The registry is given plain addresses, so each editor has its own allocation and stays put
    // while the vector grows.
    std::vector<std::unique_ptr<EditorModel>> editors;
    std::vector<QString> written;
    for (const auto& c : cases) {
        const QString base = QString::fromLatin1(c.name);
        const QString packagePath = dir.file(base + ".ostrel");
        const Recording recording = c.project ? package(packagePath) : movie(unsaved + "/" + base + ".mov");
        QDir().mkpath(QFileInfo(recording.moviePath).absolutePath());
        if (c.movieThere)
            QFile(recording.moviePath).open(QIODevice::WriteOnly);
        auto& editor = *editors.emplace_back(std::make_unique<EditorModel>());
        editor.projectPath = recording.projectPath.value_or(QString());
        // The baseline must be taken before the padding changes; taken afterwards it would already
        // contain the edit, and the edited rows would look unchanged. A row left without a
        // baseline plays the tab that is still loading.
        if (c.loaded)
            editor.lastSavedState = editor.captureProject();
        if (c.edited)
            editor.setPaddingFraction(0.3);
        registry.registerEditor(recording, &editor);
        // Noted for every row, so that the loop below can also check that nothing was written.
        written.push_back(RecordingStore::keptEditsPath(recording.moviePath));
    }
    KeptEdits::keepAll(registry);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(QFileInfo::exists(written[i]), cases[i].kept) << cases[i].name;
        if (cases[i].kept) {
            const std::optional<ProjectState> state = ProjectStateFile::read(written[i]);
            ASSERT_TRUE(state) << cases[i].name;
            EXPECT_EQ(state->settings.paddingFraction, 0.3) << cases[i].name;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("project.ostrel/project.json"))) << "a project was written unasked";
}

TEST(PermissionsTest, StatusesFollowTheProbes)
{
    AppSettings::registerDefaults();
    // This stored flag tells a screen never asked for from one refused, so a leftover value would
    // turn the first expected status into Denied.
    AppSettings::remove(PermissionsModel::screenAskedKey);
    auto probes = std::make_shared<FakeProbes>();
    probes->screen = false;
    probes->cameraDevice = PermissionProbes::Device::Refused;
    probes->audio = false;
    probes->input = false;
    // Made after the probes are set, because the statuses are checked with no refresh in between.
    PermissionsModel model(probes);
    using S = PermissionsModel::Status;
    EXPECT_EQ(model.screen(), S::NotDetermined);
    EXPECT_EQ(model.camera(), S::Denied);
    EXPECT_EQ(model.microphone(), S::Denied);
    EXPECT_EQ(model.accessibility(), S::NotDetermined); // never denied
    model.requestScreenRecording(); // "Grant" probes again and remembers it asked
    EXPECT_EQ(model.screen(), S::Denied);
    probes->screen = true;
    probes->cameraDevice = PermissionProbes::Device::Missing;
    model.refresh();
    // The asked flag is still set here, so a probe that succeeds outweighs it. A missing camera
    // goes back to undecided, unlike a refused one.
    EXPECT_EQ(model.screen(), S::Granted);
    EXPECT_EQ(model.camera(), S::NotDetermined);
    AppSettings::remove(PermissionsModel::screenAskedKey);
}

TEST(PermissionsTest, PrimingIsDueOnlyOnceAndOnlyWhenSomethingIsMissing)
{
    AppSettings::registerDefaults();
    using D = PermissionProbes::Device;
    // Priming follows the undecided statuses of the test above: a missing camera makes it due, a
    // refused one does not.
    const struct {
        bool screen;
        D camera;
        bool audio;
        bool due;
    } cases[] = {
        {true, D::Opens, true, false},
        {false, D::Opens, true, true},
        {true, D::Refused, false, false}, // denied companions do not make it due
        {true, D::Missing, true, true},
    };
    auto probes = std::make_shared<FakeProbes>();
    // The question below is static and takes no probes, so the fake is installed for the whole
    // process and then changed in place for each row.
    PermissionProbes::install(probes);
    for (const auto& c : cases) {
        // A set flag answers no whatever the probes say, so each row starts without it.
        AppSettings::remove(PermissionsWindow::primedKey);
        probes->screen = c.screen;
        probes->cameraDevice = c.camera;
        probes->audio = c.audio;
        EXPECT_EQ(PermissionsWindow::shouldPrime(), c.due);
    }
    // The failing screen made priming due in the second row; with the flag set, the same failure
    // no longer does.
    AppSettings::setValue(PermissionsWindow::primedKey, true);
    probes->screen = false;
    EXPECT_FALSE(PermissionsWindow::shouldPrime());
    AppSettings::remove(PermissionsWindow::primedKey);
    PermissionProbes::install(nullptr);
}

} // namespace
