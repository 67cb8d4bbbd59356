#pragma once
// The interactive side of saving: the two unsaved-work questions, saving an
// editor into its package, creating a package through the save panel (first
// save and Save As), moving a never-saved recording to the Trash and the
// newer-version warning. Questions go through the installed SaveDialogs
// (none installed: every question answers Cancel, every panel is cancelled).
//
// A package whose "project.json" this version cannot read, or that a newer
// version wrote, is never overwritten silently: saving into it asks first.
// Creating a package where one exists asks before replacing it, and a
// package that another tab has open is never replaced.
//
// Main thread only; blocks while a dialog is open or media are copied.

#include "storage/Recording.h"
#include "storage/SavableProject.h"
#include "storage/SaveDialogs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ostrel {

class ProjectSaver {
public:
    ProjectSaver() = delete;

    // Installs the dialogs every later call uses; the saver keeps them.
    static void setDialogs(std::shared_ptr<SaveDialogs> dialogs);
    static SaveDialogs* dialogs();
    // Tells whether a package is open in a tab; the application installs
    // it (none installed: no package counts as open).
    using OpenCheck = std::function<bool(const QString& packagePath)>;
    static void setOpenCheck(OpenCheck isOpen);

    // The name an editor goes by in every question: the package's file name
    // without extension, else the movie's ("Demo.ostrel" gives "Demo").
    static QString displayName(const Recording& recording);

    static SaveChoice askUnsavedChoice(const QString& name);
    static SaveChoice askSaveChoice(const QString& name);
    static void warnNewerProject(const QString& name);

    // Saves the editor's work: through the save panel when it has no
    // package, else into its package. True when the state was written.
    static bool saveInteractively(SavableProject& editor, const Recording& recording);
    // Asks where to create a package and builds it from the recording and
    // state. On success: recent documents, the unsaved originals removed,
    // the editor's package and baseline set, then ostrelProjectCreated.
    static bool createViaPanel(SavableProject& editor, const Recording& recording, const ProjectState& state);

    // Moves every file of the recording that exists to the Trash: the movie,
    // its metadata and every companion beside the movie. Errors are ignored.
    static void trashRecording(const Recording& recording);

    // The files of a recording in the unsaved folder, in order: movie,
    // metadata, camera, microphone, system audio, kept edits, device audio.
    static QStringList recordingFiles(const Recording& recording);

    // The folder the save panel opens in: the project's own folder for a
    // project, else the folder last chosen in the panel, else the user's
    // videos folder from XDG (each only when it exists), else the home
    // folder.
    static QString panelFolder(const QString& projectPath);
    // The settings key of the folder last chosen in the save panel.
    static constexpr const char* panelFolderKey = "projectDirectory";

private:
    static void removeStagingOriginals(const Recording& recording);
    static bool confirmOverwrite(const QString& packagePath, const QString& name);
    static bool confirmReplace(const QString& packagePath);
};

} // namespace ostrel
