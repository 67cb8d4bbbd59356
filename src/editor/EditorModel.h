#pragma once
// The editable document of one editor tab: the look of the finished video,
// the timeline items (clips, pauses, zoom segments, annotations, masks), the
// camera bubble, the audio tracks, the cursor and keystroke overlays, and the
// bookkeeping that undo, saving and rendering need.
//
// Main thread only; nothing locks. Other threads never read the model: they
// get value snapshots (captureProject(), captureSettings()).
//
// Every published property has a getter, a setter and a `<name>Changed`
// signal. A setter first emits willChange() (also when the value does not
// change), then writes, then emits its own signal and changed(). Undo hangs
// on willChange(), so it sees the state before each change: a run of changes
// each within 0.6 s of the previous one is one undo step whose snapshot is
// the whole project state before the run. The undo stack belongs to the tab
// and is held by a QPointer, never owned.
//
// No operation reports an error: unreadable metadata or pictures, missing
// companion files and values that name no case all fall back to defaults.

#include "compose/composer/FrameComposer.h"
#include "compose/tracks/CameraTrack.h"
#include "compose/tracks/CursorTrack.h"
#include "editor/AudioTrack.h"
#include "model/Annotation.h"
#include "model/BezierCurve.h"
#include "model/CardEasing.h"
#include "model/Clip.h"
#include "model/Dwell.h"
#include "model/EditorSettings.h"
#include "model/MaskRegion.h"
#include "model/ProjectState.h"
#include "model/RecordingMetadata.h"
#include "model/StyleEnums.h"
#include "model/ZoomSegment.h"
#include "storage/Recording.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUndoStack>
#include <QUuid>
#include <QVector3D>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A published property: getter `name()`, setter `setter(value)` and signal
// `name##Changed()`, stored in `name##_`.
#define OSTREL_EDITOR_PROPERTY(Type, name, setter)                                                                \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)                                             \
public:                                                                                                           \
    const Type& name() const { return name##_; }                                                                 \
    void setter(const Type& value) { write(name##_, value, &EditorModel::name##Changed); }                       \
    Q_SIGNAL void name##Changed();                                                                                \
                                                                                                                  \
private:                                                                                                          \
    Type name##_

namespace ostrel {

struct PreparedMetadata;

class EditorModel : public QObject {
    Q_OBJECT

public:
    // How much apply() changes: Restore applies the whole record (undo, redo,
    // opening a project); Preset keeps the output aspect and custom terms.
    enum class ApplyScope { Restore, Preset };

    // Seconds on a monotonic clock; tests drive their own.
    using Clock = std::function<double()>;

    static constexpr QVector3D defaultGlareLight{-0.45f, -0.65f, 0.62f};
    static constexpr double undoCoalescingSeconds = 0.6;
    static constexpr double springDurationSeconds = 0.42;
    static constexpr double gapToleranceSeconds = 0.02;
    static constexpr double splitMarginSeconds = 0.1;
    static constexpr double pauseMarginSeconds = 0.01;

    explicit EditorModel(QObject* parent = nullptr);
    ~EditorModel() override;

    // ---- Background
    OSTREL_EDITOR_PROPERTY(BackgroundType, bgType, setBgType) = BackgroundType::Color;
    OSTREL_EDITOR_PROPERTY(QColor, bgColor, setBgColor) = QColor(176, 165, 155);
    OSTREL_EDITOR_PROPERTY(QColor, bgTop, setBgTop) = QColor(58, 58, 60);
    OSTREL_EDITOR_PROPERTY(QColor, bgBottom, setBgBottom) = QColor(28, 28, 30);
    OSTREL_EDITOR_PROPERTY(double, bgAngle, setBgAngle) = 0;
    OSTREL_EDITOR_PROPERTY(double, bgImageBlurPx, setBgImageBlurPx) = 0;

    // ---- Card
    OSTREL_EDITOR_PROPERTY(double, paddingFraction, setPaddingFraction) = 0.15;
    OSTREL_EDITOR_PROPERTY(double, cornerRadiusPx, setCornerRadiusPx) = 48;
    OSTREL_EDITOR_PROPERTY(bool, continuousCorners, setContinuousCorners) = false;
    OSTREL_EDITOR_PROPERTY(bool, motionBlur, setMotionBlur) = false;
    OSTREL_EDITOR_PROPERTY(double, positionX, setPositionX) = 0;
    OSTREL_EDITOR_PROPERTY(double, positionY, setPositionY) = 0;
    OSTREL_EDITOR_PROPERTY(double, shadowOpacity, setShadowOpacity) = 0.15;
    OSTREL_EDITOR_PROPERTY(std::uint32_t, shadowColorHex, setShadowColorHex) = 0;
    OSTREL_EDITOR_PROPERTY(double, shadowSpread, setShadowSpread) = 0;
    OSTREL_EDITOR_PROPERTY(double, shadowSoftnessFraction, setShadowSoftnessFraction) = 0.048;
    OSTREL_EDITOR_PROPERTY(double, shadowOffsetX, setShadowOffsetX) = 0;
    OSTREL_EDITOR_PROPERTY(double, shadowOffsetY, setShadowOffsetY) = 0.012;
    OSTREL_EDITOR_PROPERTY(bool, shadowOn, setShadowOn) = true;
    OSTREL_EDITOR_PROPERTY(OutputAspect, outputAspect, setOutputAspect) = OutputAspect::Auto;
    OSTREL_EDITOR_PROPERTY(double, customAspectW, setCustomAspectWValue) = 16;
    OSTREL_EDITOR_PROPERTY(double, customAspectH, setCustomAspectHValue) = 9;
    OSTREL_EDITOR_PROPERTY(double, insetPx, setInsetPx) = 0;
    OSTREL_EDITOR_PROPERTY(QColor, frameColor, setFrameColor) = QColor(0, 0, 0, 0);

    // ---- Intro and outro
    OSTREL_EDITOR_PROPERTY(CardAnimationType, enterAnimation, setEnterAnimation) = CardAnimationType::None;
    OSTREL_EDITOR_PROPERTY(double, enterDuration, setEnterDuration) = 0.75;
    OSTREL_EDITOR_PROPERTY(CardAnimationType, exitAnimation, setExitAnimation) = CardAnimationType::None;
    OSTREL_EDITOR_PROPERTY(double, exitDuration, setExitDuration) = 0.75;
    OSTREL_EDITOR_PROPERTY(bool, enterHold, setEnterHold) = false;
    OSTREL_EDITOR_PROPERTY(bool, exitHold, setExitHold) = false;
    OSTREL_EDITOR_PROPERTY(SlideDirection, enterDirection, setEnterDirection) = SlideDirection::Down;
    OSTREL_EDITOR_PROPERTY(SlideDirection, exitDirection, setExitDirection) = SlideDirection::Down;
    OSTREL_EDITOR_PROPERTY(CardEasing, enterEasing, setEnterEasing) = CardEasing::EaseOut;
    OSTREL_EDITOR_PROPERTY(CardEasing, exitEasing, setExitEasing) = CardEasing::EaseOut;
    OSTREL_EDITOR_PROPERTY(BezierCurve, enterBezier, setEnterBezier) = defaultZoomCurve;
    OSTREL_EDITOR_PROPERTY(BezierCurve, exitBezier, setExitBezier) = defaultZoomCurve;

    // ---- Timeline items (times in source seconds)
    OSTREL_EDITOR_PROPERTY(std::vector<Annotation>, annotations, setAnnotations);
    OSTREL_EDITOR_PROPERTY(std::vector<MaskRegion>, masks, setMasks);
    // Pauses in the order they were added; activeDwells() is the sorted view.
    OSTREL_EDITOR_PROPERTY(std::vector<Dwell>, dwells, setDwells);
    // Kept ranges in timeline order.
    OSTREL_EDITOR_PROPERTY(std::vector<Clip>, clips, setClips);
    OSTREL_EDITOR_PROPERTY(std::vector<ZoomSegment>, zoomSegments, setZoomSegments);

    // ---- Camera bubble
    OSTREL_EDITOR_PROPERTY(bool, cameraOn, setCameraOn) = true;
    OSTREL_EDITOR_PROPERTY(CameraAnchor, cameraAnchor, setCameraAnchor) = CameraAnchor::BottomRight;
    OSTREL_EDITOR_PROPERTY(double, cameraPadding, setCameraPadding) = 40;
    OSTREL_EDITOR_PROPERTY(CameraShape, cameraShape, setCameraShape) = CameraShape::Original;
    OSTREL_EDITOR_PROPERTY(double, cameraSize, setCameraSize) = 0.2;
    OSTREL_EDITOR_PROPERTY(double, cameraRadiusPx, setCameraRadiusPx) = 40;
    OSTREL_EDITOR_PROPERTY(bool, cameraMirror, setCameraMirror) = true;
    OSTREL_EDITOR_PROPERTY(bool, cameraContinuousCorners, setCameraContinuousCorners) = true;
    OSTREL_EDITOR_PROPERTY(double, cameraShadowOpacity, setCameraShadowOpacity) = 0.15;
    OSTREL_EDITOR_PROPERTY(double, cameraShadowSoftness, setCameraShadowSoftness) = 0.048;
    OSTREL_EDITOR_PROPERTY(double, cameraShadowX, setCameraShadowX) = 0;
    OSTREL_EDITOR_PROPERTY(double, cameraShadowY, setCameraShadowY) = 0.012;

    // ---- Tilt and glare (reach the renderer only through its snapshot)
    OSTREL_EDITOR_PROPERTY(double, tiltX, setTiltX) = 0;
    OSTREL_EDITOR_PROPERTY(double, tiltY, setTiltY) = 0;
    OSTREL_EDITOR_PROPERTY(double, tiltPerspective, setTiltPerspective) = 0.5;
    OSTREL_EDITOR_PROPERTY(bool, tiltFollowCursor, setTiltFollowCursor) = false;
    OSTREL_EDITOR_PROPERTY(double, tiltFollowAmount, setTiltFollowAmount) = 0.5;
    OSTREL_EDITOR_PROPERTY(bool, tiltRestWhenIdle, setTiltRestWhenIdle) = true;
    OSTREL_EDITOR_PROPERTY(double, tiltIdleDelay, setTiltIdleDelay) = 2.0;
    OSTREL_EDITOR_PROPERTY(bool, tiltGlare, setTiltGlare) = false;
    OSTREL_EDITOR_PROPERTY(QVector3D, glareLightDir, setGlareLightDir) = defaultGlareLight;
    OSTREL_EDITOR_PROPERTY(double, glareGloss, setGlareGloss) = 28;
    OSTREL_EDITOR_PROPERTY(double, glareAmount, setGlareAmount) = 0.25;

    // ---- Audio, crop and zoom
    // Companion tracks in the order microphone, system, device.
    OSTREL_EDITOR_PROPERTY(std::vector<AudioTrack>, audioTracks, setAudioTracks);
    OSTREL_EDITOR_PROPERTY(double, cropLeft, setCropLeft) = 0;
    OSTREL_EDITOR_PROPERTY(double, cropRight, setCropRight) = 0;
    OSTREL_EDITOR_PROPERTY(double, cropTop, setCropTop) = 0;
    OSTREL_EDITOR_PROPERTY(double, cropBottom, setCropBottom) = 0;
    OSTREL_EDITOR_PROPERTY(bool, isDeviceRecording, setIsDeviceRecording) = false;
    OSTREL_EDITOR_PROPERTY(double, manualZoom, setManualZoom) = 1.0;
    OSTREL_EDITOR_PROPERTY(QPointF, manualFocus, setManualFocus) = QPointF(0.5, 0.5);
    OSTREL_EDITOR_PROPERTY(bool, autoZoomEnabled, setAutoZoomEnabled) = true;
    OSTREL_EDITOR_PROPERTY(double, autoZoomLevel, setAutoZoomLevel) = 1.8;

    // ---- Cursor and keystrokes
    OSTREL_EDITOR_PROPERTY(bool, cursorVisible, setCursorVisible) = true;
    OSTREL_EDITOR_PROPERTY(CursorStyle, cursorStyle, setCursorStyle) = CursorStyle::Arrow;
    OSTREL_EDITOR_PROPERTY(double, cursorSize, setCursorSize) = 1.0;
    OSTREL_EDITOR_PROPERTY(double, cursorSmoothing, setCursorSmoothing) = 0.5;
    OSTREL_EDITOR_PROPERTY(bool, clickHighlight, setClickHighlight) = true;
    OSTREL_EDITOR_PROPERTY(bool, alwaysPointerCursor, setAlwaysPointerCursor) = false;
    OSTREL_EDITOR_PROPERTY(bool, hideIdleCursor, setHideIdleCursor) = false;
    OSTREL_EDITOR_PROPERTY(bool, loopCursor, setLoopCursor) = false;
    OSTREL_EDITOR_PROPERTY(double, hideIdleAfter, setHideIdleAfter) = 2.0;
    OSTREL_EDITOR_PROPERTY(bool, showKeystrokes, setShowKeystrokes) = false;
    OSTREL_EDITOR_PROPERTY(bool, showSimpleKeys, setShowSimpleKeys) = true;

    // The chosen background picture (a file path), empty when there is none.
    // Published, but written only through setBackgroundImage().
    Q_PROPERTY(QString bgImagePath READ bgImagePath NOTIFY bgImagePathChanged)

public:
    const QString& bgImagePath() const { return bgImagePath_; }
    QSizeF bgImageSize() const { return bgImageSize_; }
    // Sets the picture when path names a readable image with a positive
    // width; anything else (empty, missing, unreadable) clears it.
    void setBackgroundImage(const QString& path);

    // How far the intro and outro cards are drawn (0…1) while playback holds
    // before or after the video, in place of what the playhead gives; none
    // when the playhead decides. A state of the playback, not of the
    // document: setting it is neither an edit nor an undo step, and it is
    // announced only when it changes.
    std::optional<double> enterProgressOverride() const { return enterProgressOverride_; }
    std::optional<double> exitProgressOverride() const { return exitProgressOverride_; }
    void setCardProgressOverride(std::optional<double> enter, std::optional<double> exit);

    // ---- Plain fields, set by the editor view and by loading
    QPointer<QUndoStack> externalUndoStack; // the tab's; never owned
    double videoDuration = 0;               // seconds of the screen movie; 0 unknown
    QString projectPath;                    // the package, empty when never saved
    std::optional<ProjectState> lastSavedState;
    std::optional<QUuid> hiddenAnnotationID;
    std::optional<QPointF> cameraDragCenter;
    QString cameraPath; // camera recording path, empty when there is none
    double cameraOffset = 0;
    double cameraAspect = 16.0 / 9.0;
    std::shared_ptr<const CursorTrack> cursorTrack;
    std::vector<KeyPress> keyPresses;

    // Replaces the clock that undo coalescing and the rubber band read.
    void setClock(Clock clock);

    // ---- Aspect
    // Width over height of the output canvas; none for Auto.
    std::optional<double> aspectRatio() const;
    // customAspectW ÷ customAspectH, clamped into 9/16 … 16/9.
    double customAspectRatio() const;
    // Set one custom term (rounded, at least 1) and correct the other so the
    // ratio stays within 9/16 … 16/9.
    void setCustomAspectW(double value);
    void setCustomAspectH(double value);
    // The visible part of the video after cropping, in 0-to-1 video
    // coordinates; each axis at least 0.05 wide.
    QRectF visibleCropRect() const;
    double croppedAspect(QSizeF videoSize) const;

    // ---- Microphone track (the first track of kind Microphone)
    std::optional<std::size_t> micIndex() const;
    bool audioOn() const;
    void setAudioOn(bool on);
    double audioVolume() const;
    void setAudioVolume(double volume);
    AudioProfile audioProfile() const;
    void setAudioProfile(AudioProfile profile);

    // ---- Clips and pauses (source seconds; clips taken in list order)
    double trimStart() const;
    double trimEnd() const;
    double clampToClips(double t) const;
    std::optional<double> nextClipStart(double t) const;
    void splitClip(double t);
    double clipSpeed(double t) const;
    std::vector<Dwell> activeDwells() const;

    // ---- Loading a recording
    // Sets videoDuration from the screen movie (0, unknown, when it cannot be
    // read), then loads the recording's metadata.
    void loadRecording(const Recording& recording);
    void loadMetadata(const QString& metadataPath);
    // The same with the file already read and its tracks built (on another
    // thread, by PreparedMetadata::read()).
    void loadMetadata(const PreparedMetadata& prepared);
    // The recording's files moved (a first save copies them into the
    // package): the camera and every audio track take the companions that
    // this metadata names, keeping their settings; nothing else changes, and
    // no undo step is made.
    void relocateCompanions(const PreparedMetadata& prepared);
    void regenerateZoomSegments();
    // The camera path for the current zoom settings, cached; none when
    // automatic zoom is off or there are no zoom segments.
    std::shared_ptr<const CameraTrack> currentCameraTrack();
    std::vector<KeyPress> visibleKeyPresses() const;

    // ---- Rubber band of a cursor-pinned annotation being dragged
    struct RubberBand {
        QUuid id;
        QSizeF offset; // fractions of the canvas
        bool operator==(const RubberBand&) const = default;
    };
    // A drag change: the translation divided by the canvas view's size.
    void dragRubberBand(const QUuid& annotationID, QSizeF offset);
    void releaseRubberBand();
    void clearRubberBand();
    std::optional<RubberBand> currentRubberBand();

    // ---- Undo
    // Makes stack the model's history from the state it holds now: what came
    // before (opening the tab) cannot be undone, and the next change always
    // registers a step.
    void startUndoHistory(QUndoStack* stack);

    // ---- Stored records
    // Stored numbers come back exactly as they were applied or restored.
    EditorSettings captureSettings() const;
    // Every number of the record is first held to its control's range
    // (boundedToControls).
    void apply(const EditorSettings& settings, ApplyScope scope);
    ProjectState captureProject() const;
    // Opening a project: the state held to the controls' ranges, then
    // apply(state.settings, Restore) and the rest.
    void restoreProject(const ProjectState& state);

    // ---- Rendering
    // A value snapshot of everything a frame needs, for any thread. May build
    // and cache the camera path and schedule the rubber band's clean-up.
    FrameComposer makeComposer(QSizeF canvasSize, QSizeF videoSize);

Q_SIGNALS:
    // Before every change of the model, also when a value is set again.
    void willChange();
    // After every change.
    void changed();
    void bgImagePathChanged();
    void cardProgressOverrideChanged();

private:
    template <class T, class Signal>
    void write(T& field, const T& value, Signal signal)
    {
        Q_EMIT willChange();
        field = value;
        Q_EMIT(this->*signal)();
        Q_EMIT changed();
    }
    // A change of plain fields that views must still see.
    void announceChange();
    void checkpointForUndo();
    void registerSnapshot(ProjectState snapshot);
    void restoreSnapshot(const ProjectState& snapshot);
    // apply and restoreProject without holding numbers to the controls.
    void applyExactly(const EditorSettings& settings, ApplyScope scope);
    void restoreExactly(const ProjectState& state);
    void restoreNonStyle(const ProjectState& state);
    void restoreAudioTrack(const AudioTrackState& stored);
    template <class Change>
    void changeMicTrack(Change change);
    void resetTiltAndGlare();
    void applyRecordingMetadata(const PreparedMetadata& prepared);
    // Segments made by the generator, at the level new segments get.
    void setGeneratedZoomSegments(std::vector<ZoomSegment> segments);
    void scheduleRubberBandCleanup();
    double now() const { return clock_(); }

    QString bgImagePath_;
    QSizeF bgImageSize_{0, 0};
    std::optional<double> enterProgressOverride_;
    std::optional<double> exitProgressOverride_;

    Clock clock_;
    double lastEditAt_;
    bool isRestoring_ = false;

    struct RubberBandState {
        QUuid id;
        QSizeF offset;
        std::optional<double> released;
    };
    std::optional<RubberBandState> rubberBandState_;

    // The frame colour's opacity exactly as a record gave it: QColor keeps
    // 16 bits, so 0.5 would come back as 0.5000076 and every save would
    // rewrite the stored value. Used while frameColor is still that colour.
    struct StoredOpacity {
        QColor color;
        double opacity = 1;
    };
    std::optional<StoredOpacity> frameColorOpacity_;

    struct CameraCache {
        std::size_t key = 0;
        std::shared_ptr<const CameraTrack> track;
    };
    std::optional<CameraCache> cameraCache_;

    friend class EditorUndoCommand;
};

} // namespace ostrel
