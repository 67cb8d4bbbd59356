#include "model/EditorSettings.h"

#include "model/JsonFields.h"

namespace ostrel {
namespace {

template <class Look, class Visitor>
void visitFields(Look& s, Visitor&& field)
{
    field("bgTopHex", s.bgTopHex);
    field("bgBottomHex", s.bgBottomHex);
    field("paddingFraction", s.paddingFraction);
    field("cornerFraction", s.cornerFraction);
    field("shadowOpacity", s.shadowOpacity);
    field("shadowSoftnessFraction", s.shadowSoftnessFraction);
    field("shadowOffsetFraction", s.shadowOffsetFraction);
    field("shadowOffsetX", s.shadowOffsetX);
    field("shadowOffsetY", s.shadowOffsetY);
    field("shadowSpread", s.shadowSpread);
    field("shadowColorHex", s.shadowColorHex);
    field("outputAspect", s.outputAspect);
    field("customAspectW", s.customAspectW);
    field("customAspectH", s.customAspectH);
    field("continuousCorners", s.continuousCorners);
    field("motionBlur", s.motionBlur);
    field("showKeystrokes", s.showKeystrokes);
    field("insetFraction", s.insetFraction);
    field("cornerRadiusPx", s.cornerRadiusPx);
    field("insetPx", s.insetPx);
    field("positionX", s.positionX);
    field("positionY", s.positionY);
    field("frameColorHex", s.frameColorHex);
    field("frameColorAlpha", s.frameColorAlpha);
    field("bgImagePath", s.bgImagePath);
    field("bgType", s.bgType);
    field("bgColorHex", s.bgColorHex);
    field("bgAngle", s.bgAngle);
    field("bgImageBlurPx", s.bgImageBlurPx);
    field("shadowOn", s.shadowOn);
    field("cameraAnchor", s.cameraAnchor);
    field("cameraPadding", s.cameraPadding);
    field("cameraShape", s.cameraShape);
    field("cameraSize", s.cameraSize);
    field("cameraRadiusPx", s.cameraRadiusPx);
    field("cameraMirror", s.cameraMirror);
    field("cameraContinuousCorners", s.cameraContinuousCorners);
    field("cameraShadowOpacity", s.cameraShadowOpacity);
    field("cameraShadowSoftness", s.cameraShadowSoftness);
    field("cameraShadowX", s.cameraShadowX);
    field("cameraShadowY", s.cameraShadowY);
    field("cursorVisible", s.cursorVisible);
    field("cursorStyle", s.cursorStyle);
    field("cursorSize", s.cursorSize);
    field("cursorSmoothing", s.cursorSmoothing);
    field("clickHighlight", s.clickHighlight);
    field("alwaysPointerCursor", s.alwaysPointerCursor);
    field("hideIdleCursor", s.hideIdleCursor);
    field("hideIdleAfter", s.hideIdleAfter);
    field("loopCursor", s.loopCursor);
    field("enterAnimation", s.enterAnimation);
    field("enterDuration", s.enterDuration);
    field("enterDirection", s.enterDirection);
    field("enterEasing", s.enterEasing);
    field("enterBezier", s.enterBezier);
    field("enterHold", s.enterHold);
    field("exitAnimation", s.exitAnimation);
    field("exitDuration", s.exitDuration);
    field("exitDirection", s.exitDirection);
    field("exitEasing", s.exitEasing);
    field("exitBezier", s.exitBezier);
    field("exitHold", s.exitHold);
    field("autoZoomEnabled", s.autoZoomEnabled);
    field("autoZoomLevel", s.autoZoomLevel);
    field("showSimpleKeys", s.showSimpleKeys);
}

} // namespace

void EditorSettings::setCornerRadiusPx(double pixels)
{
    cornerRadiusPx = pixels;
    cornerFraction = pixels / legacyFractionReferencePx;
}

void EditorSettings::setInsetPx(double pixels)
{
    insetPx = pixels;
    insetFraction = pixels / legacyFractionReferencePx;
}

void EditorSettings::setShadowOffset(double x, double y)
{
    shadowOffsetX = x;
    shadowOffsetY = y;
    shadowOffsetFraction = y;
}

double EditorSettings::resolvedCornerRadiusPx() const
{
    return cornerRadiusPx.value_or(cornerFraction * legacyFractionReferencePx);
}

double EditorSettings::resolvedInsetPx() const
{
    if (insetPx)
        return *insetPx;
    return insetFraction.value_or(0) * legacyFractionReferencePx;
}

EditorSettings EditorSettings::fromJson(const JsonObject& object)
{
    return decodeFields<EditorSettings>(object, [](auto& s, auto&& f) { visitFields(s, f); });
}

OrderedJson toJson(const EditorSettings& settings)
{
    return encodeFields(settings, [](auto& s, auto&& f) { visitFields(s, f); });
}

} // namespace ostrel
