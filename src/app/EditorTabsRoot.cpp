#include "app/EditorTabsRoot.h"

#include "app/EditorRegistry.h"
#include "app/EditorTabsModel.h"
#include "canvas/EditorView.h"
#include "app/LauncherView.h"
#include "app/ShellColors.h"
#include "app/TabStrip.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace ostrel {

EditorTabsRoot::EditorTabsRoot(EditorTabsModel& model, EditorRegistry& registry, RecordingStore& store,
                               Actions actions, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , registry_(registry)
    , store_(store)
    , actions_(std::move(actions))
{
    setObjectName("editorTabsRoot");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, shell::windowBackground());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    plainBar_ = new QWidget(this);
    plainBar_->setFixedHeight(TabStrip::barHeight);
    strip_ = new TabStrip(model_, this);
    strip_->onCloseTab = actions_.closeTab;
    strip_->onNewRecording = actions_.newRecording;
    stack_ = new QStackedWidget(this);
    startPage_ = new LauncherView(store_, actions_.newRecording, actions_.openProject,
                                  [this](const Recording& recording) { model_.openOrSelect(recording); }, stack_);
    stack_->addWidget(startPage_);
    column->addWidget(plainBar_);
    column->addWidget(strip_);
    column->addWidget(stack_, 1);

    connect(&model_, &EditorTabsModel::tabsChanged, this, &EditorTabsRoot::sync);
    connect(&model_, &EditorTabsModel::selectionChanged, this, &EditorTabsRoot::sync);
    sync();
}

bool EditorTabsRoot::isStartState() const
{
    const auto& tabs = model_.tabs();
    return tabs.isEmpty() || (tabs.size() == 1 && !tabs.first().recording);
}

EditorView* EditorTabsRoot::editorView(const QUuid& id) const
{
    return qobject_cast<EditorView*>(contents_.value(id));
}

void EditorTabsRoot::sync()
{
    QHash<QUuid, QWidget*> kept;
    for (const EditorTabsModel::Tab& tab : model_.tabs()) {
        QWidget* content = contents_.take(tab.id);
        auto* view = qobject_cast<EditorView*>(content);
        if (tab.recording && !view) {
            delete content;
            view = new EditorView(*tab.recording, tab.undoStack.get(), stack_);
            registry_.registerEditor(view->recording(), view->model());
            content = view;
            stack_->addWidget(content);
        } else if (!tab.recording && !content) {
            content = new LauncherView(store_, actions_.newRecording, actions_.openProject,
                                       [this](const Recording& recording) { model_.openOrSelect(recording); },
                                       stack_);
            stack_->addWidget(content);
        } else if (view && view->recording() != *tab.recording) {
            view->setRecording(*tab.recording);
        }
        kept.insert(tab.id, content);
    }
    // Views of closed tabs go, and leave the registry.
    for (QWidget* gone : std::as_const(contents_)) {
        if (auto* view = qobject_cast<EditorView*>(gone))
            registry_.unregisterEditor(view->recording().id());
        stack_->removeWidget(gone);
        delete gone;
    }
    contents_ = kept;

    const std::optional<QUuid> selected = model_.selectedID();
    QWidget* current = selected ? contents_.value(*selected) : nullptr;
    stack_->setCurrentWidget(current ? current : startPage_);
    for (auto it = contents_.constBegin(); it != contents_.constEnd(); ++it) {
        const bool active = it.value() == current;
        it.value()->setEnabled(active);
        if (auto* view = qobject_cast<EditorView*>(it.value()))
            view->setActive(active);
    }
    const bool start = isStartState();
    plainBar_->setVisible(start);
    strip_->setVisible(!start);
}

} // namespace ostrel
