// The tab's load sequence. The constructor starts two reads off the main
// thread and sets the tab up while they run:
//   1. startMetadataLoad(): the metadata, then finishSetup() applies it, makes
//      the companion players and applies the stored project or the default
//      preset;
//   2. startAssetLoad(): the movie, which shows its picture at once;
//   3. settleMovie(), once both are in, whichever came first: the movie's
//      duration reaches the model and the timeline, the clips settle on it,
//      the playhead goes to the trim start, the unsaved-changes baseline is
//      taken, the tab's undo history starts, and the held controls are let
//      go.

#include "canvas/EditorView.h"

#include "canvas/CanvasEditing.h"
#include "canvas/OffMainThread.h"
#include "canvas/PlaybackTransport.h"
#include "canvas/PresetImportRelay.h"
#include "chrome/AppliedPreset.h"
#include "chrome/EditorToolbar.h"
#include "editor/EditorModel.h"
#include "editor/PreparedMetadata.h"
#include "settingspanel/SettingsPanel.h"
#include "platform/media/player/MediaPlayer.h"
#include "storage/PresetStore.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"
#include "storage/ProjectStateFile.h"
#include "storage/RecordingStore.h"
#include "timeline/TimelineView.h"
#include "canvas/CanvasOverlay.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <variant>

namespace ostrel {

void EditorView::setup()
{
    qApp->installEventFilter(this);
    model_->projectPath = recording_.projectPath.value_or(QString());
    // The main player never plays sound: all of it comes from the tracks.
    main_->setMuted(true);
    // The metadata and the movie are already being read (see the
    // constructor); what they bring lands after set-up, in its order.
    transport_->installObserver();
    transport_->setActive(active_);
    PresetImportRelay::instance().add(this);
    refresh();
}

void EditorView::teardown()
{
    PresetImportRelay::instance().remove(this);
    transport_->teardown();
    qApp->removeEventFilter(this);
}

void EditorView::setRecording(const Recording& recording)
{
    const bool moved = recording.moviePath != recording_.moviePath;
    recording_ = recording;
    model_->projectPath = recording.projectPath.value_or(QString());
    // A first save removed the unsaved files: export, playback and audio
    // processing go on from the package's copies.
    if (moved && metadataLoaded_)
        model_->relocateCompanions(PreparedMetadata::read(recording.metadataPath()));
}

void EditorView::startMetadataLoad()
{
    QPointer<EditorView> self = this;
    offMainThread<std::shared_ptr<const PreparedMetadata>>(
        this,
        [path = recording_.metadataPath()] {
            return std::make_shared<const PreparedMetadata>(PreparedMetadata::read(path));
        },
        [self](std::shared_ptr<const PreparedMetadata> prepared) {
            if (self)
                self->finishSetup(*prepared);
        });
}

void EditorView::finishSetup(const PreparedMetadata& prepared)
{
    model_->loadMetadata(prepared);
    makeCompanions();
    loadProjectOrPreset();
    metadataLoaded_ = true;
    settleMovie();
    refresh();
}

void EditorView::loadProjectOrPreset()
{
    if (!recording_.projectPath) {
        // Edits kept when the last session ended before anyone could be
        // asked: the recording comes back as the user left it.
        if (const std::optional<ProjectState> kept =
                ProjectStateFile::read(RecordingStore::keptEditsPath(recording_.moviePath))) {
            model_->restoreProject(*kept);
            return;
        }
        if (const std::optional<Preset> preset = presets_->defaultPreset()) {
            model_->apply(preset->settings, EditorModel::ApplyScope::Preset);
            applied_->setId(preset->id);
        }
        return;
    }
    const QString package = *recording_.projectPath;
    const std::optional<ProjectState> state = ProjectPackage::readState(package);
    if (!state) {
        // A stored project that cannot be read is kept as it is: the user
        // hears of it now, and saving asks before it replaces the file.
        const QString stored = package + QLatin1Char('/') + ProjectPackage::projectMember;
        if (QFileInfo::exists(stored)) {
            unreadableProject_ = true;
            const QString name = ProjectSaver::displayName(recording_);
            QTimer::singleShot(0, this, [name] {
                if (SaveDialogs* dialogs = ProjectSaver::dialogs())
                    dialogs->tell(QStringLiteral("“%1” could not be read").arg(name),
                                  QStringLiteral("Its edits could not be loaded, so the recording opens without "
                                                 "them. The stored project is kept unless you agree to save over "
                                                 "it."));
            });
        }
        return;
    }
    model_->restoreProject(*state);
    if (state->isNewerFormat()) {
        const QString name = ProjectSaver::displayName(recording_);
        QTimer::singleShot(0, this, [name] { ProjectSaver::warnNewerProject(name); });
    }
}

void EditorView::startAssetLoad()
{
    QPointer<EditorView> self = this;
    using Opened = std::variant<player::MediaItemPtr, player::PlayerError>;
    offMainThread<Opened>(this, [path = recording_.moviePath] { return player::MediaItem::open(path); },
                          [self](Opened opened) {
        if (!self)
            return;
        EditorView& view = *self;
        player::MediaItemPtr item;
        if (auto* error = std::get_if<player::PlayerError>(&opened))
            view.movieError_ = *error;
        else
            item = std::get<player::MediaItemPtr>(opened);
        // The picture shows as soon as the movie is open, before the
        // metadata has arrived.
        if (item && item->info().hasVideo && !item->info().videoSize.isEmpty())
            view.videoSize_ = QSizeF(item->info().videoSize);
        view.editing_->setVideoSize(view.videoSize_);
        view.inspector_->setVideoSize(view.videoSize_);
        if (item)
            view.main_->replaceItem(item);
        view.openedMovie_ = item;
        view.layoutViewer();
        view.settleMovie();
    });
}

// The movie's duration settles the clips (the project's or the whole movie)
// once both the movie and the metadata with the stored state are in.
void EditorView::settleMovie()
{
    if (loaded_ || !metadataLoaded_ || !openedMovie_)
        return;
    const player::MediaItemPtr& item = *openedMovie_;
    if (item && item->info().durationSeconds > 0) {
        setMovieDuration(item->info().durationSeconds);
        std::vector<Clip> kept;
        for (Clip clip : model_->clips()) {
            clip.end = std::min(duration_, clip.end);
            if (clip.end - clip.start > 0.05)
                kept.push_back(clip);
        }
        if (kept.empty()) {
            Clip whole;
            whole.start = 0;
            whole.end = duration_;
            kept.push_back(whole);
        }
        if (kept != model_->clips())
            model_->setClips(kept);
        if (model_->trimStart() > 0)
            seek(model_->trimStart());
        model_->lastSavedState = model_->captureProject();
    }
    openedMovie_.reset();
    // Loading, the generated zooms and the stored project are what the tab
    // opened with, not edits: the history starts here.
    model_->startUndoHistory(tabUndoStack_);
    if (toolbar_)
        toolbar_->refreshUndo();
    loaded_ = true;
    holdEditing(false);
    layoutViewer();
    refresh();
    scheduleSelfTestsWhenReady();
    emit loaded();
}

// Until the load has applied the metadata, the stored project or the
// default preset and settled the clips, an edit would be overwritten by it:
// the controls wait for it. Only the picture shows meanwhile.
void EditorView::holdEditing(bool held)
{
    for (QWidget* control : {static_cast<QWidget*>(toolbar_), static_cast<QWidget*>(timeline_),
                             static_cast<QWidget*>(inspector_), static_cast<QWidget*>(overlay_)})
        control->setEnabled(!held);
}

} // namespace ostrel
