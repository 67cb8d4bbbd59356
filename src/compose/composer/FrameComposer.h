#pragma once
// One value snapshot of the editor's state, holding everything needed to
// compose any frame of the edited recording. Only the editor model fills it
// (EditorModel::makeComposer); nothing changes it afterwards, except that an
// export's copies set the two progress overrides for its hold frames.
//
// Sizes are pixels; times are seconds; recorded positions are fractions of
// the source video, origin top-left, y down. The two tracks are immutable
// objects shared by reference, so a snapshot may be copied freely and handed
// to another thread (the exporter renders from one on a worker thread).
//
// Every operation is a pure function of the record and a time, safe on any
// thread, and never fails: degenerate inputs are absorbed by floors and
// clamps, so no result holds a value that is not finite. Every time argument
// is a time on the source movie in seconds; the output time (clips back to
// back at their speeds, without dwells) is derived here.

#include "compose/composer/CursorSprite.h"
#include "compose/composer/FrameComposerResults.h"
#include "compose/composer/GpuVector.h"
#include "compose/composer/OverlayDraw.h"
#include "compose/composer/OverlayUniforms.h"
#include "compose/composer/Uniforms.h"
#include "compose/tracks/CameraTrack.h"
#include "compose/tracks/CursorTrack.h"
#include "model/Annotation.h"
#include "model/BezierCurve.h"
#include "model/CardEasing.h"
#include "model/Clip.h"
#include "model/MaskRegion.h"
#include "model/RecordingMetadata.h"
#include "model/StyleEnums.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

// Three 32-bit floats (a colour's red, green, blue, or a direction).
using Float3 = std::array<float, 3>;

struct FrameComposer {
    // The live drag offset of a cursor-pinned annotation, in canvas fractions.
    struct RubberBand {
        QUuid id;
        QSizeF offset{0, 0};
        bool operator==(const RubberBand&) const = default;
    };

    QSizeF canvasSize{0, 0};            // output canvas
    QSizeF videoSize{0, 0};             // source screen video
    Float4 bgTop{0, 0, 0, 1};           // sRGB-encoded red, green, blue 0…1 and alpha
    Float4 bgBottom{0, 0, 0, 1};
    std::optional<QString> bgImagePath; // a local image file
    QSizeF bgImageSize{0, 0};           // zero when there is no image
    double bgAngle = 0;                 // gradient angle, degrees
    std::vector<Clip> clips;            // in timeline order
    CardAnimationType enterAnimation = CardAnimationType::None;
    double enterDuration = 0.75;        // seconds of output time
    CardAnimationType exitAnimation = CardAnimationType::None;
    double exitDuration = 0.75;
    bool enterHold = false;             // played in extra frames before the clips
    bool exitHold = false;              // played in extra frames after them
    SlideDirection enterDirection = SlideDirection::Down;
    SlideDirection exitDirection = SlideDirection::Down;
    CardEasing enterEasing = CardEasing::EaseOut;
    CardEasing exitEasing = CardEasing::EaseOut;
    BezierCurve enterBezier{0.42, 0, 0.58, 1};
    BezierCurve exitBezier{0.42, 0, 0.58, 1};
    std::optional<double> enterProgressOverride; // 0…1 in place of the timeline's
    std::optional<double> exitProgressOverride;
    double bgImageBlurPx = 0;           // pixels of a 1080-high canvas
    bool bgTransparent = false;
    bool continuousCorners = true;
    bool motionBlur = false;            // read by the preview and the exporter
    bool linearBlend = true;            // blend colours in linear light
    // Convert the video from Display P3 to sRGB in the shader. Our own
    // captures are sRGB, so the editor model turns this off for them.
    bool videoP3ToSrgb = true;
    bool loopCursor = false;            // glide the pointer back to its start at the end
    std::vector<Annotation> annotations;
    std::vector<MaskRegion> masks;
    bool cameraOn = false;
    CameraAnchor cameraAnchor = CameraAnchor::BottomRight;
    double cameraPadding = 40;          // pixels of a 1080-high canvas
    CameraShape cameraShape = CameraShape::Original;
    double cameraSize = 0.2;            // bubble height ÷ canvas height
    double cameraRadiusPx = 40;         // pixels of a 1080-high canvas
    bool cameraMirror = true;
    bool cameraContinuousCorners = true;
    double cameraAspect = 16.0 / 9.0;   // camera frame width ÷ height
    double cameraShadowOpacity = 0.15;
    double cameraShadowSoftness = 0.048; // fractions of the bubble height
    double cameraShadowX = 0;
    double cameraShadowY = 0.012;
    double tiltX = 0;                   // degrees about the card's horizontal axis
    double tiltY = 0;                   // degrees about its vertical axis
    double tiltPerspective = 0.5;       // 0…1
    bool tiltFollowCursor = false;
    double tiltFollowAmount = 0.5;      // units of 12°
    bool tiltRestWhenIdle = true;
    double tiltIdleDelay = 2.0;         // seconds
    bool tiltGlare = false;
    double shadowSpread = 0;            // × the shorter canvas side
    Float3 shadowColor{0, 0, 0};
    bool cameraMotionOn = false;        // take the camera path's per-segment tilt
    Float3 glareLightDir{-0.45f, -0.65f, 0.62f};
    double glareGloss = 28;             // 28 is neutral
    double glareAmount = 0.25;          // 0…1
    std::optional<QPointF> cameraDragCenter; // bubble centre in canvas fractions
    std::optional<RubberBand> rubberBand;
    double paddingFraction = 0;         // × the shorter canvas side, on each side
    double positionX = 0;               // −1 left … 0 centre … 1 right
    double positionY = 0;               // −1 top … 0 centre … 1 bottom
    double cornerRadiusPx = 0;          // video pixels
    double shadowOpacity = 0;           // 0…1
    double shadowSoftnessFraction = 0;  // × the shorter canvas side
    double shadowOffsetX = 0;
    double shadowOffsetY = 0;
    double cropLeft = 0;                // fraction of the video cut off at each side
    double cropRight = 0;
    double cropTop = 0;
    double cropBottom = 0;
    double insetPx = 0;                 // video pixels, may be negative
    Float4 frameColor{0, 0, 0, 1};      // same encoding as bgTop
    bool autoZoomEnabled = false;       // not read by the composer's operations
    double autoZoomLevel = 1.5;         // not read by the composer's operations
    double manualZoom = 1;              // used when there is no camera track
    QPointF manualFocus{0.5, 0.5};      // fractions of the crop rectangle
    bool cursorVisible = false;
    CursorStyle cursorStyle = CursorStyle::Arrow;
    double cursorSize = 1;
    double cursorSmoothing = 0;         // × 0.25 is the Gaussian sigma in seconds
    bool clickHighlight = false;
    bool hideIdleCursor = false;
    double hideIdleAfter = 2.0;         // seconds
    bool showKeystrokes = false;
    std::vector<KeyPress> keyPresses;   // in time order
    std::shared_ptr<const CursorTrack> track;
    std::shared_ptr<const CameraTrack> cameraTrack; // absent: manualZoom and manualFocus
    double rippleDuration = 0.45;       // seconds a click ripple lasts

    using Geometry = FrameGeometry;
    using Camera = FrameCamera;
    using TiltPose = CardTiltPose;
    using Keystroke = KeystrokeCaption;

    struct ActiveMask {
        MaskRegion mask;
        double alpha = 0;
        bool operator==(const ActiveMask&) const = default;
    };
    struct EffectParams {
        double alpha = 1;
        double scale = 1;
        QSizeF offset{0, 0};
        bool operator==(const EffectParams&) const = default;
    };
    struct TiltAngles {
        double rx = 0; // radians about the card's horizontal axis
        double ry = 0; // radians about its vertical axis
        bool operator==(const TiltAngles&) const = default;
    };

    // Layout, camera, card animation, timeline and pointer.

    // The crop window in video UV: at least 0.05 wide and high, not clamped into 0…1.
    QRectF crop() const;
    // Clips back to back at their speeds, walked in list order.
    double outputLength() const;
    double outputTime(double sourceSeconds) const;
    Geometry geometry() const;
    // A video UV point on the canvas, before tilt and camera.
    QPointF contentPoint(QPointF videoUV, const Geometry& geometry) const;
    Camera camera(double t, const Geometry& geometry) const;
    CardEffect cardEffect(double t) const;
    static EffectParams effectParams(CardAnimationType type, double eased, SlideDirection direction);
    // Absent only without a cursor track.
    std::optional<QPointF> visibleCursorUV(double t) const;

    // Scene record, masks, blur strengths and motion.

    Uniforms uniforms(double t) const;
    std::vector<ActiveMask> activeMasks(double t) const;
    float videoBlurSigma(double t) const;
    float bgImageBlurSigma() const;
    float motionAmount(double t, double dt) const;

    // Pointer, clicks and annotations.

    // Click ripples in click order, then at most one pointer draw.
    std::vector<OverlayDraw> overlays(double t, const CursorSpriteSet& sprites) const;
    // The same before the card animation is applied.
    std::vector<OverlayDraw> rawOverlays(double t, const CursorSpriteSet& sprites) const;
    std::vector<AnnotationItem> annotationItems(double t) const;
    QSizeF pinnedGap(const Annotation& annotation) const;
    static std::pair<AnnotationAnchorH, AnnotationAnchorV> placementAnchors(const Annotation& annotation);
    // Absent when the point is off screen.
    std::optional<QPointF> annotationAnchorPoint(double x, double y, double t) const;
    // Ignores tilt and card animation; not clamped into 0…1.
    QPointF videoUV(QPointF canvasPoint, double t) const;

    // Card tilt.

    bool tiltActive() const;
    // Each angle stays within ±89°, where the pose can still be inverted.
    TiltAngles tiltAngles(double t, double zoom) const;
    // Absent when no tilt source is on.
    std::optional<TiltPose> tiltPose(double t) const;
    // Canvas pixels from the viewer to the card plane for a card of that half
    // size (the glare of a flat card uses it too).
    double tiltViewingDistance(double halfWidth, double halfHeight) const;

    // Camera bubble and keystroke caption.

    QRectF cameraRect() const;
    QPointF cameraAnchorCenter(CameraAnchor anchor, double halfWidth, double halfHeight) const;
    // Absent when the bubble is off or faded out with the card.
    std::optional<OverlayDraw> cameraOverlay(const GpuTextureRef& texture, double t) const;
    std::optional<Keystroke> keystroke(double t) const;
    OverlayUniforms keystrokeUniforms(double opacity, QSizeF textureSize) const;

    bool operator==(const FrameComposer&) const = default;
};

} // namespace ostrel
