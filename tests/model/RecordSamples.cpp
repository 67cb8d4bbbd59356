/*
 * Builds the filled settings, project and preset that the coding tests compare with stored text,
 * and edits single keys of JSON text. The project and the preset both start from fullSettings, and
 * the preset then clears the image path. Changing a value here changes what the stored fixtures
 * must contain, because the tests compare records and bytes exactly.
 */
#include "RecordSamples.h"

namespace ostrel::test {
namespace {

// QUuid::fromString gives a null id for malformed text instead of failing, so a mistyped id shows
// up only when records are compared.
QUuid uuid(const char* text)
{
    return QUuid::fromString(QLatin1StringView(text));
}

} // namespace

EditorSettings fullSettings()
{
    EditorSettings s;
    s.bgTopHex = 0x2C2C2E;
    s.bgBottomHex = 0xFFFFFF;
    s.paddingFraction = 0.08;
    // The radius is handed over in pixels, while the stored settings carry a cornerFraction key.
    s.setCornerRadiusPx(48);
    s.shadowOpacity = 0.35;
    s.shadowSoftnessFraction = 0.05;
    s.setShadowOffset(0.01, 0.02);
    s.shadowSpread = 0.1;
    s.shadowColorHex = 0x102030;
    s.outputAspect = OutputAspect::Custom;
    s.customAspectW = 21;
    s.customAspectH = 9;
    s.continuousCorners = true;
    s.motionBlur = false;
    s.showKeystrokes = true;
    s.setInsetPx(12.5);
    s.positionX = 0.5;
    s.positionY = 0.25;
    s.frameColorHex = 0xFF8000;
    s.frameColorAlpha = 0.75;
    // Project settings keep this path, whereas fullPreset clears it because presets do not store
    // one.
    s.bgImagePath = "/home/user/Pictures/sky.jpg";
    s.bgType = BackgroundType::Image;
    s.bgColorHex = 0x00FF00;
    s.bgAngle = 135;
    s.bgImageBlurPx = 6;
    s.shadowOn = true;
    s.cameraAnchor = CameraAnchor::BottomRight;
    s.cameraPadding = 24;
    s.cameraShape = CameraShape::Square;
    s.cameraSize = 0.22;
    s.cameraRadiusPx = 30;
    s.cameraMirror = true;
    s.cameraContinuousCorners = false;
    s.cameraShadowOpacity = 0.4;
    s.cameraShadowSoftness = 0.3;
    s.cameraShadowX = -0.01;
    s.cameraShadowY = 0.015;
    s.cursorVisible = true;
    s.cursorStyle = CursorStyle::Dot;
    s.cursorSize = 1.5;
    s.cursorSmoothing = 0.6;
    s.clickHighlight = true;
    s.alwaysPointerCursor = false;
    s.hideIdleCursor = true;
    s.hideIdleAfter = 2.5;
    s.loopCursor = false;
    s.enterAnimation = CardAnimationType::Slide;
    s.enterDuration = 0.6;
    s.enterDirection = SlideDirection::Up;
    s.enterEasing = CardEasing::Custom;
    // Settings hold a curve as a BezierCurve; the project's own curves further down are plain
    // lists of numbers.
    s.enterBezier = BezierCurve{0.25, 0.1, 0.25, 1};
    s.enterHold = true;
    s.exitAnimation = CardAnimationType::Fade;
    s.exitDuration = 0.4;
    s.exitDirection = SlideDirection::Down;
    s.exitEasing = CardEasing::QuintInOut;
    s.exitBezier = BezierCurve{0.42, 0, 0.58, 1};
    s.exitHold = false;
    s.autoZoomEnabled = true;
    s.autoZoomLevel = 1.8;
    s.showSimpleKeys = false;
    return s;
}

ProjectState fullProjectState()
{
    ProjectState p;
    p.formatVersion = 1;
    p.settings = fullSettings();
    p.trimStart = 0.5;
    p.trimEnd = 42.25;
    // The first clip has no speed and the second has 2, so both the absent and the present form
    // get coded. The clips start and end at the trim points, 0.5 and 42.25, with a gap from 10 to
    // 12 between them.
    p.clips = std::vector<Clip>{{uuid("0C1A2B3C-4D5E-4F60-8172-839405A6B7C8"), 0.5, 10, std::nullopt},
                                {uuid("1C1A2B3C-4D5E-4F60-8172-839405A6B7C8"), 12, 42.25, 2}};
    p.cropLeft = 0.1;
    // Zero is a value, not an absence: the optional is filled, and its key has to be written for
    // the round trip to hold.
    p.cropRight = 0;
    p.cropTop = 0.05;
    p.cropBottom = 0.2;
    // Only the id and the two times are named, so the remaining fields keep their defaults.
    ZoomSegment plain{.id = uuid("2C1A2B3C-4D5E-4F60-8172-839405A6B7C8"), .start = 1, .end = 3};
    // Filled by position, in the order ZoomSegment declares its fields. Swapping two fields of the
    // same type there would compile and silently exchange values here, such as 0.3 and 0.7.
    ZoomSegment full{uuid("3C1A2B3C-4D5E-4F60-8172-839405A6B7C8"),
                     4,
                     9.5,
                     2.2,
                     ZoomSegment::Mode::Manual,
                     0.3,
                     0.7,
                     ZoomAnim::Custom,
                     0.6,
                     BezierCurve{0.1, 0.2, 0.3, 0.9},
                     false,
                     ZoomAnim::Instant,
                     0.5,
                     BezierCurve{0.5, 0, 0.5, 1},
                     0.15,
                     -0.1};
    p.zoomSegments = std::vector<ZoomSegment>{plain, full};
    p.autoZoomEnabled = true;
    p.autoZoomLevel = 1.8;
    p.cursorVisible = true;
    p.cursorSize = 1.5;
    p.cursorSmoothing = 0.6;
    // Differs from the settings above, where clickHighlight is true, as cursorStyle does with Dot
    // there and Arrow here. A mix-up between the nested and the top-level key therefore shows.
    p.clickHighlight = false;
    p.manualZoom = 1;
    p.manualFocusX = 0.5;
    p.manualFocusY = 0.5;
    p.cursorStyle = CursorStyle::Arrow;
    p.alwaysPointerCursor = true;
    p.hideIdleCursor = false;
    p.loopCursor = true;
    p.hideIdleAfter = 3;
    p.playbackSpeed = 1.25;
    p.showSimpleKeys = true;
    // These animation, direction and easing fields are strings rather than enums, so decoding can
    // keep a word it does not know.
    p.enterAnimation = "scale";
    p.enterDuration = 0.5;
    p.exitAnimation = "rise";
    p.exitDuration = 0.7;
    p.enterHold = false;
    p.exitHold = true;
    p.enterDirection = "left";
    p.exitDirection = "right";
    p.enterEasing = "spring";
    p.exitEasing = "custom";
    p.enterBezier = std::vector<double>{0.25, 0.1, 0.25, 1};
    p.exitBezier = std::vector<double>{0.42, 0, 0.58, 1};
    // The text has quotes, a slash, a line break and a letter outside ASCII, so that escaping and
    // UTF-8 both have to survive the round trip.
    Annotation note{uuid("4C1A2B3C-4D5E-4F60-8172-839405A6B7C8"),
                    2,
                    6,
                    "Click \"Save\" / then wait\nÜber",
                    0.4,
                    0.6,
                    AnnotationAnchor::Top,
                    AnnotationAlign::Left,
                    AnnotationSize::Large,
                    AnnotationAnchorH::Right,
                    AnnotationAnchorV::Bottom,
                    true,
                    true,
                    0.25};
    p.annotations = std::vector<Annotation>{note};
    // One mask fills its fields by position and again depends on their declared order; the next
    // names three and leaves the others at their defaults.
    MaskRegion blur{uuid("5C1A2B3C-4D5E-4F60-8172-839405A6B7C8"), 0.3, 0.4, 0.2, 0.1, MaskMode::Blur, 8, 4, 32, 1, 5};
    MaskRegion spot{.id = uuid("6C1A2B3C-4D5E-4F60-8172-839405A6B7C8"), .w = 0.5, .h = 0.5};
    p.masks = std::vector<MaskRegion>{blur, spot};
    p.dwells = std::vector<Dwell>{{uuid("7C1A2B3C-4D5E-4F60-8172-839405A6B7C8"), 8, 1.5}};
    p.cameraOn = true;
    p.cameraX = 0.9;
    p.cameraY = 0.1;
    p.cameraAnchor = "bottomLeft";
    p.cameraPadding = 20;
    p.cameraShape = "portrait";
    p.audioOn = true;
    p.audioVolume = 0.8;
    p.audioProfile = "warm";
    // The two tracks differ in each field, so exchanging them or mixing their values is noticed.
    p.audioTracks = std::vector<AudioTrackState>{{"microphone", 0.8, false, "warm"}, {"system", 1, true, "original"}};
    p.cameraShadowOpacity = 0.4;
    p.cameraShadowSoftness = 0.3;
    p.cameraShadowX = 0;
    p.cameraShadowY = 0.01;
    p.cameraSize = 0.2;
    p.cameraRadiusPx = 16;
    p.cameraMirror = false;
    p.cameraContinuousCorners = true;
    p.tiltX = 0.1;
    p.tiltY = -0.05;
    p.tiltPerspective = 1200;
    p.tiltFollowCursor = true;
    p.tiltFollowAmount = 0.5;
    p.tiltRestWhenIdle = true;
    p.tiltIdleDelay = 1.5;
    p.tiltGlare = true;
    p.glareLightX = -0.5;
    p.glareLightY = 0.7;
    p.glareLightZ = 1;
    p.glareGloss = 0.6;
    p.glareAmount = 0.3;
    p.shadowEnabled = true;
    return p;
}

Preset fullPreset()
{
    Preset preset;
    preset.id = uuid("8C1A2B3C-4D5E-4F60-8172-839405A6B7C8");
    preset.name = "Studio / Dark";
    preset.settings = fullSettings();
    // decodePreset never gives back an image path, so the sample must have none to equal a decoded
    // preset.
    preset.settings.bgImagePath.reset();
    preset.format = 1;
    preset.app = "0.1";
    // The length is needed because the ninth byte is zero; without it the array would stop after
    // eight of the twelve.
    preset.imageData = QByteArray("\x89PNG\r\n\x1a\n\0\x01\xfe\xff", 12);
    preset.imageExt = "png";
    return preset;
}

std::string withKey(const std::string& object, const std::string& key, const std::string& value)
{
    // The parsed object sorts its keys, so the text returned may order them differently from the
    // text given. Broken JSON in either argument throws the parser's own exception, not
    // JsonDecodeError.
    auto json = nlohmann::json::parse(object);
    // Only a truly empty argument removes the key; an empty JSON string is passed as two quote
    // characters.
    if (value.empty())
        json.erase(key);
    else
        json[key] = nlohmann::json::parse(value);
    return json.dump();
}

} // namespace ostrel::test
