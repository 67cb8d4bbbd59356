#include "app/QuitGuard.h"

#include "app/AppServices.h"
#include "canvas/EditorModelProject.h"
#include "app/EditorRegistry.h"
#include "app/EditorTabsModel.h"
#include "app/EditorWindowController.h"
#include "editor/EditorModel.h"
#include "export/RunningExports.h"
#include "storage/ProjectSaver.h"

#include <QObject>
#include <QTimer>

#include <algorithm>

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
    if (!askAboutEditors())
        return false;
    carryOut();
    return true;
}

bool QuitGuard::askToQuitAnyway(const QString& message, const QString& informative)
{
    SaveDialogs* dialogs = ProjectSaver::dialogs();
    return dialogs
        && dialogs->ask({message, informative, {QStringLiteral("Cancel"), QStringLiteral("Quit anyway")}, -1,
                         services_.flow().captureBarArea()})
        == 1;
}

bool QuitGuard::askAboutRecording()
{
    if (!askToQuitAnyway(QStringLiteral("A recording is in progress"),
                         QStringLiteral("Quitting now discards the recording. Stop it first if you want to keep it.")))
        return false;
    discardRecording_ = true;
    return true;
}

bool QuitGuard::askAboutExports()
{
    SaveDialogs* dialogs = ProjectSaver::dialogs();
    if (!dialogs)
        return false;
    // When the last export ends while the question is open, it no longer
    // says what quitting does: it is taken back, and the quit goes on as if
    // it had never been needed (the finished files stay).
    bool ended = false;
    QObject watch;
    const auto withdraw = [&ended, dialogs] {
        if (ended)
            return;
        ended = true;
        dialogs->withdraw();
    };
    RunningExports::whenNoneRun(&watch, withdraw);
    // One that ended just before the question opened.
    QTimer::singleShot(0, &watch, [withdraw] {
        if (RunningExports::count() == 0)
            withdraw();
    });
    const int answer = dialogs->ask({QStringLiteral("An export is in progress"),
                                     QStringLiteral("Quitting now cancels it and removes its unfinished file."),
                                     {QStringLiteral("Cancel"), QStringLiteral("Quit anyway")},
                                     -1,
                                     services_.flow().captureBarArea()});
    // A Cancel stands even when the last export ended in the same moment;
    // only a question taken back (no answer) lets the quit go on.
    if (answer == 0)
        return false;
    if (ended)
        return true;
    if (answer != 1)
        return false;
    cancelExports_ = true;
    return true;
}

QList<EditorRegistry::Entry> QuitGuard::editorsInTabOrder() const
{
    const EditorRegistry& registry = services_.editorRegistry();
    QList<EditorRegistry::Entry> ordered;
    for (const EditorTabsModel::Tab& tab : services_.editorWindow().tabsModel().tabs()) {
        if (!tab.recording)
            continue;
        if (const EditorRegistry::Entry* entry = registry.find(tab.recording->id()))
            ordered.append(*entry);
    }
    // An editor without a tab (none is expected) is still asked about, last.
    for (const EditorRegistry::Entry& entry : registry.entries()) {
        const bool listed = std::any_of(ordered.cbegin(), ordered.cend(), [&](const EditorRegistry::Entry& known) {
            return known.editor == entry.editor;
        });
        if (!listed)
            ordered.append(entry);
    }
    return ordered;
}

bool QuitGuard::askAboutEditors()
{
    // Left to right, as the tabs stand: each question reveals its tab, so
    // the user sees the window go through them in order.
    for (const EditorRegistry::Entry& entry : editorsInTabOrder()) {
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
            // Saving loses nothing, so it need not wait for the rest.
            if (!ProjectSaver::saveInteractively(project, entry.recording))
                return false;
            break;
        case SaveChoice::Discard:
            if (unsavedRecording)
                toTrash_.append(entry.recording);
            break;
        case SaveChoice::Cancel:
            return false;
        }
    }
    return true;
}

void QuitGuard::carryOut()
{
    if (discardRecording_)
        services_.flow().discardRecording();
    // Whatever still runs (the user said "Quit anyway" for it) stops now,
    // and its unfinished file goes; one that finished meanwhile stays.
    if (cancelExports_)
        RunningExports::cancelAndWait();
    for (const Recording& recording : std::as_const(toTrash_))
        ProjectSaver::trashRecording(recording);
}

} // namespace ostrel
