/*
 * Gives project-saving code access to an EditorModel's package path, current state and last saved
 * state by passing each call on to the model; hasUnsavedWork compares the two states.
 */
#include "app/EditorModelProject.h"

#include "editor/EditorModel.h"

namespace ostrel {

QString EditorModelProject::projectURL() const { return model_.projectURL; }
void EditorModelProject::setProjectURL(const QString& packagePath) { model_.projectURL = packagePath; }
ProjectState EditorModelProject::captureProject() const { return model_.captureProject(); }
std::optional<ProjectState> EditorModelProject::lastSavedState() const { return model_.lastSavedState; }
void EditorModelProject::setLastSavedState(const ProjectState& state) { model_.lastSavedState = state; }

bool EditorModelProject::hasUnsavedWork(const EditorModel& model)
{
    if (model.projectURL.isEmpty())
        return true;
    // A package whose model has no saved state recorded counts as having no unsaved work.
    return model.lastSavedState && model.captureProject() != *model.lastSavedState;
}

} // namespace ostrel
