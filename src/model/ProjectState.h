#pragma once
// The editor's whole document as one stored record, kept in a project
// package as "project.json" (pretty-printed, keys sorted). The twelve
// fields of the first format are required; every later field is optional so
// older files still load, and decoding fills no defaults. The intro/outro,
// camera and audio choices are kept as plain raw-value strings so a value
// this version does not know still loads; `cursorStyle` alone is strict.

#include "model/Annotation.h"
#include "model/AudioTrackState.h"
#include "model/Clip.h"
#include "model/Dwell.h"
#include "model/EditorSettings.h"
#include "model/JsonFields.h"
#include "model/MaskRegion.h"
#include "model/StyleEnums.h"
#include "model/ZoomSegment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

inline constexpr const char* projectFileName = "project.json";
// The format version a saved "project.json" carries.
inline constexpr std::int64_t projectFormatVersion = 1;

struct ProjectState {
    std::optional<std::int64_t> formatVersion;
    EditorSettings settings;
    double trimStart = 0;
    double trimEnd = 0;
    std::optional<std::vector<Clip>> clips;
    std::optional<double> cropLeft;
    std::optional<double> cropRight;
    std::optional<double> cropTop;
    std::optional<double> cropBottom;
    std::optional<std::vector<ZoomSegment>> zoomSegments;
    bool autoZoomEnabled = false;
    double autoZoomLevel = 0;
    bool cursorVisible = false;
    double cursorSize = 0;
    double cursorSmoothing = 0;
    bool clickHighlight = false;
    double manualZoom = 0;
    double manualFocusX = 0;
    double manualFocusY = 0;
    std::optional<CursorStyle> cursorStyle;
    std::optional<bool> alwaysPointerCursor;
    std::optional<bool> hideIdleCursor;
    std::optional<bool> loopCursor;
    std::optional<double> hideIdleAfter;
    std::optional<double> playbackSpeed;
    std::optional<bool> showSimpleKeys;
    std::optional<std::string> enterAnimation;
    std::optional<double> enterDuration;
    std::optional<std::string> exitAnimation;
    std::optional<double> exitDuration;
    std::optional<bool> enterHold;
    std::optional<bool> exitHold;
    std::optional<std::string> enterDirection;
    std::optional<std::string> exitDirection;
    std::optional<std::string> enterEasing;
    std::optional<std::string> exitEasing;
    std::optional<std::vector<double>> enterBezier;
    std::optional<std::vector<double>> exitBezier;
    std::optional<std::vector<Annotation>> annotations;
    std::optional<std::vector<MaskRegion>> masks;
    std::optional<std::vector<Dwell>> dwells;
    std::optional<bool> cameraOn;
    std::optional<double> cameraX;
    std::optional<double> cameraY;
    std::optional<std::string> cameraAnchor;
    std::optional<double> cameraPadding;
    std::optional<std::string> cameraShape;
    std::optional<bool> audioOn;
    std::optional<double> audioVolume;
    std::optional<std::string> audioProfile;
    std::optional<std::vector<AudioTrackState>> audioTracks;
    std::optional<double> cameraShadowOpacity;
    std::optional<double> cameraShadowSoftness;
    std::optional<double> cameraShadowX;
    std::optional<double> cameraShadowY;
    std::optional<double> cameraSize;
    std::optional<double> cameraRadiusPx;
    std::optional<bool> cameraMirror;
    std::optional<bool> cameraContinuousCorners;
    std::optional<double> tiltX;
    std::optional<double> tiltY;
    std::optional<double> tiltPerspective;
    std::optional<bool> tiltFollowCursor;
    std::optional<double> tiltFollowAmount;
    std::optional<bool> tiltRestWhenIdle;
    std::optional<double> tiltIdleDelay;
    std::optional<bool> tiltGlare;
    std::optional<double> glareLightX;
    std::optional<double> glareLightY;
    std::optional<double> glareLightZ;
    std::optional<double> glareGloss;
    std::optional<double> glareAmount;
    std::optional<bool> shadowEnabled;

    // A file written by a newer version: it still opens, with a warning.
    bool isNewerFormat() const { return formatVersion.value_or(0) > projectFormatVersion; }

    bool operator==(const ProjectState&) const = default;
    static ProjectState fromJson(const JsonObject& object) { return decodeRecord<ProjectState>(object); }

    // The stored fields in declaration order, each with its JSON key.
    template <class Self, class Visitor>
    static void fields(Self& s, Visitor&& field)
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
};

// The state as pretty-printed, key-sorted JSON, exactly as given.
// Throws JsonEncodeError when a number is not finite.
std::string encodeProjectState(const ProjectState& state);
// The bytes of "project.json": the state with formatVersion set to 1.
// The caller's state keeps its own formatVersion. Throws JsonEncodeError.
std::string encodeProjectFile(const ProjectState& state);
// Throws JsonDecodeError on bad syntax, a missing required key, a wrong
// type or an unknown cursor style; no partial state is produced.
ProjectState decodeProjectState(std::string_view bytes);

} // namespace ostrel
