#include "model/ProjectState.h"

#include "model/JsonFields.h"

namespace ostrel {
namespace {

template <class State, class Visitor>
void visitFields(State& s, Visitor&& field)
{
    field("formatVersion", s.formatVersion);
    field("settings", s.settings);
    field("trimStart", s.trimStart);
    field("trimEnd", s.trimEnd);
    field("clips", s.clips);
    field("cropLeft", s.cropLeft);
    field("cropRight", s.cropRight);
    field("cropTop", s.cropTop);
    field("cropBottom", s.cropBottom);
    field("zoomSegments", s.zoomSegments);
    field("autoZoomEnabled", s.autoZoomEnabled);
    field("autoZoomLevel", s.autoZoomLevel);
    field("cursorVisible", s.cursorVisible);
    field("cursorSize", s.cursorSize);
    field("cursorSmoothing", s.cursorSmoothing);
    field("clickHighlight", s.clickHighlight);
    field("manualZoom", s.manualZoom);
    field("manualFocusX", s.manualFocusX);
    field("manualFocusY", s.manualFocusY);
    field("cursorStyle", s.cursorStyle);
    field("alwaysPointerCursor", s.alwaysPointerCursor);
    field("hideIdleCursor", s.hideIdleCursor);
    field("loopCursor", s.loopCursor);
    field("hideIdleAfter", s.hideIdleAfter);
    field("playbackSpeed", s.playbackSpeed);
    field("showSimpleKeys", s.showSimpleKeys);
    field("enterAnimation", s.enterAnimation);
    field("enterDuration", s.enterDuration);
    field("exitAnimation", s.exitAnimation);
    field("exitDuration", s.exitDuration);
    field("enterHold", s.enterHold);
    field("exitHold", s.exitHold);
    field("enterDirection", s.enterDirection);
    field("exitDirection", s.exitDirection);
    field("enterEasing", s.enterEasing);
    field("exitEasing", s.exitEasing);
    field("enterBezier", s.enterBezier);
    field("exitBezier", s.exitBezier);
    field("annotations", s.annotations);
    field("masks", s.masks);
    field("dwells", s.dwells);
    field("cameraOn", s.cameraOn);
    field("cameraX", s.cameraX);
    field("cameraY", s.cameraY);
    field("cameraAnchor", s.cameraAnchor);
    field("cameraPadding", s.cameraPadding);
    field("cameraShape", s.cameraShape);
    field("audioOn", s.audioOn);
    field("audioVolume", s.audioVolume);
    field("audioProfile", s.audioProfile);
    field("audioTracks", s.audioTracks);
    field("cameraShadowOpacity", s.cameraShadowOpacity);
    field("cameraShadowSoftness", s.cameraShadowSoftness);
    field("cameraShadowX", s.cameraShadowX);
    field("cameraShadowY", s.cameraShadowY);
    field("cameraSize", s.cameraSize);
    field("cameraRadiusPx", s.cameraRadiusPx);
    field("cameraMirror", s.cameraMirror);
    field("cameraContinuousCorners", s.cameraContinuousCorners);
    field("tiltX", s.tiltX);
    field("tiltY", s.tiltY);
    field("tiltPerspective", s.tiltPerspective);
    field("tiltFollowCursor", s.tiltFollowCursor);
    field("tiltFollowAmount", s.tiltFollowAmount);
    field("tiltRestWhenIdle", s.tiltRestWhenIdle);
    field("tiltIdleDelay", s.tiltIdleDelay);
    field("tiltGlare", s.tiltGlare);
    field("glareLightX", s.glareLightX);
    field("glareLightY", s.glareLightY);
    field("glareLightZ", s.glareLightZ);
    field("glareGloss", s.glareGloss);
    field("glareAmount", s.glareAmount);
    field("shadowEnabled", s.shadowEnabled);
}

} // namespace

ProjectState ProjectState::fromJson(const JsonObject& object)
{
    return decodeFields<ProjectState>(object, [](auto& s, auto&& f) { visitFields(s, f); });
}

OrderedJson toJson(const ProjectState& state)
{
    return encodeFields(state, [](auto& s, auto&& f) { visitFields(s, f); });
}

std::string encodeProjectState(const ProjectState& state)
{
    return writeJson(toJson(state), JsonStyle::PrettySorted);
}

std::string encodeProjectFile(const ProjectState& state)
{
    ProjectState saved = state;
    saved.formatVersion = projectFormatVersion;
    return encodeProjectState(saved);
}

ProjectState decodeProjectState(std::string_view bytes)
{
    const auto document = parseJson(bytes);
    return ProjectState::fromJson(JsonObject(document));
}

} // namespace ostrel
