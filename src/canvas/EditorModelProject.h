#pragma once
// An editor model as the save flows see it.

#include "storage/SavableProject.h"

namespace ostrel {

class EditorModel;

class EditorModelProject : public SavableProject {
public:
    explicit EditorModelProject(EditorModel& model)
        : model_(model)
    {
    }

    QString projectPath() const override;
    void setProjectURL(const QString& packagePath) override;
    ProjectState captureProject() const override;
    std::optional<ProjectState> lastSavedState() const override;
    void setLastSavedState(const ProjectState& state) override;

    // True when closing or quitting must ask: a recording never saved, or a
    // project whose state differs from its baseline (none taken: no).
    static bool hasUnsavedWork(const EditorModel& model);

private:
    EditorModel& model_;
};

} // namespace ostrel
