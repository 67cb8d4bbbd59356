#pragma once
// What the save flows need of an editor: where its package is, its current
// state and its unsaved-changes baseline. The application adapts its editor
// model to this, so storage stays below the editor. Main thread only.

#include "model/ProjectState.h"

#include <QString>

#include <optional>

namespace ostrel {

class SavableProject {
public:
    virtual ~SavableProject() = default;

    // The project package; empty while the recording was never saved.
    virtual QString projectPath() const = 0;
    virtual void setProjectURL(const QString& packagePath) = 0;
    // A value snapshot of the current document.
    virtual ProjectState captureProject() const = 0;
    virtual std::optional<ProjectState> lastSavedState() const = 0;
    virtual void setLastSavedState(const ProjectState& state) = 0;
};

} // namespace ostrel
