/*
 * Shows one content widget per tab in a stack: an editor view for a recording, a start page for an
 * empty tab. sync brings widgets, registry, current page and bar in line with the tabs model; it
 * runs once in the constructor and again on either model signal, and a repeated run with nothing
 * changed creates nothing new. A new editor view also gets a check, once loaded, that its movie is
 * as long as its saved clips.
 */
#include "app/EditorTabsRoot.h"

#include "app/EditorRegistry.h"
#include "app/EditorTabsModel.h"
#include "canvas/EditorView.h"
#include "app/LauncherView.h"
#include "app/ShellColors.h"
#include "app/TabStrip.h"
#include "editor/EditorModel.h"
#include "model/ControlRanges.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ostrel {
namespace {

// A project whose movie is shorter than its saved clips (a copy cut short,
// a disk that filled up) opens with the clips cut at the movie's end: the
// user hears of it, and the stored project keeps them until it is saved.
void warnIfMovieCutShort(const EditorView& view)
{
    const Recording& recording = view.recording();
    const double movie = view.model()->videoDuration;
    // Only a project has stored clips to compare, and a duration of zero or less gives nothing to
    // measure against.
    if (!recording.projectPath || movie <= 0)
        return;
    std::optional<ProjectState> stored = ProjectPackage::readState(*recording.projectPath);
    if (!stored || !stored->clips)
        return;
    // The clips as the tab read them: a crafted file's times held to what
    // the controls allow, not written out in all their digits.
    stored = boundedToControls(std::move(*stored));
    double reach = 0;
    // The furthest end counts, whatever the order of the clips; with no clips reach stays 0 and
    // nothing is said.
    for (const Clip& clip : stored->clips.value_or(std::vector<Clip>{}))
        reach = std::max(reach, clip.end);
    // Below a frame or two it is rounding, not a lost part.
    constexpr double tolerance = 0.1;
    // With a 10.0 s movie, clips reaching 10.05 s pass silently, while 10.3 s brings the message
    // with "10.0 s" and "10.3 s".
    if (reach <= movie + tolerance)
        return;
    if (SaveDialogs* dialogs = ProjectSaver::dialogs())
        dialogs->tell(QStringLiteral("The video of \u201C%1\u201D is shorter than its edits")
                          .arg(ProjectSaver::displayName(recording)),
                      QStringLiteral("The video ends at %1 s, but the edits reach %2 s; the part after the end is "
                                     "left out. The saved project keeps it unless you save.")
                          .arg(movie, 0, 'f', 1)
                          .arg(reach, 0, 'f', 1));
}

} // namespace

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
                                  actions_.openRecording, stack_);
    stack_->addWidget(startPage_);
    column->addWidget(plainBar_);
    column->addWidget(strip_);
    column->addWidget(stack_, 1);

    connect(&model_, &EditorTabsModel::tabsChanged, this, &EditorTabsRoot::sync);
    connect(&model_, &EditorTabsModel::selectionChanged, this, &EditorTabsRoot::sync);
    // Comes last because sync uses the stack, the start page, the strip and the plain bar.
    sync();
}

bool EditorTabsRoot::isStartState() const
{
    const auto& tabs = model_.tabs();
    // Two empty tabs are no longer the start state: the strip is needed to choose between them.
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
        // take moves the widget out of contents_, so whatever is left there after this loop
        // belongs to closed tabs.
        QWidget* content = contents_.take(tab.id);
        auto* view = qobject_cast<EditorView*>(content);
        if (tab.recording && !view) {
            // An empty tab that was given a recording trades its start page for an editor view
            // under the same tab id.
            delete content;
            view = new EditorView(*tab.recording, tab.undoStack.get(), stack_);
            registry_.registerEditor(view->recording(), view->model());
            // After the load's own turn: the warning is a modal message.
            connect(view, &EditorView::loaded, view, [view] {
                // view is the context of both the connection and the timer, so a tab closed in
                // between drops the warning instead of reading a deleted view.
                QTimer::singleShot(0, view, [view] { warnIfMovieCutShort(*view); });
            });
            content = view;
            stack_->addWidget(content);
        } else if (!tab.recording && !content) {
            content = new LauncherView(store_, actions_.newRecording, actions_.openProject, actions_.openRecording,
                                       stack_);
            stack_->addWidget(content);
        } else if (view && view->recording() != *tab.recording) {
            // A view implies a recording here, as the model never empties a tab again. The view's
            // recording must follow the tab's, because the clean-up below unregisters by it.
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
    // No selection, or a selected id without a widget, falls back to the shared start page.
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

#include "moc_EditorTabsRoot.cpp"
