// The editor tab's toolbar, presets menu and sheets as the tab wires them:
// the tools' states, one export sheet for the toolbar and the menu (the
// active tab's only), the crop sheet from the playhead's frame into the
// model, and a preset saved from the menu. Screenshots of the tab with its
// toolbar and with each sheet open over it, as the display shows them.

#include "EditorViewFixture.h"
#include "chrome/ChromeTestSupport.h"

#include "canvas/CanvasState.h"
#include "canvas/EditorView.h"
#include "canvas/PlaybackTransport.h"
#include "canvas/PresetPrompt.h"
#include "chrome/AppliedPreset.h"
#include "chrome/CropCanvas.h"
#include "chrome/CropField.h"
#include "chrome/CropSheet.h"
#include "chrome/EditorToolbar.h"
#include "chrome/ExportPanel.h"
#include "chrome/ExportRun.h"
#include "chrome/PresetRow.h"
#include "chrome/PresetsDropdown.h"
#include "chrome/SheetShadow.h"
#include "chrome/ToolbarButton.h"
#include "common/TempDir.h"
#include "editor/EditorModel.h"
#include "platform/desktop/AppNotifications.h"
#include "storage/PresetStore.h"
#include "common/HangLimit.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Sheets stand centred over the preview area (the viewer), and the tab draws
// their shadow around them.
void expectSheetOverThePreview(EditorView& view, QWidget* sheet)
{
    const QWidget* viewer = view.findChild<QWidget*>(QStringLiteral("viewer"));
    ASSERT_NE(viewer, nullptr);
    const double viewerCentre = viewer->mapToGlobal(QPointF(viewer->width() / 2.0, 0)).x();
    const double sheetCentre = sheet->mapToGlobal(QPointF(sheet->width() / 2.0, 0)).x();
    EXPECT_NEAR(sheetCentre, viewerCentre, 1.0);
    const SheetShadow* shadow = view.findChild<SheetShadow*>();
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->sheetRect(), QRect(view.mapFromGlobal(sheet->mapToGlobal(QPoint(0, 0))), sheet->size()));
}

class EditorChromeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        movie = makeMovie(dir.path(), "tab.mov", 2);
        ASSERT_FALSE(movie.isEmpty());
        EditorView::installExportDelivery(delivery);
    }
    void TearDown() override
    {
        EditorView::installExportDelivery(nullptr);
        PresetPrompt::setAnswerForTesting({});
        // The presets folder is the process's: the next test starts without ours.
        QDir(PresetStore::presetsDirectory()).removeRecursively();
    }
    std::unique_ptr<EditorView> open(const QString& path, bool active = true)
    {
        auto view = std::make_unique<EditorView>(Recording{path, std::nullopt}, &undo);
        view->resize(1280, 800);
        view->move(0, 0);
        view->show();
        view->setActive(active);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->isLoaded(); }, test::hangLimitMs()));
        return view;
    }

    TempDir dir;
    QString movie;
    QUndoStack undo;
    std::shared_ptr<FakeExportDelivery> delivery = std::make_shared<FakeExportDelivery>();
};

TEST_F(EditorChromeTest, ToolbarToolsFollowTheTabAndPlacementToolsExcludeEachOther)
{
    auto view = open(movie);
    EditorToolbar& toolbar = *view->toolbar();
    CanvasState& state = view->state();
    EXPECT_EQ(toolbar.parentWidget(), view.get());
    EXPECT_EQ(toolbar.geometry().top(), 0) << "the toolbar is the first row of the tab";

    struct Step {
        ToolbarButton* press;
        bool annotate;
        bool mask;
    };
    const Step steps[] = {
        {toolbar.maskButton(), false, true},
        {toolbar.annotateButton(), true, false}, // annotate turns mask drawing off
        {toolbar.annotateButton(), false, false}, // and off again leaves both off
        {toolbar.annotateButton(), true, false},
        {toolbar.maskButton(), false, true},
        {toolbar.maskButton(), false, false},
    };
    for (const Step& step : steps) {
        step.press->click();
        EXPECT_EQ(state.annotateMode, step.annotate);
        EXPECT_EQ(state.maskDrawMode, step.mask);
        EXPECT_EQ(toolbar.annotateButton()->active(), step.annotate);
        EXPECT_EQ(toolbar.maskButton()->active(), step.mask);
    }

    // Ctrl+E is the File menu's; nothing in the tab binds it a second time.
    const QKeySequence exportKey(Qt::CTRL | Qt::Key_E);
    for (const QShortcut* shortcut : view->findChildren<QShortcut*>())
        EXPECT_NE(shortcut->key(), exportKey);
    for (const QAction* action : view->findChildren<QAction*>())
        EXPECT_FALSE(action->shortcuts().contains(exportKey)) << action->text().toStdString();

    // Undo follows the tab's own stack.
    undo.clear();
    // Well past the loading's own edits, which would take this one into
    // their undo step however long the load took.
    view->model()->setClock([] { return 1e9; });
    EXPECT_FALSE(toolbar.undoHalf()->available());
    view->model()->setPaddingFraction(0.3);
    ASSERT_TRUE(undo.canUndo());
    EXPECT_TRUE(toolbar.undoHalf()->available());
    screenshotOnScreen(*view, "toolbar");
}

TEST_F(EditorChromeTest, OneExportSheetFromTheToolbarOrTheMenuOfTheActiveTab)
{
    auto view = open(movie);
    auto hidden = open(makeMovie(dir.path(), "hidden.mov", 2), false);

    emit AppNotifications::instance().ostrelExport();
    ExportPanel* sheet = view->exportSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(hidden->exportSheet(), nullptr) << "a hidden tab ignores the menu";
    EXPECT_TRUE(view->state().showExport);
    EXPECT_EQ(sheet->windowModality(), Qt::NonModal) << "it holds up its own tab, not the whole window";
    view->toolbar()->exportButton()->click();
    EXPECT_EQ(view->exportSheet(), sheet) << "a second request shows the same sheet";
    EXPECT_EQ(view->findChildren<ExportPanel*>().size(), 1);
    expectSheetOverThePreview(*view, sheet);
    screenshotOnScreen(*view, "export-sheet", sheet);

    // The sheet runs the tab's export: the save panel is offered the
    // recording's name, and a cancelled panel leaves the run idle.
    sheet->chooseContainer(ExportContainer::Gif);
    sheet->pressPrimary();
    EXPECT_EQ(delivery->panels, 1);
    EXPECT_TRUE(delivery->askedName.endsWith(".gif")) << delivery->askedName.toStdString();
    EXPECT_FALSE(view->exportRun().busy());

    sheet->pressSecondary();
    ASSERT_TRUE(waitUntil([&] { return view->exportSheet() == nullptr; }));
    EXPECT_FALSE(view->findChild<SheetShadow*>()->isVisible()) << "the shadow goes with its sheet";
    EXPECT_FALSE(view->state().showExport);
}

TEST_F(EditorChromeTest, CropSheetShowsThePlayheadFrameAndConfirmsIntoTheModel)
{
    auto view = open(movie);
    EditorModel& model = *view->model();
    view->seek(1.0);
    view->toolbar()->cropButton()->click();
    CropSheet* sheet = view->cropSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(view->state().showCrop);
    EXPECT_TRUE(view->toolbar()->cropButton()->active());
    EXPECT_EQ(sheet->crop(), QRectF(0, 0, 320, 180));
    ASSERT_TRUE(waitUntil([&] { return sheet->canvas()->hasFrame(); }));
    expectSheetOverThePreview(*view, sheet);
    screenshotOnScreen(*view, "crop-sheet", sheet);

    // Cancel changes nothing.
    sheet->reject();
    ASSERT_TRUE(waitUntil([&] { return view->cropSheet() == nullptr; }));
    EXPECT_FALSE(view->state().showCrop);
    EXPECT_FALSE(view->toolbar()->cropButton()->active());
    EXPECT_EQ(model.cropLeft() + model.cropRight() + model.cropTop() + model.cropBottom(), 0.0);

    // The menu opens it too; a narrower crop confirmed lands in the model.
    emit AppNotifications::instance().ostrelCropVideo();
    sheet = view->cropSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->widthField()->setText("160");
    sheet->widthField()->submit();
    sheet->xField()->setText("32");
    sheet->xField()->submit();
    ASSERT_EQ(sheet->crop(), QRectF(32, 0, 160, 180));
    sheet->confirm();
    ASSERT_TRUE(waitUntil([&] { return view->cropSheet() == nullptr; }));
    EXPECT_DOUBLE_EQ(model.cropLeft(), 0.1);
    EXPECT_DOUBLE_EQ(model.cropRight(), 0.4);
    EXPECT_DOUBLE_EQ(model.cropTop(), 0.0);

    // Reopened, it starts from the model's crop; a device recording keeps
    // its 4-pixel border out of reach.
    model.setIsDeviceRecording(true);
    view->openCrop();
    sheet = view->cropSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->crop(), QRectF(32, 4, 160, 172));
    sheet->reject();
}

TEST_F(EditorChromeTest, CreatingAPresetFromTheMenuSavesTheLookAndMarksIt)
{
    auto view = open(movie);
    auto other = open(makeMovie(dir.path(), "other.mov", 2), false);
    EditorToolbar& toolbar = *view->toolbar();
    QStringList offered;
    std::optional<QString> answer = QStringLiteral("Road look");
    PresetPrompt::setAnswerForTesting([&](const QString& name) {
        offered << name;
        EXPECT_FALSE(toolbar.presetsOpen()) << "the menu closes before the prompt";
        return answer;
    });

    toolbar.presetsButton()->click();
    ASSERT_TRUE(toolbar.presetsOpen());
    QTest::mouseClick(toolbar.presetsDropdown()->createRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->appliedPreset().id().has_value(); }));
    const std::vector<Preset>& saved = view->presets().presets();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().name, "Road look");
    EXPECT_EQ(view->appliedPreset().id(), saved.front().id);

    // Cancelled: nothing saved, the mark stays, the next prompt starts empty.
    answer.reset();
    toolbar.presetsButton()->click();
    QTest::mouseClick(toolbar.presetsDropdown()->createRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return offered.size() == 2; }));
    EXPECT_EQ(offered, (QStringList{"", ""}));
    EXPECT_EQ(view->presets().presets().size(), 1u);
    EXPECT_EQ(view->appliedPreset().id(), saved.front().id);

    // Another tab reads the folder again into the store its menu shows.
    other->reloadPresets();
    other->toolbar()->presetsButton()->click();
    ASSERT_TRUE(other->toolbar()->presetsOpen());
    ASSERT_EQ(other->toolbar()->presetsDropdown()->rows().size(), 1u);
    EXPECT_FALSE(other->appliedPreset().id()) << "nothing is applied in the other tab";
}

} // namespace
} // namespace ostrel::test
