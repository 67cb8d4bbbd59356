// The look of EditorModel as a stored EditorSettings record, and back.

#include "editor/EditorModel.h"

#include "editor/EditorColor.h"
#include "model/ControlRanges.h"

namespace ostrel {
namespace {

// The background colour of a record that names none.
constexpr std::uint32_t fallbackBackgroundHex = 0x2C2C2E;

} // namespace

EditorSettings EditorModel::captureSettings() const
{
    EditorSettings s;
    s.bgTopHex = packedColor(bgTop_);
    s.bgBottomHex = packedColor(bgBottom_);
    s.bgColorHex = packedColor(bgColor_);
    s.frameColorHex = packedColor(frameColor_);
    s.frameColorAlpha = frameColorOpacity_ && frameColorOpacity_->color == frameColor_ ? frameColorOpacity_->opacity
                                                                                          : colorOpacity(frameColor_);
    s.shadowColorHex = shadowTintHex_;
    s.paddingFraction = paddingFraction_;
    s.setCornerRadiusPx(cornerRadiusPx_);
    s.setInsetPx(insetPx_);
    s.setShadowOffset(shadowOffsetXFraction_, shadowOffsetYFraction_);
    s.shadowSpread = shadowSpreadFraction_;
    s.shadowOpacity = shadowOpacity_;
    s.shadowSoftnessFraction = shadowSoftnessFraction_;
    s.outputAspect = outputAspect_;
    s.customAspectW = customAspectW_;
    s.customAspectH = customAspectH_;
    s.continuousCorners = continuousCorners_;
    s.motionBlur = motionBlur_;
    s.showKeystrokes = showKeystrokes_;
    s.positionX = positionX_;
    s.positionY = positionY_;
    if (!bgImageURL_.isEmpty())
        s.bgImagePath = bgImageURL_.toStdString();
    s.bgType = bgType_;
    s.bgAngle = bgAngle_;
    s.bgImageBlurPx = bgImageBlurPx_;
    s.shadowOn = shadowOn_;
    s.cameraAnchor = cameraAnchor_;
    s.cameraPadding = cameraPadding_;
    s.cameraShape = cameraShape_;
    s.cameraSize = cameraSize_;
    s.cameraRadiusPx = cameraRadiusPx_;
    s.cameraMirror = cameraMirror_;
    s.cameraContinuousCorners = cameraContinuousCorners_;
    s.cameraShadowOpacity = cameraShadowOpacity_;
    s.cameraShadowSoftness = cameraShadowSoftness_;
    s.cameraShadowX = cameraShadowX_;
    s.cameraShadowY = cameraShadowY_;
    s.cursorVisible = cursorVisible_;
    s.cursorStyle = cursorStyle_;
    s.cursorSize = cursorSize_;
    s.cursorSmoothing = cursorSmoothing_;
    s.clickHighlight = clickHighlight_;
    s.alwaysPointerCursor = alwaysPointerCursor_;
    s.hideIdleCursor = hideIdleCursor_;
    s.hideIdleAfter = hideIdleAfter_;
    s.loopCursor = loopCursor_;
    s.enterAnimation = enterAnimation_;
    s.enterDuration = enterDuration_;
    s.enterDirection = enterDirection_;
    s.enterEasing = enterEasing_;
    s.enterBezier = enterBezier_;
    s.enterHold = enterHold_;
    s.exitAnimation = exitAnimation_;
    s.exitDuration = exitDuration_;
    s.exitDirection = exitDirection_;
    s.exitEasing = exitEasing_;
    s.exitBezier = exitBezier_;
    s.exitHold = exitHold_;
    s.autoZoomEnabled = autoZoomEnabled_;
    s.autoZoomLevel = autoZoomLevel_;
    s.showSimpleKeys = showSimpleKeys_;
    return s;
}

void EditorModel::apply(const EditorSettings& stored, ApplyScope scope)
{
    // A preset or project file is outside input: every number is held to
    // what its control allows.
    applyExactly(boundedToControls(stored), scope);
}

void EditorModel::applyExactly(const EditorSettings& s, ApplyScope scope)
{
    setBgTop(colorFromPacked(s.bgTopHex));
    setBgBottom(colorFromPacked(s.bgBottomHex));
    setBgColor(colorFromPacked(s.bgColorHex.value_or(fallbackBackgroundHex)));
    setBackgroundImage(s.bgImagePath ? QString::fromStdString(*s.bgImagePath) : QString());
    setBgType(s.bgType.value_or(bgImageURL_.isEmpty() ? BackgroundType::Gradient : BackgroundType::Image));
    setBgAngle(s.bgAngle.value_or(0));
    setBgImageBlurPx(s.bgImageBlurPx.value_or(0));
    setPaddingFraction(s.paddingFraction);
    setCornerRadiusPx(s.resolvedCornerRadiusPx());
    setShadowOpacity(s.shadowOpacity);
    setShadowSoftnessFraction(s.shadowSoftnessFraction);
    setShadowOffsetXFraction(s.resolvedShadowOffsetX());
    setShadowOffsetYFraction(s.resolvedShadowOffsetY());
    setShadowSpreadFraction(s.shadowSpread.value_or(0));
    setShadowTintHex(s.shadowColorHex.value_or(0));
    if (scope == ApplyScope::Restore) {
        setOutputAspect(s.outputAspect);
        setCustomAspectWValue(s.customAspectW.value_or(16));
        setCustomAspectHValue(s.customAspectH.value_or(9));
    }
    setContinuousCorners(s.continuousCorners.value_or(false));
    setMotionBlur(s.motionBlur.value_or(false));
    setShowKeystrokes(s.showKeystrokes.value_or(false));
    setInsetPx(s.resolvedInsetPx());
    setPositionX(s.positionX.value_or(0));
    setPositionY(s.positionY.value_or(0));
    const double frameOpacity = s.frameColorAlpha.value_or(0);
    setFrameColor(colorFromPacked(s.frameColorHex.value_or(0), frameOpacity));
    frameColorOpacity_ = StoredOpacity{frameColor_, frameOpacity};

    // Absent fields keep the current value, assigned again so observers see
    // every step.
    setShadowOn(s.shadowOn.value_or(shadowOn_));
    setCameraAnchor(s.cameraAnchor.value_or(cameraAnchor_));
    setCameraPadding(s.cameraPadding.value_or(cameraPadding_));
    setCameraShape(s.cameraShape.value_or(cameraShape_));
    setCameraSize(s.cameraSize.value_or(cameraSize_));
    setCameraRadiusPx(s.cameraRadiusPx.value_or(cameraRadiusPx_));
    setCameraMirror(s.cameraMirror.value_or(cameraMirror_));
    setCameraContinuousCorners(s.cameraContinuousCorners.value_or(cameraContinuousCorners_));
    setCameraShadowOpacity(s.cameraShadowOpacity.value_or(cameraShadowOpacity_));
    setCameraShadowSoftness(s.cameraShadowSoftness.value_or(cameraShadowSoftness_));
    setCameraShadowX(s.cameraShadowX.value_or(cameraShadowX_));
    setCameraShadowY(s.cameraShadowY.value_or(cameraShadowY_));
    setCursorVisible(s.cursorVisible.value_or(cursorVisible_));
    setCursorStyle(s.cursorStyle.value_or(cursorStyle_));
    setCursorSize(s.cursorSize.value_or(cursorSize_));
    setCursorSmoothing(s.cursorSmoothing.value_or(cursorSmoothing_));
    setClickHighlight(s.clickHighlight.value_or(clickHighlight_));
    setAlwaysPointerCursor(s.alwaysPointerCursor.value_or(alwaysPointerCursor_));
    setHideIdleCursor(s.hideIdleCursor.value_or(hideIdleCursor_));
    setHideIdleAfter(s.hideIdleAfter.value_or(hideIdleAfter_));
    setLoopCursor(s.loopCursor.value_or(loopCursor_));
    setEnterAnimation(s.enterAnimation.value_or(enterAnimation_));
    setEnterDuration(s.enterDuration.value_or(enterDuration_));
    setEnterDirection(s.enterDirection.value_or(enterDirection_));
    setEnterEasing(s.enterEasing.value_or(enterEasing_));
    setEnterBezier(s.enterBezier.value_or(enterBezier_));
    setEnterHold(s.enterHold.value_or(enterHold_));
    setExitAnimation(s.exitAnimation.value_or(exitAnimation_));
    setExitDuration(s.exitDuration.value_or(exitDuration_));
    setExitDirection(s.exitDirection.value_or(exitDirection_));
    setExitEasing(s.exitEasing.value_or(exitEasing_));
    setExitBezier(s.exitBezier.value_or(exitBezier_));
    setExitHold(s.exitHold.value_or(exitHold_));
    setAutoZoomEnabled(s.autoZoomEnabled.value_or(autoZoomEnabled_));
    setAutoZoomLevel(s.autoZoomLevel.value_or(autoZoomLevel_));
    setShowSimpleKeys(s.showSimpleKeys.value_or(showSimpleKeys_));

    // A recording without logged key presses never shows the overlay.
    if (keyPresses.empty())
        setShowKeystrokes(false);
}

} // namespace ostrel
