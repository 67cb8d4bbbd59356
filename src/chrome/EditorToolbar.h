#pragma once
// The strip across the top of an editor tab: the crop, annotation and mask
// tools on the left; undo and redo, Copy frame, the Presets popover and
// Export on the right. It owns no document state: tools, Copy frame, Export
// and creating a preset are the editor view's callbacks; undo and redo go to
// the model's undo stack; the popover holds a PresetsDropdown.
//
// Copy frame shows its checkmark only when the editor view reports that the
// frame reached the clipboard, and an error toast otherwise. Export shows
// "Ctrl+E" as a hint only: the File menu's Export… owns that key (a key bound
// twice fires neither). Main thread only.

// Complete for the inline QPointer accessor below.
#include "chrome/PresetsDropdown.h"

#include <QPointer>
#include <QUndoStack>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace ostrel {

class AppliedPreset;
class EditorModel;
class KitClock;
class KitTimer;
class PresetStore;
class ToolbarButton;

struct EditorToolbarActions {
    std::function<void()> crop;
    std::function<void()> annotate;
    std::function<void()> mask;
    std::function<void()> exportVideo;
    std::function<void()> createPreset;
    // Renders the frame at the playhead to the clipboard and then reports
    // whether it got there.
    std::function<void(std::function<void(bool copied)> done)> copyFrame;
};

class EditorToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr int copiedMs = 1200;

    // clock: the timer of the Copy frame confirmation; null for the real one.
    EditorToolbar(EditorModel& editor, PresetStore& presets, AppliedPreset& applied, EditorToolbarActions actions,
                  QWidget* parent = nullptr, KitClock* clock = nullptr);
    ~EditorToolbar() override;

    // The tool states the editor view feeds back.
    void setCropActive(bool active);
    void setAnnotateActive(bool active);
    void setMaskActive(bool active);

    ToolbarButton* cropButton() const { return crop_; }
    ToolbarButton* annotateButton() const { return annotate_; }
    ToolbarButton* maskButton() const { return mask_; }
    ToolbarButton* undoHalf() const { return undo_; }
    ToolbarButton* redoHalf() const { return redo_; }
    ToolbarButton* copyFrameButton() const { return copyFrame_; }
    ToolbarButton* presetsButton() const { return presets_; }
    // Copy frame resets still held: the pending ones and at most one done.
    std::size_t copyResetsHeld() const { return resets_.size(); }
    ToolbarButton* exportButton() const { return export_; }
    bool presetsOpen() const { return popover_ != nullptr && popover_->isVisible(); }
    QWidget* presetsPopover() const { return popover_; }
    PresetsDropdown* presetsDropdown() const { return dropdown_; }

    // Re-reads whether the model's undo stack can undo and redo.
    void refreshUndo();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void togglePresets();
    void closePresets();
    void copyFrame();
    void frameCopied(bool copied);
    void watchUndoStack();

    EditorModel& editor_;
    PresetStore& store_;
    AppliedPreset& applied_;
    EditorToolbarActions actions_;
    KitClock* clock_;

    ToolbarButton* crop_ = nullptr;
    ToolbarButton* annotate_ = nullptr;
    ToolbarButton* mask_ = nullptr;
    ToolbarButton* undo_ = nullptr;
    ToolbarButton* redo_ = nullptr;
    ToolbarButton* copyFrame_ = nullptr;
    ToolbarButton* presets_ = nullptr;
    ToolbarButton* export_ = nullptr;
    QPointer<QWidget> popover_;
    QPointer<PresetsDropdown> dropdown_;
    QPointer<QUndoStack> watchedStack_;
    std::vector<QMetaObject::Connection> stackConnections_;
    // Each confirmation's reset; never cancelled, so the first one wins.
    struct CopyReset {
        std::shared_ptr<bool> done;
        std::unique_ptr<KitTimer> ticket;
    };
    std::vector<CopyReset> resets_;
};

} // namespace ostrel
