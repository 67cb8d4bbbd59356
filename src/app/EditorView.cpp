/*
 * Builds a tab's widget around an EditorModel: labels for name, path and save status at the left,
 * a settings panel at the right. The constructor loads the model from the recording's metadata,
 * plus the stored state when there is a package, and then subscribes to the application-wide save
 * notifications. Every view receives these, and save lets only the active one act. The destructor
 * empties the tab's undo stack while the model still exists.
 */
#include "app/EditorView.h"

#include "app/EditorModelProject.h"
#include "app/ShellColors.h"
#include "editor/EditorModel.h"
#include "inspector/PanelSelection.h"
#include "inspector/SettingsPanel.h"
#include "platform/media/player/MediaItem.h"
#include "platform/desktop/AppNotifications.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

namespace ostrel {

EditorView::EditorView(const Recording& recording, QUndoStack* tabUndoStack, QWidget* parent)
    : QWidget(parent)
    , recording_(recording)
    , model_(std::make_unique<EditorModel>())
{
    model_->externalUndoStack = tabUndoStack;
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, shell::windowBackground());
    setPalette(palette);

    // The tab's content at the left, the inspector at the right.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* layout = new QVBoxLayout;
    row->addLayout(layout, 1);
    layout->setAlignment(Qt::AlignCenter);
    title_ = new QLabel(this);
    title_->setObjectName("editorTitle");
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600; color: %1;")
                              .arg(shell::css(shell::primaryText())));
    detail_ = new QLabel(this);
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setWordWrap(true);
    detail_->setStyleSheet(QStringLiteral("color: %1;").arg(shell::css(shell::secondaryText())));
    status_ = new QLabel(this);
    status_->setAlignment(Qt::AlignCenter);
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(shell::css(shell::secondaryText())));
    layout->addWidget(title_);
    layout->addWidget(detail_);
    layout->addWidget(status_);

    load();
    refreshText();

    selection_ = new PanelSelection(this);
    inspector_ = new SettingsPanel(model_.get(), videoSizeOf(recording_), selection_, this);
    row->addWidget(inspector_);

    AppNotifications& hub = AppNotifications::instance();
    connect(&hub, &AppNotifications::ostrelSaveProject, this, [this] { save(false); });
    connect(&hub, &AppNotifications::ostrelSaveProjectAs, this, [this] { save(true); });
}

QSizeF EditorView::videoSizeOf(const Recording& recording)
{
    // open returns a variant; any alternative other than an opened item is not reported here and
    // only yields the zero size.
    const auto item = player::MediaItem::open(recording.moviePath);
    if (const auto* opened = std::get_if<std::shared_ptr<player::MediaItem>>(&item))
        return QSizeF((*opened)->info().videoSize);
    return QSizeF(0, 0);
}

// The body runs before model_ is destroyed, so the commands are deleted while the model they refer
// to is still there.
EditorView::~EditorView()
{
    // The undo stack outlives the view; its commands refer to this model.
    if (model_->externalUndoStack)
        model_->externalUndoStack->clear();
}

void EditorView::load()
{
    if (!recording_.projectPath) {
        // A bare recording gets no saved state from this view: it has no package to compare with.
        model_->loadMetadata(recording_.metadataPath());
        return;
    }
    model_->projectPath = *recording_.projectPath;
    model_->loadMetadata(recording_.metadataPath());
    const std::optional<ProjectState> state = ProjectPackage::readState(*recording_.projectPath);
    if (state)
        model_->restoreProject(*state);
    // Taken from the model after the restore, not from the stored state, so a project just opened
    // compares equal to itself even where restoring changed a value.
    model_->lastSavedState = model_->captureProject();
    if (state && state->isNewerFormat()) {
        const QString name = ProjectSaver::displayName(recording_);
        // Delayed until the event loop runs again, so no message opens while the view is still
        // being constructed. The name is copied in, and the call is dropped if the view goes
        // first.
        QTimer::singleShot(0, this, [name] { ProjectSaver::warnNewerProject(name); });
    }
}

void EditorView::setRecording(const Recording& recording)
{
    recording_ = recording;
    refreshText();
}

void EditorView::setActive(bool active)
{
    active_ = active;
}

void EditorView::save(bool asNew)
{
    if (!active_)
        return;
    EditorModelProject project(*model_);
    // A false result leaves the status label as it was.
    const bool saved = asNew ? ProjectSaver::createViaPanel(project, recording_, model_->captureProject())
                             : ProjectSaver::saveInteractively(project, recording_);
    if (saved)
        status_->setText(QStringLiteral("Saved"));
}

void EditorView::refreshText()
{
    title_->setText(ProjectSaver::displayName(recording_));
    const QString where = recording_.projectPath ? *recording_.projectPath : recording_.moviePath;
    QString detail = where;
    // The path shown may be the package's, but the check is for the movie itself: an existing
    // package whose movie is gone still gets the extra line.
    if (!QFileInfo::exists(recording_.moviePath))
        detail += QStringLiteral("\nThe screen movie of this recording is missing.");
    detail_->setText(detail);
}

} // namespace ostrel
