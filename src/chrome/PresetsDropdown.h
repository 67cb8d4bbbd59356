#pragma once
// The presets menu, the content of the toolbar's Presets popover: the saved
// looks of the tab's preset store, each applied by a click (a click on the
// applied row only clears the mark), renamed in place, updated to the
// current look, made the default, duplicated, shown in the file manager or
// removed after a confirmation; and "Create new preset…", which hands over to
// the editor view. Holds only transient state (hover, a rename, a pending
// removal), all dropped when the popover closes. Main thread only.

#include "model/Preset.h"
#include "uikit/QuestionBox.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QVBoxLayout;

namespace ostrel {

class AppliedPreset;
class EditorModel;
class PresetRow;
class PresetStore;

class PresetsDropdown : public QWidget {
    Q_OBJECT

public:
    using Reveal = std::function<void(const QString& path)>;

    // reveal: shows a preset file in the file manager; empty for the desktop's.
    PresetsDropdown(EditorModel& editor, PresetStore& presets, AppliedPreset& applied,
                    std::function<void()> onCreate, Reveal reveal = {}, QWidget* parent = nullptr);
    ~PresetsDropdown() override;

    // The rows in list order, and the "No saved presets" line.
    std::vector<PresetRow*> rows() const;
    PresetRow* row(const QUuid& id) const;
    bool showsEmptyNote() const;
    QWidget* createRow() const { return createRow_; }

    // What a click, the row's actions and the rename field do.
    void clickRow(const QUuid& id);
    void hoverRow(const std::optional<QUuid>& id);
    // The actions of a row, as its button and context menu show them.
    QMenu* actionItems(const QUuid& id);
    std::optional<QUuid> editingID() const { return editingID_; }
    void setEditName(const QString& name);
    void commitRename();
    std::optional<Preset> pendingDelete() const { return pendingDelete_; }
    QuestionBox* removeConfirmation() const;
    void confirmRemove();
    void cancelRemove();

private:
    void rebuild();
    void restyle();
    void startRename(const Preset& preset);
    void askRemove(const Preset& preset);
    static void removePreset(PresetStore& store, AppliedPreset* applied, const Preset& preset);
    std::optional<Preset> listed(const QUuid& id) const;

    EditorModel& editor_;
    PresetStore& presets_;
    AppliedPreset& applied_;
    std::function<void()> onCreate_;
    Reveal reveal_;

    QVBoxLayout* list_ = nullptr;
    QWidget* emptyNote_ = nullptr;
    QWidget* createRow_ = nullptr;
    std::vector<PresetRow*> rows_;

    std::optional<QUuid> editingID_;
    QString editName_;
    std::optional<QUuid> hoveredID_;
    std::optional<QUuid> menuOpenFor_; // keeps its row hovered while its menu is open
    std::optional<Preset> pendingDelete_;
    QPointer<QuestionBox> confirmation_;
    QPointer<QMenu> menu_;
};

} // namespace ostrel
