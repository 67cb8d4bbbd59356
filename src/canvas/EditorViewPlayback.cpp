// The tab's playback wiring: the transport that plays the edited recording,
// the companion players it drives (camera, audio tracks), what happens
// before playback starts, and which tab plays. The timeline, the keys and
// the canvas reach playback only through seek() and togglePlay().

#include "canvas/EditorView.h"

#include "canvas/CanvasEditing.h"
#include "canvas/CanvasState.h"
#include "canvas/OffMainThread.h"
#include "canvas/PlaybackTransport.h"
#include "editor/AudioProfileRenderer.h"
#include "editor/EditorModel.h"
#include "platform/media/player/MediaPlayer.h"
#include "preview/GlPreviewView.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

CompanionMedia realCompanionMedia()
{
    CompanionMedia media;
    media.processedPath = [](QObject* context, const QString& source, AudioProfile profile,
                             std::function<void(QString)> done) {
        QPointer<QObject> guard = context;
        AudioProfileRenderer::processedPath(source, profile)
            .then(context, [done, guard](QString path) {
                if (guard)
                    done(path);
            })
            .onFailed(context, [] {});
    };
    media.openItem = [](QObject* context, const QString& path, std::function<void(player::MediaItemPtr)> done) {
        offMainThread<player::MediaItemPtr>(context, [path] { return openMediaItem(path); }, std::move(done));
    };
    return media;
}

} // namespace

void EditorView::wirePlayback()
{
    transport_->companions().setCompanionMedia(realCompanionMedia());
    // Starting playback ends an in-place edit and leaves the canvas's tools.
    transport_->setBeforeStart([this] {
        if (state_->editingAnnotationID)
            editing_->commitAnnotationEdit();
        state_->clearSelection();
        state_->annotateMode = false;
        state_->maskDrawMode = false;
        state_->dwellMode = false;
        state_->touch();
    });
    // While stopped the picture is the playhead's frame and the playhead
    // lies inside the clips, whatever edit came last.
    connect(transport_.get(), &PlaybackTransport::stateChanged, this, &EditorView::keepPictureOnPlayhead);
    connect(model_.get(), &EditorModel::changed, this, &EditorView::keepPictureOnPlayhead);
}

void EditorView::keepPictureOnPlayhead()
{
    if (!loaded_ || !main_->item() || transport_->isPlaying() || transport_->isPreviewingCut() ||
        transport_->dwellRuns() || transport_->hasHoldTask())
        return;
    const double current = transport_->current();
    // The playhead stays inside the clips: a trim that leaves it outside
    // takes it to the nearest place the recording still plays.
    const double kept = model_->clampToClips(current);
    if (std::abs(kept - current) > 1e-9) {
        transport_->seek(kept);
        return;
    }
    // Half a frame at the timeline's rate: closer than that is the same frame.
    if (std::abs(main_->currentTimeSeconds() - current) > 0.5 / 60)
        main_->seek(current);
}

void EditorView::makeCompanions()
{
    std::vector<TrackPlayer> players;
    for (const AudioTrack& track : model_->audioTracks()) {
        auto player = std::make_unique<player::MediaPlayer>();
        player->setVolume(static_cast<float>(track.volume));
        player->setMuted(track.muted);
        players.push_back({track.id, player.get(), track.offset});
        // Probing reads the file; it runs off the main thread and is dropped
        // when the tab closes first.
        QPointer<player::MediaPlayer> target = player.get();
        const bool processed = track.profile != AudioProfile::Original;
        offMainThread<player::MediaItemPtr>(this, [path = track.path] { return openMediaItem(path); },
                                            [target, processed](player::MediaItemPtr item) {
                                                if (target && item && !(processed && target->item()))
                                                    target->replaceItem(std::move(item));
                                            });
        tracks_.push_back(std::move(player));
    }
    transport_->companions().setTrackPlayers(std::move(players));
    for (const AudioTrack& track : model_->audioTracks())
        if (track.profile != AudioProfile::Original)
            transport_->companions().applyAudioProfile(track.id);

    if (model_->cameraPath.isEmpty())
        return;
    camera_ = std::make_unique<player::MediaPlayer>();
    camera_->setMuted(true);
    transport_->companions().setCamera(camera_.get());
    if (preview_)
        preview_->attachCameraPlayer(camera_.get());
    const double first = std::max(0.01, -model_->cameraOffset);
    QPointer<player::MediaPlayer> camera = camera_.get();
    QPointer<EditorView> self = this;
    offMainThread<player::MediaItemPtr>(this, [path = model_->cameraPath] { return openMediaItem(path); },
                                        [camera, self, first](player::MediaItemPtr item) {
                                            if (!camera || !item)
                                                return;
                                            const QSize size = item->info().videoSize;
                                            camera->replaceItem(item);
                                            camera->seek(first);
                                            if (self && size.height() > 0)
                                                self->model_->cameraAspect =
                                                    double(size.width()) / size.height();
                                        });
}

void EditorView::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    transport_->setActive(active);
    updatePreviewActivity();
}

// The preview redraws only in the active tab; a tab made in the background
// starts without redrawing.
void EditorView::updatePreviewActivity()
{
    if (preview_)
        preview_->setActive(active_);
}

void EditorView::seek(double seconds)
{
    transport_->seek(seconds);
}

void EditorView::togglePlay()
{
    transport_->togglePlay();
}

} // namespace ostrel
