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
#include "model/JsonReader.h"
#include "model/JsonWriter.h"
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
    static ProjectState fromJson(const JsonObject& object);
};

OrderedJson toJson(const ProjectState& state);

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
