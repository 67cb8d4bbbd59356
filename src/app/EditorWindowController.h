#pragma once
// The single editor window: the tab strip over the tabs' editor views.
// Created on first use and kept; closing it only hides it and keeps every
// tab with its unsaved work. When the last tab closes the window steps back
// for the launcher. Undo and redo act on the selected tab's stack.
// Main thread only.

#include "storage/Recording.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUuid>

class QMainWindow;

namespace ostrel {

class AppServices;
class EditorTabsModel;
class EditorTabsRoot;

class EditorWindowController : public QObject {
    Q_OBJECT
public:
    // How long after the last tab closed its freed memory is given back.
    static constexpr int releaseDelayMs = 1000;

    explicit EditorWindowController(AppServices& services);
    ~EditorWindowController() override;

    EditorTabsModel& tabsModel() const { return *tabsModel_; }
    QMainWindow* window() const { return window_; }
    EditorTabsRoot* root() const { return root_; }
    QUndoGroup& undoGroup() { return undoGroup_; }
    // The selected tab's stack, else the fallback one.
    QUndoStack* activeUndoStack() const;

    void ensureWindow();
    // Shows the recording in a tab (adding a project to the recent list),
    // hides the launcher and brings this window forward. A project that is
    // not one (no folder, no movie) is refused with a message instead and
    // stays off the recent list; false then.
    bool open(const Recording& recording);
    // The message for a path that cannot be opened, and why.
    static void tellCannotOpen(const QString& path, const QString& reason);
    // Selects the first tab of that identity, then brings the window forward.
    void reveal(const QString& recordingID);
    // Closes the tab after asking about unsaved work. True when it closed.
    bool requestClose(const QUuid& tabID);

    QString title() const;
    // The first size of the window for a screen's available area.
    static QSize initialSize(const std::optional<QRect>& available);

signals:
    // The memory freed by the closed tabs went back to the system.
    void freedMemoryReleased();

private:
    void tabsChanged();

    AppServices& services_;
    std::unique_ptr<EditorTabsModel> tabsModel_;
    QPointer<QMainWindow> window_;
    EditorTabsRoot* root_ = nullptr;
    QUndoGroup undoGroup_;
    QUndoStack fallbackUndoStack_;
    // Once the last tab has closed and its players and exports have wound
    // down, the memory they freed goes back to the system.
    QTimer releaseFreedMemory_;
};

} // namespace ostrel
