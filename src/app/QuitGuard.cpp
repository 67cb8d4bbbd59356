#include "app/QuitGuard.h"

#include "app/AppServices.h"
#include "canvas/EditorModelProject.h"
#include "app/EditorRegistry.h"
#include "app/EditorWindowController.h"
#include "editor/EditorModel.h"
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
    return askAboutEditors();
}

bool QuitGuard::askAboutRecording()
{
    SaveDialogs* dialogs = ProjectSaver::dialogs();
    const int answer = dialogs ? dialogs->ask({QStringLiteral("A recording is in progress"),
                                               QStringLiteral("Quitting now discards the recording. Stop it first "
                                                              "if you want to keep it."),
                                               {QStringLiteral("Cancel"), QStringLiteral("Quit anyway")}})
                               : 0;
    if (answer != 1)
        return false;
    services_.flow().discardRecording();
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
