#pragma once
// The editor window's tabs in strip order, the selected one, and each tab's
// own undo history. A tab keeps its id and undo stack for life, also when
// its recording becomes a newly created project. Closing never asks about
// unsaved work: the window controller does that first. Main thread only.

#include "storage/Recording.h"

#include <QList>
#include <QObject>
#include <QUndoStack>
#include <QUuid>

#include <memory>
#include <optional>

namespace ostrel {

class EditorTabsModel : public QObject {
    Q_OBJECT
public:
    struct Tab {
        QUuid id;
        std::optional<Recording> recording; // none: an empty tab (the start page)
        std::shared_ptr<QUndoStack> undoStack;

        // "New tab" for an empty tab, else the recording's name.
        QString title() const;
    };

    explicit EditorTabsModel(QObject* parent = nullptr);

    const QList<Tab>& tabs() const { return tabs_; }
    std::optional<QUuid> selectedID() const { return selectedID_; }
    std::optional<Tab> selectedTab() const;
    std::optional<Tab> tab(const QUuid& id) const;
    // The first tab showing the recording of that identity, matched by the
    // real path: a package reached through a link is the same package.
    std::optional<Tab> tabShowing(const QString& recordingID) const;

    // Selects the tab already showing the recording, else fills the selected
    // empty tab, else appends a tab and selects it.
    void openOrSelect(const Recording& recording);
    // Removes the tab; a removed selected tab passes the selection to its
    // right neighbour, else its left one, else none.
    void close(const QUuid& tabID);
    void select(const QUuid& id);
    // The tab showing oldID now shows the package at projectPath.
    void projectCreated(const QString& oldID, const QString& projectPath);
    // Only for the rare host that wants a start page in a tab.
    void appendEmptyTab();

signals:
    void tabsChanged();
    void selectionChanged();

private:
    void setSelected(std::optional<QUuid> id);

    QList<Tab> tabs_;
    std::optional<QUuid> selectedID_;
};

} // namespace ostrel
