#include "app/QuitGuard.h"

#include "app/AppServices.h"
#include "canvas/EditorModelProject.h"
#include "app/EditorRegistry.h"
#include "app/EditorWindowController.h"
#include "editor/EditorModel.h"
#include "export/RunningExports.h"
#include "storage/ProjectSaver.h"

namespace ostrel {

QuitGuard::QuitGuard(AppServices& services)
    : services_(services)
{
}

bool QuitGuard::mayQuit()
{
    if (services_.flow().isRecording() && !askAboutRecording())
        return false;
    if (RunningExports::count() > 0 && !askAboutExports())
        return false;
    return askAboutEditors();
}

bool QuitGuard::askToQuitAnyway(const QString& message, const QString& informative)
{
    SaveDialogs* dialogs = ProjectSaver::dialogs();
    return dialogs && dialogs->ask({message, informative, {QStringLiteral("Cancel"), QStringLiteral("Quit anyway")}}) == 1;
}

bool QuitGuard::askAboutRecording()
{
    if (!askToQuitAnyway(QStringLiteral("A recording is in progress"),
                         QStringLiteral("Quitting now discards the recording. Stop it first if you want to keep it.")))
        return false;
    services_.flow().discardRecording();
    return true;
}

bool QuitGuard::askAboutExports()
{
    // An export that ends while the question is open has nothing left to
    // cancel; its file stays.
    if (!askToQuitAnyway(QStringLiteral("An export is in progress"),
                         QStringLiteral("Quitting now cancels it and removes its unfinished file.")))
        return false;
    RunningExports::cancelAndWait();
    return true;
}

bool QuitGuard::askAboutEditors()
{
    for (const EditorRegistry::Entry& entry : services_.editorRegistry().entries()) {
        if (!entry.editor)
            continue;
        EditorModel& editor = *entry.editor;
        const bool unsavedRecording = editor.projectPath.isEmpty();
        if (!EditorModelProject::hasUnsavedWork(editor))
            continue;
        services_.editorWindow().reveal(entry.recording.id());
        const QString name = ProjectSaver::displayName(entry.recording);
        const SaveChoice choice =
            unsavedRecording ? ProjectSaver::askUnsavedChoice(name) : ProjectSaver::askSaveChoice(name);
        EditorModelProject project(editor);
        switch (choice) {
        case SaveChoice::Save:
            if (!ProjectSaver::saveInteractively(project, entry.recording))
                return false;
            break;
        case SaveChoice::Discard:
            if (unsavedRecording)
                ProjectSaver::trashRecording(entry.recording);
            break;
        case SaveChoice::Cancel:
            return false;
        }
    }
    return true;
}

} // namespace ostrel
