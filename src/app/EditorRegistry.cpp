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
    entries_.insert(recording.id(), Entry{recording, editor});
}

void EditorRegistry::unregisterEditor(const QString& id)
{
    entries_.remove(id);
}

const EditorRegistry::Entry* EditorRegistry::find(const QString& id) const
{
    const auto it = entries_.constFind(id);
    return it == entries_.constEnd() ? nullptr : &it.value();
}

QList<EditorRegistry::Entry> EditorRegistry::entries() const
{
    return entries_.values();
}

void EditorRegistry::projectCreated(const QString& oldID, const QString& projectPath)
{
    const auto it = entries_.find(oldID);
    if (it == entries_.end())
        return;
    Entry entry = it.value();
    entries_.erase(it);
    entry.recording = ProjectPackage::recording(projectPath);
    entries_.insert(entry.recording.id(), entry);
}

} // namespace ostrel
