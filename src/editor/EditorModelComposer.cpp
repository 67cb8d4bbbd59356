// The frame composer snapshot of EditorModel: every value a frame needs,
// copied, with the two immutable tracks shared.

#include "editor/EditorModel.h"

#include "editor/EditorColor.h"

#include <QUrl>

namespace ostrel {
namespace {

Float4 float4Of(const QColor& color)
{
    const auto c = colorComponents(color);
    return {c[0], c[1], c[2], c[3]};
}

} // namespace

FrameComposer EditorModel::makeComposer(QSizeF canvasSize, QSizeF videoSize)
{
    FrameComposer f;
    f.canvasSize = canvasSize;
    f.videoSize = videoSize;
    switch (bgType_) {
    case BackgroundType::Color:
        f.bgTop = f.bgBottom = float4Of(bgColor_);
        break;
    case BackgroundType::Gradient:
    case BackgroundType::Image:
        f.bgTop = float4Of(bgTop_);
        f.bgBottom = float4Of(bgBottom_);
        break;
    case BackgroundType::None:
        f.bgTop = f.bgBottom = Float4{0, 0, 0, 0};
        break;
    }
    if (bgType_ == BackgroundType::Image && !bgImagePath_.isEmpty())
        f.bgImagePath = QUrl::fromLocalFile(bgImagePath_);
    f.bgImageSize = bgImageSize_;
    f.bgAngle = bgAngle_;
    f.clips = clips_;
    f.enterAnimation = enterAnimation_;
    f.enterDuration = enterDuration_;
    f.exitAnimation = exitAnimation_;
    f.exitDuration = exitDuration_;
    f.enterHold = enterHold_;
    f.exitHold = exitHold_;
    f.enterDirection = enterDirection_;
    f.exitDirection = exitDirection_;
    f.enterEasing = enterEasing_;
    f.exitEasing = exitEasing_;
    f.enterBezier = enterBezier_;
    f.exitBezier = exitBezier_;
    f.enterProgressOverride = enterProgressOverride;
    f.exitProgressOverride = exitProgressOverride;
    f.bgImageBlurPx = bgImageBlurPx_;
    f.bgTransparent = bgType_ == BackgroundType::None;
    f.continuousCorners = continuousCorners_;
    f.motionBlur = motionBlur_;
    // Our captures are sRGB already: converting them as Display P3 would
    // oversaturate every recording.
    f.videoP3ToSrgb = false;
    f.loopCursor = loopCursor_;
    f.annotations.reserve(annotations_.size());
    for (const Annotation& annotation : annotations_) {
        if (annotation.id != hiddenAnnotationID)
            f.annotations.push_back(annotation);
    }
    f.masks = masks_;
    f.cameraOn = cameraOn_ && !cameraPath.isEmpty();
    f.cameraAnchor = cameraAnchor_;
    f.cameraPadding = cameraPadding_;
    f.cameraShape = cameraShape_;
    f.cameraSize = cameraSize_;
    f.cameraRadiusPx = cameraRadiusPx_;
    f.cameraMirror = cameraMirror_;
    f.cameraContinuousCorners = cameraContinuousCorners_;
    f.cameraAspect = cameraAspect;
    f.cameraShadowOpacity = cameraShadowOpacity_;
    f.cameraShadowSoftness = cameraShadowSoftness_;
    f.cameraShadowX = cameraShadowX_;
    f.cameraShadowY = cameraShadowY_;
    f.tiltX = tiltX_;
    f.tiltY = tiltY_;
    f.tiltPerspective = tiltPerspective_;
    f.tiltFollowCursor = tiltFollowCursor_;
    f.tiltFollowAmount = tiltFollowAmount_;
    f.tiltRestWhenIdle = tiltRestWhenIdle_;
    f.tiltIdleDelay = tiltIdleDelay_;
    f.tiltGlare = tiltGlare_;
    f.shadowSpreadFraction = shadowSpreadFraction_;
    const Float4 tint = float4Of(colorFromPacked(shadowTintHex_));
    f.shadowTintRGB = {tint.x, tint.y, tint.z};
    f.cameraMotionOn = autoZoomEnabled_;
    f.glareLightDir = {glareLightDir_.x(), glareLightDir_.y(), glareLightDir_.z()};
    f.glareGloss = glareGloss_;
    f.glareAmount = glareAmount_;
    f.cameraDragCenter = cameraDragCenter;
    if (const auto band = currentRubberBand())
        f.rubberBand = FrameComposer::RubberBand{band->id, band->offset};
    f.paddingFraction = paddingFraction_;
    f.positionX = positionX_;
    f.positionY = positionY_;
    f.cornerRadiusPx = cornerRadiusPx_;
    f.shadowOpacity = shadowOn_ ? shadowOpacity_ : 0;
    f.shadowSoftnessFraction = shadowSoftnessFraction_;
    f.shadowOffsetXFraction = shadowOffsetXFraction_;
    f.shadowOffsetYFraction = shadowOffsetYFraction_;
    f.cropLeft = cropLeft_;
    f.cropRight = cropRight_;
    f.cropTop = cropTop_;
    f.cropBottom = cropBottom_;
    f.insetPx = insetPx_;
    f.frameColor = float4Of(frameColor_);
    const bool hasPointer = cursorTrack != nullptr;
    f.autoZoom = autoZoomEnabled_ && hasPointer;
    f.autoLevel = autoZoomLevel_;
    f.manualZoom = zoom_;
    f.manualFocus = focus_;
    f.cursorVisible = cursorVisible_ && hasPointer;
    f.cursorStyle = cursorStyle_;
    f.cursorScale = cursorSize_;
    f.cursorSmoothing = cursorSmoothing_;
    f.clickHighlight = clickHighlight_ && hasPointer;
    f.hideIdleCursor = hideIdleCursor_;
    f.hideIdleAfter = hideIdleAfter_;
    f.keyPresses = visibleKeyPresses();
    f.showKeystrokes = showKeystrokes_ && !f.keyPresses.empty();
    f.track = cursorTrack;
    f.cameraTrack = currentCameraTrack();
    return f;
}

} // namespace ostrel
