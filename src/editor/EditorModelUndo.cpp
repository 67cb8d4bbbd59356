// Undo of EditorModel by whole-document snapshots on the tab's QUndoStack.

#include "editor/EditorModel.h"

#include <QUndoCommand>

#include <limits>

namespace ostrel {

// One undo step: the project state before a run of changes. Undoing puts it
// back and keeps the state it replaced for redo; redoing swaps them again.
// QUndoStack calls redo() when the step is pushed: the change has not yet
// happened then, so that first call does nothing.
class EditorUndoCommand : public QUndoCommand {
public:
    EditorUndoCommand(EditorModel* model, ProjectState snapshot)
        : QUndoCommand(QStringLiteral("Change"))
        , model_(model)
        , snapshot_(std::move(snapshot))
    {
    }

    void undo() override { swap(); }
    void redo() override
    {
        if (pushed_)
            swap();
        pushed_ = true;
    }

private:
    void swap()
    {
        if (!model_)
            return;
        ProjectState current = model_->captureProject();
        model_->restoreSnapshot(snapshot_);
        snapshot_ = std::move(current);
    }

    QPointer<EditorModel> model_;
    ProjectState snapshot_;
    bool pushed_ = false;
};

void EditorModel::checkpointForUndo()
{
    if (isRestoring_)
        return;
    const double time = now();
    if (time - lastEditAt_ > undoCoalescingSeconds && externalUndoStack)
        registerSnapshot(captureProject());
    lastEditAt_ = time;
}

void EditorModel::startUndoHistory(QUndoStack* stack)
{
    externalUndoStack = stack;
    if (stack)
        stack->clear();
    lastEditAt_ = -std::numeric_limits<double>::infinity();
}

void EditorModel::registerSnapshot(ProjectState snapshot)
{
    if (externalUndoStack)
        externalUndoStack->push(new EditorUndoCommand(this, std::move(snapshot)));
}

void EditorModel::restoreSnapshot(const ProjectState& snapshot)
{
    isRestoring_ = true;
    // The model's own earlier state, not outside input: put back as it was.
    restoreExactly(snapshot);
    isRestoring_ = false;
    lastEditAt_ = -std::numeric_limits<double>::infinity();
}

} // namespace ostrel
