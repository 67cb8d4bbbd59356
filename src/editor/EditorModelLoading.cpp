// Loading a recording into EditorModel, zoom regeneration, the cached camera
// path, the key presses to show and the rubber band.

#include "editor/EditorModel.h"

#include "compose/tracks/ZoomSegmentGenerator.h"
#include "editor/PreparedMetadata.h"
#include "platform/desktop/AppSettings.h"
#include "platform/media/player/MediaItem.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

namespace ostrel {
namespace {

// Pixels cut off every edge of a device recording.
constexpr double deviceBorderPx = 4;

// Points into the fields of a RecordingMetadata and owns nothing, so an entry must not outlive
// that record.
struct Companion {
    const std::optional<std::string>* file;
    const std::optional<double>* offset;
    AudioTrackKind kind;
};

} // namespace

// captureProject compares against these same numbers to decide which keys to leave out, so a
// default changed here has to change there as well.
void EditorModel::resetTiltAndGlare()
{
    setTiltX(0);
    setTiltY(0);
    setTiltPerspective(0.5);
    setTiltFollowCursor(false);
    setTiltFollowAmount(0.5);
    setTiltGlare(false);
    setTiltRestWhenIdle(true);
    setTiltIdleDelay(2.0);
    setGlareLightDir(defaultGlareLight);
    setGlareGloss(28);
    setGlareAmount(0.25);
}

void EditorModel::loadRecording(const Recording& recording)
{
    // The camera path is bounded by this duration once it is known.
    double seconds = 0;
    // A movie that can't be opened, or whose length is zero, negative or not finite, leaves the
    // duration at 0. A usable length is at least 0.01, so 0.004 becomes 0.01.
    const auto item = player::MediaItem::open(recording.moviePath);
    if (const auto* opened = std::get_if<player::MediaItemPtr>(&item)) {
        const double probed = (*opened)->info().durationSeconds;
        if (std::isfinite(probed) && probed > 0)
            seconds = std::max(0.01, probed);
    }
    videoDuration = seconds;
    loadMetadata(recording.metadataPath());
}

void EditorModel::loadMetadata(const QString& metadataPath)
{
    loadMetadata(PreparedMetadata::read(metadataPath));
}

// Starts from a clean slate: the last recording's tracks and paths go first, then the defaults are
// set, and the metadata comes last so that it can override them.
void EditorModel::loadMetadata(const PreparedMetadata& prepared)
{
    cursorTrack.reset();
    keyPresses.clear();
    cameraPath.clear();
    setAudioTracks({});

    resetTiltAndGlare();
    setShadowOn(true);
    setIsDeviceRecording(false);

    const bool corners = AppSettings::boolValue("continuousCornersDefault");
    setContinuousCorners(corners);
    setCameraContinuousCorners(corners);
    setMotionBlur(AppSettings::boolValue("motionBlurDefault"));

    // With no metadata there is no pointer track for the zoom to follow, so auto zoom is turned
    // off.
    if (prepared.metadata)
        applyRecordingMetadata(prepared);
    else
        setAutoZoomEnabled(false);
    // cursorTrack, keyPresses and cameraPath are assigned directly rather than through setters, so
    // the change is announced here.
    announceChange();
}

// Needs prepared.metadata to be set, which loadMetadata checks. It also counts on the audio tracks
// having been emptied, because it appends to them.
void EditorModel::applyRecordingMetadata(const PreparedMetadata& prepared)
{
    const RecordingMetadata& metadata = *prepared.metadata;
    const QString& folder = prepared.folder;
    keyPresses = metadata.keys.value_or(std::vector<KeyPress>{});

    // Companion names are bare names in the metadata's folder; anything else
    // (a path, "..") is treated like a missing file.
    const std::array<Companion, 3> companions{{
        {&metadata.audioFile, &metadata.audioOffset, AudioTrackKind::Microphone},
        {&metadata.systemAudioFile, &metadata.systemAudioOffset, AudioTrackKind::System},
        {&metadata.deviceAudioFile, &metadata.deviceAudioOffset, AudioTrackKind::Device},
    }};
    std::vector<AudioTrack> tracks;
    for (const Companion& companion : companions) {
        const QString path = RecordingMetadata::companionPath(folder, *companion.file);
        if (path.isEmpty())
            continue;
        AudioTrack track;
        track.kind = companion.kind;
        track.path = path;
        // A track without a stored offset starts together with the video.
        track.offset = companion.offset->value_or(0);
        tracks.push_back(track);
    }
    for (const AudioTrack& track : tracks) {
        std::vector<AudioTrack> grown = audioTracks_;
        grown.push_back(track);
        setAudioTracks(grown);
    }

    // The size check guards the divisions below. Crops are fractions of the display size: at a
    // width of 400, the 4 pixel border gives 4 / 400 = 0.01 on the left and on the right.
    if (metadata.isDeviceRecording.value_or(false) && metadata.displayWidth > 0 && metadata.displayHeight > 0) {
        setIsDeviceRecording(true);
        setCropLeft(deviceBorderPx / metadata.displayWidth);
        setCropRight(deviceBorderPx / metadata.displayWidth);
        setCropTop(deviceBorderPx / metadata.displayHeight);
        setCropBottom(deviceBorderPx / metadata.displayHeight);
    }

    const QString camera = RecordingMetadata::companionPath(folder, metadata.cameraFile);
    if (!camera.isEmpty()) {
        cameraPath = camera;
        cameraOffset = metadata.cameraOffset.value_or(0);
    }

    cursorTrack = prepared.cursorTrack;
    if (cursorTrack) {
        setAutoZoomEnabled(AppSettings::boolValue("autoZoomDefault"));
        // The user's default for the key overlay is applied only when there are key presses to
        // show.
        if (!keyPresses.empty())
            setShowKeystrokes(AppSettings::boolValue("keystrokesDefault"));
        // These segments were made ahead of time with the prepared metadata;
        // regenerateZoomSegments makes them afresh from the track.
        setGeneratedZoomSegments(prepared.zoomSegments);
    } else {
        setAutoZoomEnabled(false);
    }
}

// Points the camera and the audio tracks at their files in the prepared folder. Nothing is added
// or removed, and volume, mute and offset stay as they are; a file that can't be resolved there
// keeps its old path.
void EditorModel::relocateCompanions(const PreparedMetadata& prepared)
{
    if (!prepared.metadata)
        return;
    const RecordingMetadata& metadata = *prepared.metadata;
    const QString camera = RecordingMetadata::companionPath(prepared.folder, metadata.cameraFile);
    if (!cameraPath.isEmpty() && !camera.isEmpty())
        cameraPath = camera;
    std::vector<AudioTrack> tracks = audioTracks_;
    for (AudioTrack& track : tracks) {
        // Any kind other than microphone or system is looked up as device audio.
        const std::optional<std::string>& file = track.kind == AudioTrackKind::Microphone ? metadata.audioFile
            : track.kind == AudioTrackKind::System                                        ? metadata.systemAudioFile
                                                                                          : metadata.deviceAudioFile;
        const QString moved = RecordingMetadata::companionPath(prepared.folder, file);
        if (!moved.isEmpty())
            track.path = moved;
    }
    // The files moved, not the document: no undo step, and the history
    // stays what it was before the save.
    const bool restoring = isRestoring_;
    isRestoring_ = true;
    setAudioTracks(tracks);
    // Puts back the earlier value rather than false, so a call made during a restore doesn't end
    // that restore's own flag.
    isRestoring_ = restoring;
}

void EditorModel::regenerateZoomSegments()
{
    // Without a pointer track there is nothing to generate from, and the existing segments stay.
    if (!cursorTrack)
        return;
    setGeneratedZoomSegments(ZoomSegmentGenerator::generate(*cursorTrack));
}

void EditorModel::setGeneratedZoomSegments(std::vector<ZoomSegment> segments)
{
    // Every segment gets the level from the app settings, whatever level it came with.
    const double level = AppSettings::doubleValue("newSegmentLevel");
    for (ZoomSegment& segment : segments)
        segment.level = level;
    setZoomSegments(segments);
}

// Returns null when auto zoom is off or there are no segments. Otherwise the track is rebuilt only
// when the key made from its inputs changes, so repeated calls for frames share one track.
std::shared_ptr<const CameraTrack> EditorModel::currentCameraTrack()
{
    if (!autoZoomEnabled_ || zoomSegments_.empty())
        return nullptr;
    const QRectF rect = visibleCropRect();
    // A new value that shapes the track has to be mixed into this key too, or the cache would go
    // on returning the old track.
    std::size_t key = hashValue(zoomSegments_);
    combineHash(key, hashValue(autoZoomLevel_));
    combineHash(key, hashValue(cursorTrack != nullptr));
    combineHash(key, hashValue(videoDuration));
    for (const double value : {rect.x(), rect.y(), rect.width(), rect.height()})
        combineHash(key, hashValue(value));
    if (cameraCache_ && cameraCache_->key == key)
        return cameraCache_->track;

    // CameraTrack bounds its own length, so a duration or segment end that is
    // not finite or absurdly large (a crafted project) allocates nothing big.
    const auto toVideo = [rect](QPointF p) {
        return QPointF(rect.x() + p.x() * rect.width(), rect.y() + p.y() * rect.height());
    };
    auto track
        = std::make_shared<const CameraTrack>(zoomSegments_, autoZoomLevel_, cursorTrack.get(), videoDuration, toVideo);
    // The track is shared, so a snapshot that still holds the previous one keeps it alive after
    // the cache moves on.
    cameraCache_ = CameraCache{key, track};
    return track;
}

std::vector<KeyPress> EditorModel::visibleKeyPresses() const
{
    if (showSimpleKeys_)
        return keyPresses;
    std::vector<KeyPress> shown;
    for (const KeyPress& press : keyPresses) {
        // A press with no simple flag counts as not simple and is shown.
        if (!press.simple.value_or(false))
            shown.push_back(press);
    }
    return shown;
}

void EditorModel::dragRubberBand(const QUuid& annotationID, QSizeF offset)
{
    // Replaces any earlier band, even one still springing back, and clears the release time.
    rubberBandState_ = RubberBandState{annotationID, offset, std::nullopt};
    announceChange();
}

void EditorModel::releaseRubberBand()
{
    // A second release is ignored, so the spring back doesn't start over.
    if (!rubberBandState_ || rubberBandState_->released)
        return;
    rubberBandState_->released = now();
    announceChange();
}

void EditorModel::clearRubberBand()
{
    if (!rubberBandState_)
        return;
    rubberBandState_.reset();
    announceChange();
}

std::optional<EditorModel::RubberBand> EditorModel::currentRubberBand()
{
    if (!rubberBandState_)
        return std::nullopt;
    const RubberBandState& state = *rubberBandState_;
    if (!state.released)
        return RubberBand{state.id, state.offset};
    // The share of the spring time that has passed since the release; at 1 or more the band is
    // finished.
    const double x = (now() - *state.released) / springDurationSeconds;
    if (x < 1) {
        // A cubic ease out, fast at first and slow at the end. Halfway, (1 - 0.5)^3 = 0.125 of the
        // offset is left.
        const double remaining = std::pow(1 - x, 3);
        return RubberBand{state.id, state.offset * remaining};
    }
    // Clearing the state here would announce a change while a caller such as makeComposer is still
    // reading the model, so it waits for the event loop.
    scheduleRubberBandCleanup();
    return std::nullopt;
}

// Needs rubberBandState_ to be set; currentRubberBand has checked that before it calls.
void EditorModel::scheduleRubberBandCleanup()
{
    const QUuid id = rubberBandState_->id;
    const std::optional<double> released = rubberBandState_->released;
    QTimer::singleShot(0, this, [this, id, released] {
        // By the time this runs, a new drag may have begun. Comparing the id and the release time
        // spares the new band, and when several cleanups are queued, the later ones find nothing
        // to do.
        if (rubberBandState_ && rubberBandState_->id == id && rubberBandState_->released == released) {
            rubberBandState_.reset();
            announceChange();
        }
    });
}

} // namespace ostrel
