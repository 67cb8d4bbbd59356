/*
 * Keeps one speed control in step with the selected clips. The selection supplies the ids and the
 * model the clips; setSpeed writes to the model, and a change in either one runs sync, which works
 * out the title and the speed to show. Closing the editor clears the selection.
 */
#include "settingspanel/ClipEditor.h"

#include "editor/EditorModel.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/PanelSelection.h"
#include "uikit/FSegmented.h"

#include <cmath>

namespace ostrel {

ClipEditor::ClipEditor(EditorModel* editor, PanelSelection* selection, QWidget* parent)
    : ItemEditor(QStringLiteral("Clip"), std::nullopt, parent)
    , editor_(editor)
    , selection_(selection)
{
    speed_ = new FSegmented({{0.75, QStringLiteral("0.75x")},
                             {1.0, QStringLiteral("1x")},
                             {1.25, QStringLiteral("1.25x")},
                             {1.5, QStringLiteral("1.5x")},
                             {2.0, QStringLiteral("2x")}},
                            1.0);
    addRow(makeCaptionedRow(QStringLiteral("Speed"), speed_));
    connect(speed_, &FSegmented::selectionChanged, this, [this](const QVariant& value) { setSpeed(value.toDouble()); });
    connect(this, &ItemEditor::closeRequested, this, [this] { selection_->setClipIDs({}); });
    connect(editor_, &EditorModel::changed, this, &ClipEditor::sync);
    connect(selection_, &PanelSelection::changed, this, &ClipEditor::sync);
    sync();
}

QString ClipEditor::titleFor(int foundClips)
{
    return foundClips == 1 ? QStringLiteral("Clip") : QStringLiteral("%1 clips").arg(foundClips);
}

void ClipEditor::setSpeed(double speed)
{
    if (editor_->clips().empty() || !std::isfinite(speed) || speed <= 0)
        return;
    // Anything within 0.001 of 1 counts as normal speed: 1.0004 clears the stored value, 1.25 is
    // stored.
    const std::optional<double> stored = std::abs(speed - 1) < 0.001 ? std::nullopt : std::optional(speed);
    // Copied, so the loop tests against the same ids even if a setClips call leads to another
    // selection.
    const QSet<QUuid> selected = selection_->clipIDs();
    for (std::size_t i = 0; i < editor_->clips().size(); ++i) {
        if (!selected.contains(editor_->clips()[i].id))
            continue;
        // Fetched again for each clip, so that every write builds on the one before it.
        std::vector<Clip> clips = editor_->clips();
        clips[i].speed = stored;
        editor_->setClips(clips);
    }
}

void ClipEditor::sync()
{
    const QSet<QUuid>& selected = selection_->clipIDs();
    int found = 0;
    // With mixed speeds the first selected clip in model order is shown: 1.5 and 2 show 1.5. Ids
    // without a clip in the model are not counted.
    std::optional<double> shown;
    for (const Clip& clip : editor_->clips()) {
        if (!selected.contains(clip.id))
            continue;
        ++found;
        if (!shown)
            shown = clip.speed.value_or(1.0);
    }
    setTitle(titleFor(found));
    speed_->setSelection(shown.value_or(1.0));
}

} // namespace ostrel

#include "moc_ClipEditor.cpp"
