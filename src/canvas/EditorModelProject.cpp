/*
 * Passes the save flows' reads and writes straight to the model it refers to, which must outlive
 * it, and decides whether a model has unsaved work.
 */
#include "canvas/EditorModelProject.h"

#include "editor/EditorModel.h"

namespace ostrel {

QString EditorModelProject::projectPath() const { return model_.projectPath; }
void EditorModelProject::setProjectURL(const QString& packagePath) { model_.projectPath = packagePath; }
ProjectState EditorModelProject::captureProject() const { return model_.captureProject(); }
std::optional<ProjectState> EditorModelProject::lastSavedState() const { return model_.lastSavedState; }
void EditorModelProject::setLastSavedState(const ProjectState& state) { model_.lastSavedState = state; }

bool EditorModelProject::hasUnsavedWork(const EditorModel& model)
{
    if (model.projectPath.isEmpty())
        return true;
    // The baseline is tested first, so without one no state is captured or compared.
    return model.lastSavedState && model.captureProject() != *model.lastSavedState;
}

} // namespace ostrel
