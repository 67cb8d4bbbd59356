#include "app/KeptEdits.h"

#include "app/EditorRegistry.h"
#include "editor/EditorModel.h"
#include "storage/ProjectPackageError.h"
#include "storage/ProjectStateFile.h"
#include "storage/RecordingStore.h"

#include <QDir>
#include <QFileInfo>

namespace ostrel {
namespace {

// Only the app's own unsaved folder takes these files, and only while the
// movie is still there (one the user just deleted is not brought back).
bool inUnsavedFolder(const QString& moviePath)
{
    const QFileInfo movie(moviePath);
    return movie.isFile()
        && QDir::cleanPath(movie.absolutePath()) == QDir::cleanPath(QFileInfo(RecordingStore::unsavedDirectory()).absoluteFilePath());
}

} // namespace

void KeptEdits::keepAll(const EditorRegistry& registry)
{
    for (const EditorRegistry::Entry& entry : registry.entries()) {
        const EditorModel* editor = entry.editor;
        if (!editor || !editor->projectPath.isEmpty() || entry.recording.projectPath
            || !inUnsavedFolder(entry.recording.moviePath))
            continue;
        // A tab still loading has no edits; one unchanged since it opened
        // (with any edits kept before) has nothing new to keep.
        if (!editor->lastSavedState)
            continue;
        const ProjectState state = editor->captureProject();
        if (state == *editor->lastSavedState)
            continue;
        try {
            ProjectStateFile::write(state, RecordingStore::keptEditsPath(entry.recording.moviePath));
        } catch (const ProjectPackageError&) {
        }
    }
}

} // namespace ostrel
