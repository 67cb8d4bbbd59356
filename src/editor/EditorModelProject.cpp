// EditorModel as a whole ProjectState, and a stored state put back.

#include "editor/EditorModel.h"

#include "model/ControlRanges.h"

#include <cmath>

namespace ostrel {
namespace {

// Pixels of a canvas this high per unit of an older fractional padding.
constexpr double paddingReferenceHeight = 1080;

// The text form of an enum value as a project stores it; rawOr turns it back.
template <class E>
std::string raw(E value)
{
    return std::string(toString(value));
}

// Missing text and text that names no known value both give the fallback, so an unfamiliar name
// doesn't stop a project from loading.
template <class E>
E rawOr(const std::optional<std::string>& text, E fallback)
{
    if (!text)
        return fallback;
    return fromString<E>(*text).value_or(fallback);
}

// The order x1, y1, x2, y2 is part of the stored form, and curveOf reads the numbers back by
// position.
std::vector<double> curveList(const BezierCurve& curve)
{
    return {curve.x1, curve.y1, curve.x2, curve.y2};
}

// A list that is missing or doesn't hold exactly four numbers gives the default curve as a whole,
// never a partly filled one.
BezierCurve curveOf(const std::optional<std::vector<double>>& list)
{
    if (!list || list->size() != 4)
        return defaultZoomCurve;
    return {(*list)[0], (*list)[1], (*list)[2], (*list)[3]};
}

template <class T>
std::optional<T> unlessEqual(T value, T fallback)
{
    if (value == fallback)
        return std::nullopt;
    return value;
}

} // namespace

// The counterpart of restoreNonStyle and applyExactly. A setting added to the model needs a line
// on both sides, or it is lost between saving and opening a project.
ProjectState EditorModel::captureProject() const
{
    ProjectState p;
    p.settings = captureSettings();
    // Repeats the outer edges of the clip list; restoreNonStyle uses them when a project has no
    // clips. With an empty list both are 0.
    p.trimStart = trimStart();
    p.trimEnd = trimEnd();
    p.clips = clips_;
    p.cropLeft = cropLeft_;
    p.cropRight = cropRight_;
    p.cropTop = cropTop_;
    p.cropBottom = cropBottom_;
    p.zoomSegments = zoomSegments_;
    p.autoZoomEnabled = autoZoomEnabled_;
    p.autoZoomLevel = autoZoomLevel_;
    p.cursorVisible = cursorVisible_;
    p.cursorSize = cursorSize_;
    p.cursorSmoothing = cursorSmoothing_;
    p.clickHighlight = clickHighlight_;
    p.manualZoom = manualZoom_;
    p.manualFocusX = manualFocus_.x();
    p.manualFocusY = manualFocus_.y();
    p.cursorStyle = cursorStyle_;
    p.alwaysPointerCursor = alwaysPointerCursor_;
    p.hideIdleCursor = hideIdleCursor_;
    p.loopCursor = loopCursor_;
    p.hideIdleAfter = hideIdleAfter_;
    p.showSimpleKeys = showSimpleKeys_;
    p.enterAnimation = raw(enterAnimation_);
    p.enterDuration = enterDuration_;
    p.exitAnimation = raw(exitAnimation_);
    p.exitDuration = exitDuration_;
    p.enterHold = enterHold_;
    p.exitHold = exitHold_;
    p.enterDirection = raw(enterDirection_);
    p.exitDirection = raw(exitDirection_);
    p.enterEasing = raw(enterEasing_);
    p.exitEasing = raw(exitEasing_);
    p.enterBezier = curveList(enterBezier_);
    p.exitBezier = curveList(exitBezier_);
    p.annotations = annotations_;
    p.masks = masks_;
    p.dwells = dwells_;
    p.cameraOn = cameraOn_;
    p.cameraAnchor = raw(cameraAnchor_);
    p.cameraPadding = cameraPadding_;
    p.cameraShape = raw(cameraShape_);
    p.audioOn = audioOn();
    p.audioVolume = audioVolume();
    p.audioProfile = raw(audioProfile());
    // Creates the list even when there are no tracks, and the loop below writes through it. Paths
    // and offsets are not stored here, since they come from the recording's metadata.
    p.audioTracks.emplace();
    for (const AudioTrack& track : audioTracks_)
        p.audioTracks->push_back({raw(track.kind), track.volume, track.muted, raw(track.profile)});
    p.cameraShadowOpacity = cameraShadowOpacity_;
    p.cameraShadowSoftness = cameraShadowSoftness_;
    p.cameraShadowX = cameraShadowX_;
    p.cameraShadowY = cameraShadowY_;
    p.cameraSize = cameraSize_;
    p.cameraRadiusPx = cameraRadiusPx_;
    p.cameraMirror = cameraMirror_;
    p.cameraContinuousCorners = cameraContinuousCorners_;

    // Tilt, glare and the card shadow are stored only when they differ from
    // the defaults, so a project at its defaults carries none of these keys.
    p.tiltX = unlessEqual(tiltX_, 0.0);
    p.tiltY = unlessEqual(tiltY_, 0.0);
    p.tiltPerspective = unlessEqual(tiltPerspective_, 0.5);
    p.tiltFollowCursor = unlessEqual(tiltFollowCursor_, false);
    p.tiltFollowAmount = unlessEqual(tiltFollowAmount_, 0.5);
    p.tiltRestWhenIdle = unlessEqual(tiltRestWhenIdle_, true);
    p.tiltIdleDelay = unlessEqual(tiltIdleDelay_, 2.0);
    p.tiltGlare = unlessEqual(tiltGlare_, false);
    // Compared by distance because the direction is held in floats. Within 0.001 of the default
    // nothing is stored; beyond that all three components are stored together.
    if (glareLightDir_.distanceToPoint(defaultGlareLight) > 0.001f) {
        p.glareLightX = static_cast<double>(glareLightDir_.x());
        p.glareLightY = static_cast<double>(glareLightDir_.y());
        p.glareLightZ = static_cast<double>(glareLightDir_.z());
    }
    p.glareGloss = unlessEqual(glareGloss_, 28.0);
    p.glareAmount = unlessEqual(glareAmount_, 0.25);
    p.shadowEnabled = unlessEqual(shadowOn_, true);
    return p;
}

void EditorModel::restoreProject(const ProjectState& stored)
{
    // A project file is outside input: every number is held to what its
    // control allows before it reaches the model.
    restoreExactly(boundedToControls(stored));
}

// Takes the numbers as they are, so they must already be within their bounds, as restoreProject
// makes sure. The look goes first and the rest of the project follows, so the holds end with the
// value that restoreNonStyle picks.
void EditorModel::restoreExactly(const ProjectState& state)
{
    applyExactly(state.settings, ApplyScope::Restore);
    restoreNonStyle(state);
}

void EditorModel::restoreNonStyle(const ProjectState& s)
{
    // The clip list wins when it has entries. Otherwise the trim range becomes a single clip with
    // a new id, so 2 and 8 give one clip from 2 to 8. An empty range, such as 0 and 0, leaves no
    // clips.
    if (s.clips && !s.clips->empty())
        setClips(*s.clips);
    else if (s.trimEnd > s.trimStart)
        setClips({Clip{QUuid::createUuid(), s.trimStart, s.trimEnd, {}}});
    else
        setClips({});
    setCropLeft(s.cropLeft.value_or(0));
    setCropRight(s.cropRight.value_or(0));
    setCropTop(s.cropTop.value_or(0));
    setCropBottom(s.cropBottom.value_or(0));
    setAutoZoomEnabled(s.autoZoomEnabled);
    // A project without a segment list keeps the segments the model already has, such as those
    // generated on loading. Annotations, masks and pauses, in contrast, are emptied when absent.
    if (s.zoomSegments) {
        std::vector<ZoomSegment> segments = *s.zoomSegments;
        for (ZoomSegment& segment : segments) {
            // A segment without a level of its own takes the level of the whole project, so it
            // doesn't depend on later changes to that level.
            if (!segment.level)
                segment.level = s.autoZoomLevel;
            segment.tiltDX.reset();
            segment.tiltDY.reset();
        }
        setZoomSegments(segments);
    }
    setAutoZoomLevel(s.autoZoomLevel);
    setCursorVisible(s.cursorVisible);
    setCursorSize(s.cursorSize);
    setCursorSmoothing(s.cursorSmoothing);
    setClickHighlight(s.clickHighlight);
    setManualZoom(s.manualZoom);
    setManualFocus(QPointF(s.manualFocusX, s.manualFocusY));
    setCursorStyle(s.cursorStyle.value_or(CursorStyle::Arrow));
    setAlwaysPointerCursor(s.alwaysPointerCursor.value_or(false));
    setHideIdleCursor(s.hideIdleCursor.value_or(false));
    setLoopCursor(s.loopCursor.value_or(false));
    setHideIdleAfter(s.hideIdleAfter.value_or(2.0));
    // An older file's one speed for the whole video goes to every clip
    // without a speed of its own.
    if (s.playbackSpeed && std::abs(*s.playbackSpeed - 1) > 0.001) {
        // Works on clips_, so the clips must have been set above. With a stored speed of 2, a clip
        // without a speed gets 2 and one at 1.5 keeps 1.5. A stored speed within 0.001 of 1 counts
        // as normal and changes nothing.
        std::vector<Clip> sped = clips_;
        for (Clip& clip : sped) {
            if (!clip.speed)
                clip.speed = *s.playbackSpeed;
        }
        setClips(sped);
    }
    setShowSimpleKeys(s.showSimpleKeys.value_or(true));
    setEnterAnimation(rawOr(s.enterAnimation, CardAnimationType::None));
    setEnterDuration(s.enterDuration.value_or(0.75));
    setExitAnimation(rawOr(s.exitAnimation, CardAnimationType::None));
    setExitDuration(s.exitDuration.value_or(0.75));
    // The holds and pauses the project saved come back with it (the top
    // level first, then the look's copy of the holds).
    setEnterHold(s.enterHold.value_or(s.settings.enterHold.value_or(false)));
    setExitHold(s.exitHold.value_or(s.settings.exitHold.value_or(false)));
    setEnterDirection(rawOr(s.enterDirection, SlideDirection::Down));
    setExitDirection(rawOr(s.exitDirection, SlideDirection::Down));
    setEnterEasing(rawOr(s.enterEasing, CardEasing::EaseOut));
    setExitEasing(rawOr(s.exitEasing, CardEasing::EaseOut));
    setEnterBezier(curveOf(s.enterBezier));
    setExitBezier(curveOf(s.exitBezier));
    // Absent lists clear what the model holds, so nothing from the state before the restore
    // remains.
    setAnnotations(s.annotations.value_or(std::vector<Annotation>{}));
    setMasks(s.masks.value_or(std::vector<MaskRegion>{}));
    setDwells(s.dwells.value_or(std::vector<Dwell>{}));
    setCameraOn(s.cameraOn.value_or(true));
    setCameraAnchor(rawOr(s.cameraAnchor, CameraAnchor::BottomRight));
    // A value below 1 is taken as a fraction of the reference height and turned into pixels: 0.05
    // becomes 0.05 * 1080 = 54. From 1 upwards it is pixels already, and 0 stays 0 either way.
    const double padding = s.cameraPadding.value_or(40);
    setCameraPadding(padding < 1 ? padding * paddingReferenceHeight : padding);
    setCameraShape(rawOr(s.cameraShape, CameraShape::Original));
    setCameraSize(s.cameraSize.value_or(0.24));
    setCameraRadiusPx(s.cameraRadiusPx.value_or(24));
    setCameraMirror(s.cameraMirror.value_or(true));
    setCameraContinuousCorners(s.cameraContinuousCorners.value_or(false));
    setTiltX(0);
    setTiltY(0);
    setTiltPerspective(0.5);
    setTiltFollowCursor(false);
    setTiltFollowAmount(0.5);
    setTiltRestWhenIdle(true);
    setTiltIdleDelay(2.0);
    setTiltGlare(false);
    // An absent value means on, because captureProject leaves the key out when the shadow is on.
    // The two defaults have to stay equal.
    setShadowOn(s.shadowEnabled.value_or(true));
    setGlareLightDir(defaultGlareLight);
    setGlareGloss(28);
    setGlareAmount(0.25);
    // The overall audio values go in before those of the single tracks, so a track's own stored
    // values have the last word.
    setAudioOn(s.audioOn.value_or(true));
    setAudioVolume(s.audioVolume.value_or(1.0));
    setAudioProfile(rawOr(s.audioProfile, AudioProfile::Original));
    for (const AudioTrackState& stored : s.audioTracks.value_or(std::vector<AudioTrackState>{}))
        restoreAudioTrack(stored);
    setCameraShadowOpacity(s.cameraShadowOpacity.value_or(0.15));
    setCameraShadowSoftness(s.cameraShadowSoftness.value_or(0.048));
    setCameraShadowX(s.cameraShadowX.value_or(0));
    setCameraShadowY(s.cameraShadowY.value_or(0.012));
}

// Matches by kind, not by position, and takes the first track of that kind. The recording's tracks
// must be loaded beforehand: a stored entry with no matching track is ignored, and no track is
// created for it.
void EditorModel::restoreAudioTrack(const AudioTrackState& stored)
{
    std::size_t index = 0;
    while (index < audioTracks_.size() && raw(audioTracks_[index].kind) != stored.kind)
        ++index;
    if (index == audioTracks_.size())
        return;
    // Each call copies the current list again, so an edit builds on the one before it instead of
    // undoing it. The index stays valid because the edits change neither the length nor the order
    // of the list.
    const auto change = [this, index](auto edit) {
        std::vector<AudioTrack> tracks = audioTracks_;
        edit(tracks[index]);
        setAudioTracks(tracks);
    };
    change([&](AudioTrack& track) { track.volume = stored.volume; });
    change([&](AudioTrack& track) { track.muted = stored.muted; });
    // An unknown profile name falls back to Original, while the volume and mute already set are
    // kept.
    change([&](AudioTrack& track) { track.profile = fromString<AudioProfile>(stored.profile).value_or(AudioProfile::Original); });
}

} // namespace ostrel
