/*
 * Edits the duration of the selected pause through one slider row. An edit goes through
 * bindNumber() to the model, and changes of the model or the selection come back through sync(),
 * which refreshes the slider.
 */
#include "settingspanel/PauseEditor.h"

#include "editor/EditorModel.h"
#include "settingspanel/ItemWrites.h"
#include "settingspanel/PanelSelection.h"
#include "settingspanel/ScrubFieldBinding.h"
#include "uikit/FSliderRow.h"

namespace ostrel {

PauseEditor::PauseEditor(EditorModel* editor, PanelSelection* selection, QWidget* parent)
    : ItemEditor(QStringLiteral("Pause"),
                 QStringLiteral("The video freezes here for the set duration, so the clip gets longer. Zoom, elements "
                                "and the cursor freeze too, then continue as usual."),
                 parent)
    , editor_(editor)
    , selection_(selection)
{
    duration_ = new FSliderRow(
        {QStringLiteral("Duration"), 0.2, 10, QStringLiteral("s"), 1, std::nullopt, std::nullopt, false});
    durationRow_ = addRow(duration_);
    // The limits repeat those given to the slider above, so change both together.
    bindNumber(duration_, this, 0.2, 10, [this](double seconds) {
        // The selected id is read at each edit, not when the editor is built, because the panel
        // keeps this editor while the selection moves from one pause to another.
        changeItem(editor_->dwells(), selection_->dwellID(), [seconds](Dwell& d) { d.duration = seconds; },
                   [this](const std::vector<Dwell>& dwells) { editor_->setDwells(dwells); });
    });
    connect(this, &ItemEditor::closeRequested, this, [this] { selection_->setDwellID(std::nullopt); });
    connect(editor_, &EditorModel::changed, this, &PauseEditor::sync);
    connect(selection_, &PanelSelection::changed, this, &PauseEditor::sync);
    sync();
}

void PauseEditor::sync()
{
    const Dwell* dwell = findItem(editor_->dwells(), selection_->dwellID());
    durationRow_->setVisible(dwell != nullptr);
    // The 1.0 is only a filler for the hidden row; it is not written to the model here.
    duration_->setValue(dwell ? dwell->duration : 1.0);
}

} // namespace ostrel

#include "moc_PauseEditor.cpp"
