// The editor window's tabs as the app opens them, driven with the mouse and
// keys: a press on a tab stays with the tab, a tab that goes to the
// background pauses, the presets menu reveals a preset's own file and
// says when there is no file manager, Return saves a preset's name, and
// every slider row of the inspector takes a typed value.

#include "app/EditorTabsModel.h"
#include "app/EditorTabsRoot.h"
#include "app/EditorWindowController.h"
#include "app/TabItem.h"
#include "app/TabStrip.h"
#include "canvas/EditorView.h"
#include "canvas/PlaybackTransport.h"
#include "chrome/EditorToolbar.h"
#include "chrome/PresetsDropdown.h"
#include "chrome/ToolbarButton.h"
#include "editor/EditorModel.h"
#include "model/RecordingMetadata.h"
#include "settingspanel/BackgroundDropZone.h"
#include "settingspanel/BackgroundImageCard.h"
#include "settingspanel/PanelGroup.h"
#include "settingspanel/PanelSelection.h"
#include "settingspanel/RailIconButton.h"
#include "settingspanel/SettingsPanel.h"
#include "platform/desktop/AppNotifications.h"
#include "platform/desktop/AppSettings.h"
#include "storage/PresetStore.h"
#include "uikit/FSliderRow.h"
#include "uikit/NoInsetTextField.h"
#include "uikit/NumberEntryBox.h"

#include "AppFixture.h"
#include "common/EventLoopWait.h"
#include "common/HermeticDesktop.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ostrel;
using ostrel::test::AppFixture;

namespace {

// A file manager on a private session bus: it notes what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

struct EditorTabWalk : ::testing::Test, AppFixture {
    // The presets folder is the process's: each test starts without one.
    EditorTabWalk() { QDir(PresetStore::presetsDirectory()).removeRecursively(); }
    ~EditorTabWalk() override { QDir(PresetStore::presetsDirectory()).removeRecursively(); }
    EditorWindowController& editor() { return services->editorWindow(); }
    EditorTabsModel& tabs() { return editor().tabsModel(); }
    QUuid tabOf(const Recording& recording)
    {
        for (const auto& tab : tabs().tabs())
            if (tab.recording && tab.recording->id() == recording.id())
                return tab.id;
        return {};
    }
    EditorView* view(const Recording& recording) { return editor().root()->editorView(tabOf(recording)); }
    // Opens the recordings as the app does, each loaded, the last one selected.
    void open(std::initializer_list<Recording> recordings)
    {
        for (const Recording& recording : recordings)
            editor().open(recording);
        editor().window()->resize(1280, 800);
        for (const Recording& recording : recordings)
            ASSERT_TRUE(QTest::qWaitFor([&] { return view(recording)->isLoaded(); }, test::hangLimitMs()));
    }
    TabItem* item(int index) { return editor().root()->strip()->items().value(index); }
};

TEST_F(EditorTabWalk, APressOnATabNeverReachesTheStripThatMovesTheWindow)
{
    const Recording a = unsavedRecording("First", true);
    const Recording b = unsavedRecording("Second", true);
    open({a, b});
    TabStrip* strip = editor().root()->strip();
    test::EventCounter strip_presses(strip, QEvent::MouseButtonPress);

    // The selected tab, then the other one: the strip sees neither press.
    ASSERT_EQ(tabs().selectedID(), tabOf(b));
    QTest::mouseClick(item(1), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(tabs().selectedID(), tabOf(b));
    QTest::mouseClick(item(0), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(tabs().selectedID(), tabOf(a));
    EXPECT_EQ(strip_presses.count, 0);

    // The strip's empty part still takes its press (it drags the window).
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(strip->width() - 20, strip->height() / 2));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(strip->width() - 20, strip->height() / 2));
    EXPECT_EQ(strip_presses.count, 1);
}

TEST_F(EditorTabWalk, ATabThatGoesToTheBackgroundPauses)
{
    const Recording a = unsavedRecording("Playing", true);
    const Recording b = unsavedRecording("Other", true);
    open({a, b});
    QTest::mouseClick(item(0), Qt::LeftButton, {}, QPoint(20, 10));
    EditorView* playing = view(a);
    ASSERT_TRUE(playing->isActive());
    playing->togglePlay();
    ASSERT_TRUE(playing->transport().isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return playing->transport().current() > 0.1; }, test::hangLimitMs()));

    QTest::mouseClick(item(1), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_FALSE(playing->isActive());
    EXPECT_FALSE(playing->transport().isPlaying());
    // Paused means the picture stands: the playhead moves no further (the
    // movie is 2 s long, so a running one would move on by far more).
    const double stoppedAt = playing->transport().current();
    EXPECT_FALSE(QTest::qWaitFor([&] { return playing->transport().current() > stoppedAt + 0.1; }, 500));

    // Coming back does not resume.
    QTest::mouseClick(item(0), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(playing->isActive());
    EXPECT_FALSE(playing->transport().isPlaying());
}

TEST_F(EditorTabWalk, ShowInFilesRevealsThePresetsOwnFileOrSaysThereIsNoFileManager)
{
    // A session bus of the test's own, where the test plays the file manager
    // and no file manager installed on the machine is activated.
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    const QByteArray address = bus.address();
    const QString fileManagerName = QStringLiteral("test file manager");
    QDBusConnection fileManagerBus = QDBusConnection::connectToBus(QString::fromUtf8(address), fileManagerName);
    ASSERT_TRUE(fileManagerBus.isConnected());
    FakeFileManager fileManager;
    ASSERT_TRUE(fileManagerBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                              QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(fileManagerBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    const Recording a = unsavedRecording("Looks", true);
    open({a});
    EditorView* tab = view(a);
    const std::optional<Preset> preset = tab->presets().save(QStringLiteral("Bright"), tab->model()->captureSettings());
    ASSERT_TRUE(preset && preset->filePath);
    const QString file = QString::fromStdString(preset->filePath->string());
    QSignalSpy toasts(&AppNotifications::instance(), &AppNotifications::ostrelToast);
    auto showInFiles = [&] {
        EditorToolbar& toolbar = *tab->toolbar();
        if (!toolbar.presetsOpen())
            QTest::mouseClick(toolbar.presetsButton(), Qt::LeftButton);
        QMenu* menu = toolbar.presetsDropdown()->actionItems(preset->id);
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Show in Files"))
                action->trigger();
    };

    showInFiles();
    ASSERT_TRUE(test::waitUntil([&] { return !fileManager.shown.isEmpty(); }));
    EXPECT_EQ(fileManager.shown.value(0), QStringList{QUrl::fromLocalFile(file).toString()});
    QTest::qWait(100);
    EXPECT_EQ(toasts.size(), 0);

    // With the file manager gone (and no opener of the desktop to fall
    // back on), a toast says why nothing opens.
    fileManagerBus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    test::NoDesktopPrograms noOpener;
    showInFiles();
    ASSERT_TRUE(test::waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_EQ(toasts[0][0].toMap().value(QStringLiteral("message")).toString(),
              QStringLiteral("No file manager to show the preset in"));
    EXPECT_EQ(fileManager.shown.size(), 1);

    QDBusConnection::disconnectFromBus(fileManagerName);
}

// The popover is the menu's size, 240 wide, also with no presets (the menu
// used to shrink to its content there, leaving the popover's bare
// background beside it).
TEST_F(EditorTabWalk, ThePresetsPopoverIsExactlyItsMenu)
{
    const Recording a = unsavedRecording("Popover", true);
    open({a});
    EditorView* tab = view(a);
    EditorToolbar& toolbar = *tab->toolbar();
    auto check = [&](const char* when) {
        QCoreApplication::processEvents();
        QWidget* menu = toolbar.presetsDropdown();
        QWidget* popover = menu->window();
        EXPECT_EQ(popover->size(), menu->size()) << when;
        EXPECT_EQ(menu->width(), 240) << when;
        screenshot(popover, QStringLiteral("presets-") + when);
    };
    QTest::mouseClick(toolbar.presetsButton(), Qt::LeftButton);
    check("empty");
    tab->presets().save(QStringLiteral("A rather long preset name for the menu"), tab->model()->captureSettings());
    check("added");
    QTest::mouseClick(toolbar.presetsButton(), Qt::LeftButton);
    QTest::mouseClick(toolbar.presetsButton(), Qt::LeftButton);
    check("reopened");
}

TEST_F(EditorTabWalk, ReturnInTheSavePresetNameSaves)
{
    const Recording a = unsavedRecording("Named", true);
    open({a});
    EditorView* tab = view(a);
    bool typed = false;
    // The prompt is modal: the keys go in from inside its loop, and a prompt
    // that Return did not close is cancelled so the test ends.
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(20, answer);
            return;
        }
        QLineEdit* field = dialog->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Evening"));
        QTest::keyClick(field, Qt::Key_Return);
        typed = true;
        QTimer::singleShot(200, dialog, [dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
    };
    QTimer::singleShot(0, answer);
    QTest::mouseClick(tab->toolbar()->presetsButton(), Qt::LeftButton);
    ASSERT_TRUE(tab->toolbar()->presetsOpen());
    QTest::mouseClick(tab->toolbar()->presetsDropdown()->createRow(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed && !QApplication::activeModalWidget(); }, test::hangLimitMs()));
    ASSERT_EQ(tab->presets().presets().size(), 1u);
    EXPECT_EQ(tab->presets().presets().front().name, "Evening");
}

// A preset file imported while two tabs are open is named against the
// presets folder as it is, not against a tab's list of it from before: a
// name another tab saved since makes the import's numbered.
TEST_F(EditorTabWalk, AnImportedPresetNeverDuplicatesANameAnotherTabSaved)
{
    const Recording first = unsavedRecording("First", true);
    const Recording second = unsavedRecording("Second", true);
    open({first, second});
    const std::optional<Preset> saved =
        view(second)->presets().save(QStringLiteral("Look/One:A"), view(second)->model()->captureSettings());
    ASSERT_TRUE(saved && saved->filePath);
    const QString file = dir.file(QStringLiteral("Shared look.") + QFileInfo(*saved->filePath).suffix());
    ASSERT_TRUE(QFile::copy(QString::fromStdString(saved->filePath->string()), file));

    emit AppNotifications::instance().ostrelImportPreset(file);
    PresetStore folder;
    std::vector<std::string> names;
    for (const Preset& preset : folder.presets())
        names.push_back(preset.name);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Look/One:A"), 1);
    for (const Recording& tab : {first, second})
        EXPECT_EQ(view(tab)->presets().presets().size(), 2u) << "every tab lists the import";
}

TEST_F(EditorTabWalk, EverySliderRowOfTheInspectorTakesATypedValueAfterAClick)
{
    // A recording with pointer data and a camera, so that every group shows
    // its rows, with one item of each kind to select.
    const Recording a = unsavedRecording("Sliders", true);
    ASSERT_TRUE(QFile::copy(a.moviePath, QFileInfo(a.moviePath).dir().filePath("Sliders camera.mov")));
    RecordingMetadata metadata;
    metadata.displayWidth = 320;
    metadata.displayHeight = 180;
    metadata.displayPointWidth = 320;
    metadata.displayPointHeight = 180;
    for (int i = 0; i <= 20; ++i)
        metadata.moves.push_back({i * 0.1, 40.0 + i * 5, 30.0 + i * 2});
    metadata.clicks.push_back({0.5, 60, 40, "left"});
    metadata.cameraFile = "Sliders camera.mov";
    ASSERT_TRUE(metadata.write(a.metadataPath()));
    open({a});
    EditorView* tab = view(a);
    EditorModel& model = *tab->model();
    Annotation annotation;
    annotation.start = 0.2;
    annotation.end = 1.5;
    model.setAnnotations({annotation});
    MaskRegion mask;
    mask.w = 0.3;
    mask.h = 0.3;
    model.setMasks({mask});
    ZoomSegment zoom;
    zoom.start = 0.2;
    zoom.end = 1.2;
    model.setZoomSegments({zoom});
    Dwell dwell;
    dwell.time = 1.0;
    dwell.duration = 1.0;
    model.setDwells({dwell});

    SettingsPanel* panel = tab->inspector();
    PanelSelection& selection = *panel->selection();
    std::vector<std::pair<QString, std::function<void()>>> pages;
    for (PanelGroup group : allPanelGroups)
        pages.emplace_back(panelGroupRawValue(group),
                           [panel, group] { QTest::mouseClick(panel->railButton(group), Qt::LeftButton); });
    pages.emplace_back("annotation", [&] { selection.setAnnotationID(annotation.id); });
    pages.emplace_back("mask", [&] { selection.setAnnotationID(std::nullopt); selection.setMaskID(mask.id); });
    pages.emplace_back("zoom", [&] { selection.setMaskID(std::nullopt); selection.setZoomSegmentID(zoom.id); });
    pages.emplace_back("pause", [&] { selection.setZoomSegmentID(std::nullopt); selection.setDwellID(dwell.id); });

    QStringList checked;
    for (const auto& [page, show] : pages) {
        show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        for (FSliderRow* row : panel->findChildren<FSliderRow*>()) {
            if (!row->isVisible() || !row->isEnabled())
                continue;
            NumberEntryBox* box = row->valueBox();
            const QString name = page + " " + row->findChild<QLabel*>()->text();
            const NumberFieldRules rules = box->rules();
            const double wanted = rules.lower + (rules.typedMax.value_or(rules.upper) - rules.lower) / 3;
            const QString text = QString::number(wanted, 'f', rules.decimals);
            // Through the window, as the platform delivers a click.
            QWidget* top = box->window();
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                              box->mapTo(top, QPoint(box->width() / 2, box->height() / 2)));
            ASSERT_TRUE(box->isEditing()) << name.toStdString();
            EXPECT_TRUE(box->textField()->hasFocus()) << name.toStdString();
            for (QChar c : text)
                QTest::keyClick(top->windowHandle(), c.toLatin1());
            QTest::keyClick(top->windowHandle(), Qt::Key_Return);
            EXPECT_FALSE(box->isEditing()) << name.toStdString();
            EXPECT_EQ(box->displayValue(), rules.display(text.toDouble())) << name.toStdString();
            checked << name;
        }
    }
    EXPECT_TRUE(checked.contains(QStringLiteral("cursor Size"))) << checked.join(", ").toStdString();
}

// The background picture's panel opens where pictures are kept (the
// desktop's pictures folder), never in the program's working directory, and
// the next time in the folder the last picture came from.
TEST_F(EditorTabWalk, TheBackgroundPicturePanelStartsWherePicturesAreKept)
{
    AppSettings::remove("backgroundImageDirectory");
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    ASSERT_TRUE(QDir().mkpath(pictures));
    const QString elsewhere = dir.file("Wallpapers");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QImage sky(64, 36, QImage::Format_RGB32);
    sky.fill(QColor(40, 90, 200));
    ASSERT_TRUE(sky.save(elsewhere + "/sky.png"));

    const Recording a = unsavedRecording("Backdrop", true);
    open({a});
    EditorView* tab = view(a);
    tab->model()->setBgType(BackgroundType::Image);
    SettingsPanel* panel = tab->inspector();
    QTest::mouseClick(panel->railButton(PanelGroup::Frame), Qt::LeftButton);
    QCoreApplication::processEvents();
    BackgroundDropZone* zone = nullptr;
    for (BackgroundDropZone* candidate : panel->findChildren<BackgroundDropZone*>())
        if (candidate->isVisible())
            zone = candidate;
    ASSERT_TRUE(zone);

    QString startedIn;
    {
        test::PanelDriver driver([&](QFileDialog* files) {
            startedIn = files->directory().absolutePath();
            files->selectFile(elsewhere + "/sky.png");
            static_cast<QDialog*>(files)->accept(); // as the Open button does
        });
        QTest::mouseClick(zone, Qt::LeftButton);
    }
    EXPECT_EQ(startedIn, QDir(pictures).absolutePath());
    EXPECT_TRUE(tab->model()->bgImagePath().endsWith("sky.png")) << tab->model()->bgImagePath().toStdString();

    // The picture removed, the drop zone asks again.
    QTest::mouseClick(panel->findChild<BackgroundImageCard*>()->removeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(zone->isVisible());
    {
        test::PanelDriver driver([&](QFileDialog* files) {
            startedIn = files->directory().absolutePath();
            files->reject();
        });
        QTest::mouseClick(zone, Qt::LeftButton);
    }
    EXPECT_EQ(startedIn, QDir(elsewhere).absolutePath());
    AppSettings::remove("backgroundImageDirectory");
}

} // namespace

#include "EditorTabWalkTest.moc"
