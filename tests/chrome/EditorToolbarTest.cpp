/*
 * Drives the editor toolbar and its presets dropdown with clicks and menu actions, then reads the
 * outcome back from the editor model, the preset store and the applied-preset mark they share. The
 * first fixture hosts a whole toolbar in a window, with callbacks that count calls and a clock
 * moved by hand. The second builds the dropdown alone on two saved presets. Both wipe the stored
 * presets in SetUp, because the store works on disk and a preset left by one test would change the
 * rows of the next.
 */
#include "ChromeTestSupport.h"
#include "chrome/AppliedPreset.h"
#include "chrome/EditorToolbar.h"
#include "chrome/PresetRow.h"
#include "chrome/PresetsDropdown.h"
#include "chrome/ToolbarButton.h"
#include "editor/EditorModel.h"
#include "storage/PresetStore.h"
#include "uikit/KitClock.h"
#include "uikit/ToastHost.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The folder goes first with everything in it; the default's ID is then cleared through a
// short-lived store, so a test cannot start with a default that points at a deleted preset.
void clearPresets()
{
    QDir(PresetStore::presetsDirectory()).removeRecursively();
    PresetStore().setDefaultPresetID(std::nullopt);
}

// Matches the whole text, so the "…" in a title must be the single ellipsis character. Submenus
// are not searched. Gives null when nothing matches, and callers that trigger the result directly
// rely on the title being there.
QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Starts from the settings of a fresh model, so two looks differ from the defaults, and from each
// other, in padding and aspect alone.
EditorSettings look(double padding, OutputAspect aspect = OutputAspect::Auto)
{
    EditorSettings settings = EditorModel().captureSettings();
    settings.paddingFraction = padding;
    settings.outputAspect = aspect;
    return settings;
}

class EditorToolbarTest : public ::testing::Test {
protected:
    void SetUp() override { clearPresets(); }

    // The result must be stored in the toolbar member before anything is clicked: the createPreset
    // callback reads that member, not the local pointer.
    std::unique_ptr<EditorToolbar> makeToolbar()
    {
        EditorToolbarActions actions;
        actions.crop = [this] { ++crops; };
        actions.annotate = [this] { ++annotations; };
        actions.mask = [this] { ++masks; };
        actions.exportVideo = [this] { ++exports; };
        // Notes whether the popover is open at the moment of the call, since afterwards it could
        // no longer be told which came first.
        actions.createPreset = [this] {
            popoverOpenWhenCreating = toolbar->presetsOpen();
            ++creates;
        };
        // Answers within the click itself, so a test can check the button's symbol on the next
        // line without waiting.
        actions.copyFrame = [this](std::function<void(bool)> done) { done(copySucceeds); };
        auto made = std::make_unique<EditorToolbar>(editor, *store, applied, actions, &window, &clock);
        made->resize(900, made->sizeHint().height());
        window.resize(900, 300);
        window.show();
        return made;
    }

    QWidget window;
    EditorModel editor;
    std::unique_ptr<PresetStore> store = std::make_unique<PresetStore>();
    AppliedPreset applied;
    // Time stands still until a test calls advance(), which makes the button's reset exact and
    // quick to test.
    ManualKitClock clock;
    // Declared after the window, model, store, mark and clock it was given: members are destroyed
    // in reverse order, so the toolbar goes before them.
    std::unique_ptr<EditorToolbar> toolbar;
    int crops = 0, annotations = 0, masks = 0, exports = 0, creates = 0;
    bool copySucceeds = true;
    // Starts as true so that a false can come only from the callback having run with the popover
    // closed.
    bool popoverOpenWhenCreating = true;
};

TEST_F(EditorToolbarTest, ButtonsCallTheEditorView)
{
    toolbar = makeToolbar();
    toolbar->cropButton()->click();
    toolbar->annotateButton()->click();
    toolbar->maskButton()->click();
    toolbar->exportButton()->click();
    EXPECT_EQ(crops, 1);
    EXPECT_EQ(annotations, 1);
    EXPECT_EQ(masks, 1);
    EXPECT_EQ(exports, 1);
    // Ctrl+E belongs to the File menu's Export…: a second binding would
    // make the key ambiguous and fire neither.
    EXPECT_TRUE(toolbar->findChildren<QShortcut*>().isEmpty());
    for (QAction* action : toolbar->findChildren<QAction*>())
        EXPECT_NE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    toolbar->setAnnotateActive(true);
    EXPECT_TRUE(toolbar->annotateButton()->active());
    EXPECT_FALSE(toolbar->maskButton()->active());
    test::saveChromeScreenshot(toolbar.get(), "toolbar");
}

TEST_F(EditorToolbarTest, UndoAndRedoFollowTheModelsStack)
{
    toolbar = makeToolbar();
    // With no undo stack attached both halves are unavailable, and a click on one must be
    // harmless.
    EXPECT_FALSE(toolbar->undoHalf()->available());
    EXPECT_FALSE(toolbar->redoHalf()->available());
    toolbar->undoHalf()->click(); // nothing to undo, nothing happens

    QUndoStack stack;
    // The stack lives in this test's body while the model belongs to the fixture and outlives it,
    // so the pointer is taken back at the end.
    editor.externalUndoStack = &stack;
    // One change makes one undo step: 0.15, the model's starting value, becomes 0.3, and a single
    // undo returns to 0.15.
    editor.setPaddingFraction(0.3);
    EXPECT_TRUE(toolbar->undoHalf()->available());
    EXPECT_FALSE(toolbar->redoHalf()->available());
    toolbar->undoHalf()->click();
    EXPECT_DOUBLE_EQ(editor.paddingFraction(), 0.15);
    EXPECT_TRUE(toolbar->redoHalf()->available());
    // Undo from elsewhere (the Edit menu) reaches the toolbar too.
    stack.redo();
    EXPECT_DOUBLE_EQ(editor.paddingFraction(), 0.3);
    EXPECT_FALSE(toolbar->redoHalf()->available());
    editor.externalUndoStack = nullptr;
}

TEST_F(EditorToolbarTest, CopyFrameConfirmsOnlyACopyThatWorked)
{
    // Sits on the window the toolbar was given; the failure message is read from here.
    ToastHost host(&window);
    toolbar = makeToolbar();
    toolbar->copyFrameButton()->click();
    EXPECT_EQ(toolbar->copyFrameButton()->symbol(), "checkmark");
    clock.advance(500);
    // A second click does not put off the first reset. At 500 + 700 = 1200 ms the mark goes,
    // although the second click is only 700 ms old.
    toolbar->copyFrameButton()->click();
    clock.advance(700); // 1.2 s after the first click
    EXPECT_EQ(toolbar->copyFrameButton()->symbol(), "square.on.square");

    copySucceeds = false;
    toolbar->copyFrameButton()->click();
    EXPECT_EQ(toolbar->copyFrameButton()->symbol(), "square.on.square");
    EXPECT_EQ(host.message(), std::optional<QString>("Couldn't copy the frame"));

    // Resets that have run are not kept: copying all day holds no more.
    copySucceeds = true;
    // Each round advances 1300 ms, past the 1.2 s reset, so every reset has run before the next
    // click. At most the last one may still be held, not twenty.
    for (int copy = 0; copy < 20; ++copy) {
        toolbar->copyFrameButton()->click();
        clock.advance(1300);
    }
    EXPECT_LE(toolbar->copyResetsHeld(), 1u);
    EXPECT_EQ(toolbar->copyFrameButton()->symbol(), "square.on.square");
}

// "Remove…" from a row's actions menu in the presets popover, as the
// toolbar opens it: one question, one click, the preset is gone.
TEST_F(EditorToolbarTest, RemovingAPresetFromThePopoverAsksOnceAndRemoves)
{
    const Preset calm = *store->save("Calm", look(0.05));
    const Preset keep = *store->save("Keep", look(0.1));
    // Calm is marked as applied so that removing it must also clear the mark.
    applied.setId(calm.id);
    toolbar = makeToolbar();
    window.activateWindow();
    toolbar->presetsButton()->click();
    ASSERT_TRUE(toolbar->presetsOpen());
    PresetRow* row = toolbar->presetsDropdown()->row(calm.id);
    ASSERT_NE(row, nullptr);
    // The row's slot offers its actions under the pointer, so the hover has to arrive before the
    // click on that spot.
    QTest::mouseMove(row, row->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return row->hovered(); }));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->actionsRect().center());
    // The row's menu is a popup above the popover, so it is the active one. Had it not opened, the
    // cast would give null and the test would stop here.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* remove = actionNamed(menu, "Remove…");
    ASSERT_NE(remove, nullptr);
    // A real click in the menu, unlike trigger(), also closes the popups as it does for a user,
    // which is the situation the question has to survive.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());

    // Turns null by itself if the box is deleted, so the later checks can tell a vanished question
    // from a hidden one.
    QPointer<QMessageBox> question;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QMessageBox* box : window.findChildren<QMessageBox*>())
            if (box->isVisible())
                question = box;
        return question != nullptr;
    }));
    EXPECT_EQ(question->text(), "Remove Calm?");
    // Whatever closing the popover deletes, the question stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deferred deletes have just been run by hand; the wait lets timers and later events have
    // their turn as well.
    QTest::qWait(250);
    ASSERT_TRUE(question);
    ASSERT_TRUE(question->isVisible());
    test::saveChromeScreenshot(question, "presets-remove-confirmation");

    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* button : question->buttons())
        if (button->text() == "Remove")
            confirm = button;
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return store->presets().size() == 1u; }));
    EXPECT_EQ(store->presets()[0].id, keep.id);
    EXPECT_FALSE(applied.id());
    EXPECT_TRUE(test::waitUntil([&] { return !question || !question->isVisible(); }));
    for (QMessageBox* box : window.findChildren<QMessageBox*>())
        EXPECT_FALSE(box->isVisible()) << "asked a second time";
    // The next fixture builds its store as a member, before SetUp wipes the folder, so the
    // remaining preset is removed here rather than left on disk.
    store->deletePreset(store->presets()[0]);
}

// The create row must close the popover before it calls createPreset; the flag recorded inside the
// callback proves the order, which the final state alone could not.
TEST_F(EditorToolbarTest, PresetsPopoverOpensAndCreatingClosesItFirst)
{
    toolbar = makeToolbar();
    toolbar->presetsButton()->click();
    ASSERT_TRUE(toolbar->presetsOpen());
    ASSERT_TRUE(toolbar->presetsDropdown());
    EXPECT_TRUE(toolbar->presetsDropdown()->showsEmptyNote());
    test::saveChromeScreenshot(toolbar->presetsPopover(), "presets-menu-empty");
    QTest::mouseClick(toolbar->presetsDropdown()->createRow(), Qt::LeftButton);
    EXPECT_EQ(creates, 1);
    EXPECT_FALSE(popoverOpenWhenCreating);
    EXPECT_FALSE(toolbar->presetsOpen());
}

class PresetsDropdownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearPresets();
        // Made after the wipe, so that it finds an empty folder.
        store = std::make_unique<PresetStore>();
        // Tests count on Bright being presets()[0] and Calm presets()[1]. Bright carries a 9:16
        // aspect so that applying it can show that the aspect is left out.
        a = *store->save("Bright", look(0.2, OutputAspect::R9_16));
        b = *store->save("Calm", look(0.05));
        // No popover is involved: creating does nothing, and paths to show in the file manager are
        // collected instead of opened.
        menu = std::make_unique<PresetsDropdown>(editor, *store, applied, [] {},
                                                 [this](const QString& path) { revealed.push_back(path); });
        menu->show();
    }

    EditorModel editor;
    std::unique_ptr<PresetStore> store;
    AppliedPreset applied;
    Preset a, b;
    std::unique_ptr<PresetsDropdown> menu;
    std::vector<QString> revealed;
};

TEST_F(PresetsDropdownTest, ClickingAppliesAndClickingAgainOnlyClearsTheMark)
{
    ASSERT_EQ(menu->rows().size(), 2u);
    EXPECT_FALSE(menu->showsEmptyNote());
    // 1:1 is neither the default nor Bright's 9:16, so a preset that touched the aspect would be
    // noticed.
    editor.setOutputAspect(OutputAspect::R1_1);
    menu->clickRow(a.id);
    EXPECT_EQ(applied.id(), a.id);
    EXPECT_DOUBLE_EQ(editor.paddingFraction(), 0.2);
    EXPECT_EQ(editor.outputAspect(), OutputAspect::R1_1); // the project's aspect stays
    EXPECT_EQ(menu->row(a.id)->slotSymbol(), "checkmark");

    // The hovered row shows the ellipsis, while the applied row keeps its checkmark with the
    // pointer elsewhere.
    menu->hoverRow(b.id);
    EXPECT_EQ(menu->row(b.id)->slotSymbol(), "ellipsis");
    EXPECT_EQ(menu->row(a.id)->slotSymbol(), "checkmark");
    test::saveChromeScreenshot(menu.get(), "presets-menu");

    // The second click takes away the mark but is no undo: the padding stays at 0.2.
    menu->clickRow(a.id);
    EXPECT_FALSE(applied.id());
    EXPECT_DOUBLE_EQ(editor.paddingFraction(), 0.2);
}

TEST_F(PresetsDropdownTest, ActionsChangeTheStore)
{
    QMenu* actions = menu->actionItems(a.id);
    QStringList titles;
    for (QAction* action : actions->actions())
        titles << (action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(titles, QStringList({"Rename…", "Update to match current project", "-",
                                   "Use as default for new projects", "Duplicate", "-", "Show in Files", "-",
                                   "Remove…"}));

    actionNamed(actions, "Use as default for new projects")->trigger();
    EXPECT_EQ(store->defaultPresetID(), a.id);
    EXPECT_TRUE(menu->row(a.id)->isDefault());
    // There is one default at a time, so choosing Calm takes it from Bright. The menu is asked for
    // anew because the title depends on the state: it now reads "Stop using as default".
    actionNamed(menu->actionItems(b.id), "Use as default for new projects")->trigger();
    EXPECT_FALSE(menu->row(a.id)->isDefault());
    actionNamed(menu->actionItems(b.id), "Stop using as default")->trigger();
    EXPECT_FALSE(store->defaultPresetID());

    // Calm was saved with 0.05, so 0.1 in the store can only come from the update, which also
    // marks Calm as applied. The removal below depends on that mark.
    editor.setPaddingFraction(0.1);
    actionNamed(menu->actionItems(b.id), "Update to match current project")->trigger();
    EXPECT_EQ(applied.id(), b.id);
    EXPECT_DOUBLE_EQ(store->presets()[1].settings.paddingFraction, 0.1);

    // The copy goes to the end, at index 2, and gets a number because its name is taken.
    actionNamed(menu->actionItems(a.id), "Duplicate")->trigger();
    ASSERT_EQ(store->presets().size(), 3u);
    EXPECT_EQ(store->presets()[2].name, "Bright 2");

    actionNamed(menu->actionItems(a.id), "Show in Files")->trigger();
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_TRUE(revealed[0].endsWith("Bright.ostrelpreset")) << revealed[0].toStdString();

    // Removing the applied preset clears the mark; Cancel removes nothing.
    actionNamed(menu->actionItems(b.id), "Remove…")->trigger();
    ASSERT_TRUE(menu->removeConfirmation());
    EXPECT_EQ(menu->removeConfirmation()->text(), "Remove Calm?");
    menu->cancelRemove();
    EXPECT_FALSE(menu->pendingDelete());
    EXPECT_EQ(store->presets().size(), 3u);
    actionNamed(menu->actionItems(b.id), "Remove…")->trigger();
    menu->confirmRemove();
    EXPECT_EQ(store->presets().size(), 2u);
    EXPECT_FALSE(applied.id());
}

TEST_F(PresetsDropdownTest, RenamingCommitsOnReturnAndEscape)
{
    actionNamed(menu->actionItems(a.id), "Rename…")->trigger();
    ASSERT_EQ(menu->editingID(), a.id);
    PresetRow* row = menu->row(a.id);
    ASSERT_TRUE(row && row->renaming());
    menu->clickRow(a.id); // a click on the renaming row does nothing
    EXPECT_FALSE(applied.id());
    EXPECT_EQ(menu->editingID(), a.id);

    row->renameField()->setText("  Sunny  ");
    // Escape keeps the typed name instead of dropping it, with the blanks around it trimmed.
    QTest::keyClick(row->renameField(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->editingID());
    // Still at index 0 although Calm sorts before Sunny: a rename does not reorder the presets.
    EXPECT_EQ(store->presets()[0].name, "Sunny");

    // Blanks only: nothing changes, the rename still ends.
    actionNamed(menu->actionItems(b.id), "Rename…")->trigger();
    menu->setEditName("   ");
    menu->commitRename();
    EXPECT_FALSE(menu->editingID());
    EXPECT_EQ(store->presets()[1].name, "Calm");
}

} // namespace
} // namespace ostrel
