/*
 * Keeps a list of open recordings with their editors and looks entries up by recording identity.
 * Adding, removing, finding and renaming all go through indexOf, so they agree on what counts as
 * the same recording. The constructor subscribes to the project-created notification, which lets
 * an entry change identity while its editor stays registered.
 */
#include "app/EditorRegistry.h"

#include "editor/EditorModel.h"
#include "platform/desktop/AppNotifications.h"
#include "storage/ProjectPackage.h"

namespace ostrel {

EditorRegistry::EditorRegistry(QObject* parent)
    : QObject(parent)
{
    connect(&AppNotifications::instance(), &AppNotifications::ostrelProjectCreated, this,
            &EditorRegistry::projectCreated);
}

void EditorRegistry::registerEditor(const Recording& recording, EditorModel* editor)
{
    const qsizetype index = indexOf(recording.id());
    if (index >= 0)
        entries_[index] = Entry{recording, editor};
    else
        entries_.append(Entry{recording, editor});
}

void EditorRegistry::unregisterEditor(const QString& id)
{
    const qsizetype index = indexOf(id);
    if (index >= 0)
        entries_.removeAt(index);
}

// The pointer goes into entries_, so it holds only until the list next changes; take what is
// needed from it at once.
const EditorRegistry::Entry* EditorRegistry::find(const QString& id) const
{
    const qsizetype index = indexOf(id);
    return index >= 0 ? &entries_.at(index) : nullptr;
}

QList<EditorRegistry::Entry> EditorRegistry::entries() const
{
    return entries_;
}

void EditorRegistry::projectCreated(const QString& oldID, const QString& projectPath)
{
    const qsizetype index = indexOf(oldID);
    // The editor pointer stays; from here on the entry answers to the new package's identity.
    if (index >= 0)
        entries_[index].recording = ProjectPackage::recording(projectPath);
}

qsizetype EditorRegistry::indexOf(const QString& id) const
{
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).recording.id() == id)
            return i;
    }
    // Files already gone (a recording just trashed) resolve to no real
    // path, so the exact identity is tried first.
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (Recording::sameID(entries_.at(i).recording.id(), id))
            return i;
    }
    return -1;
}

} // namespace ostrel

#include "moc_EditorRegistry.cpp"
