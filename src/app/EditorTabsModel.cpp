/*
 * Holds the list of tabs and the selected id, and tells listeners of changes through two signals.
 * Changes to the list are announced with tabsChanged and the selection with selectionChanged;
 * adding a tab sends both, in that order, so during the first the old selection still stands.
 * Lookups return copies of a Tab, but a copy shares the undo stack with the original. A
 * project-created notification swaps the recording in place.
 */
#include "app/EditorTabsModel.h"

#include "platform/desktop/AppNotifications.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"

#include <algorithm>

namespace ostrel {

QString EditorTabsModel::Tab::title() const
{
    if (!recording)
        return QStringLiteral("New tab");
    return ProjectSaver::displayName(*recording);
}

EditorTabsModel::EditorTabsModel(QObject* parent)
    : QObject(parent)
{
    connect(&AppNotifications::instance(), &AppNotifications::ostrelProjectCreated, this,
            &EditorTabsModel::projectCreated);
}

std::optional<EditorTabsModel::Tab> EditorTabsModel::selectedTab() const
{
    return selectedID_ ? tab(*selectedID_) : std::nullopt;
}

std::optional<EditorTabsModel::Tab> EditorTabsModel::tab(const QUuid& id) const
{
    for (const Tab& tab : tabs_) {
        if (tab.id == id)
            return tab;
    }
    return std::nullopt;
}

std::optional<EditorTabsModel::Tab> EditorTabsModel::tabShowing(const QString& recordingID) const
{
    for (const Tab& tab : tabs_) {
        if (tab.recording && Recording::sameID(tab.recording->id(), recordingID))
            return tab;
    }
    return std::nullopt;
}

void EditorTabsModel::openOrSelect(const Recording& recording)
{
    // A second tab on the same files would let two editors save over each
    // other.
    if (const std::optional<Tab> showing = tabShowing(recording.id())) {
        setSelected(showing->id);
        return;
    }
    // With nothing selected, or a selected tab that has a recording, the loop changes nothing and
    // a new tab is appended.
    for (Tab& tab : tabs_) {
        if (selectedID_ && tab.id == *selectedID_ && !tab.recording) {
            tab.recording = recording;
            emit tabsChanged();
            setSelected(tab.id);
            return;
        }
    }
    tabs_.append(Tab{QUuid::createUuid(), recording, std::make_shared<QUndoStack>()});
    emit tabsChanged();
    setSelected(tabs_.last().id);
}

void EditorTabsModel::appendEmptyTab()
{
    tabs_.append(Tab{QUuid::createUuid(), std::nullopt, std::make_shared<QUndoStack>()});
    emit tabsChanged();
    setSelected(tabs_.last().id);
}

void EditorTabsModel::close(const QUuid& tabID)
{
    // A copy: the caller's id may live in the tab being removed.
    const QUuid id = tabID;
    const auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const Tab& tab) { return tab.id == id; });
    if (it == tabs_.end())
        return;
    // The position is taken before the erase. In A, B, C, closing selected B (index 1) selects C,
    // which has moved to 1; closing selected C (index 2) is held to 1 and selects B.
    const qsizetype index = it - tabs_.begin();
    tabs_.erase(it);
    const bool wasSelected = selectedID_ == id;
    if (wasSelected) {
        // Set before announcing the tabs, so no reader sees a dangling id.
        selectedID_ = tabs_.isEmpty() ? std::nullopt
                                      : std::optional<QUuid>(tabs_.at(std::min(index, tabs_.size() - 1)).id);
    }
    emit tabsChanged();
    if (wasSelected)
        emit selectionChanged();
}

void EditorTabsModel::select(const QUuid& id)
{
    // An unknown id is ignored, which keeps selectedID_ on an existing tab.
    if (tab(id))
        setSelected(id);
}

void EditorTabsModel::projectCreated(const QString& oldID, const QString& projectPath)
{
    if (oldID.isEmpty() || projectPath.isEmpty())
        return;
    for (Tab& tab : tabs_) {
        if (tab.recording && Recording::sameID(tab.recording->id(), oldID)) {
            tab.recording = ProjectPackage::recording(projectPath);
            emit tabsChanged();
            return;
        }
    }
}

void EditorTabsModel::setSelected(std::optional<QUuid> id)
{
    // Signals even when the id is unchanged, so listeners must bear repeated calls.
    selectedID_ = id;
    emit selectionChanged();
}

} // namespace ostrel

#include "moc_EditorTabsModel.cpp"
