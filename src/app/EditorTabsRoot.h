#pragma once
// The editor window's content: the tab strip (a plain bar while there is
// no tab or a single empty one) over the contents of every tab. Every tab's
// view stays alive; only the selected one is shown and takes input. Each
// editor view is entered in the registry once set up and removed when its
// tab goes.

#include "storage/Recording.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace ostrel {

class EditorRegistry;
class EditorTabsModel;
class EditorView;
class LauncherView;
class RecordingStore;
class TabStrip;

class EditorTabsRoot : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> newRecording;
        std::function<void()> openProject;
        std::function<void(const QUuid&)> closeTab;
        // A recording chosen on a start page shown in a tab.
        std::function<void(const Recording&)> openRecording;
    };

    EditorTabsRoot(EditorTabsModel& model, EditorRegistry& registry, RecordingStore& store, Actions actions,
                   QWidget* parent = nullptr);

    bool isStartState() const;
    TabStrip* strip() const { return strip_; }
    // The content of a tab (an EditorView, or the start page of an empty tab).
    QWidget* content(const QUuid& id) const { return contents_.value(id); }
    EditorView* editorView(const QUuid& id) const;

private:
    void sync();

    EditorTabsModel& model_;
    EditorRegistry& registry_;
    RecordingStore& store_;
    Actions actions_;
    QWidget* plainBar_ = nullptr;
    TabStrip* strip_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    LauncherView* startPage_ = nullptr;
    QHash<QUuid, QWidget*> contents_;
};

} // namespace ostrel
