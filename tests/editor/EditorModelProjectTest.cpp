// EditorModel's stored records: settings capture and apply in both scopes,
// the project snapshot with its default elision, restoring older project
// files, and undo by snapshots.

#include "editor/EditorModel.h"

#include "editor/EditorColor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;

namespace {

// The eight required fields of a settings record.
EditorSettings requiredSettings()
{
    EditorSettings s;
    s.bgTopHex = 0x112233;
    s.bgBottomHex = 0x445566;
    s.paddingFraction = 0.1;
    // Lengths stored as fractions refer to 2000 pixels, so 0.024 stands for a corner radius of 48,
    // the value several tests expect.
    s.cornerFraction = 0.024;
    s.shadowOpacity = 0.3;
    s.shadowSoftnessFraction = 0.05;
    s.shadowOffsetFraction = 0.02;
    s.outputAspect = OutputAspect::R1_1;
    return s;
}

// The twelve required fields of a project state.
ProjectState requiredProject(double trimStart, double trimEnd)
{
    // Optional fields stay unset, which makes this the shape of an older file. Tests that need one
    // of them set it on the returned value.
    ProjectState p;
    p.settings = requiredSettings();
    p.trimStart = trimStart;
    p.trimEnd = trimEnd;
    p.autoZoomEnabled = true;
    p.autoZoomLevel = 1.8;
    p.cursorVisible = true;
    p.cursorSize = 1.2;
    p.cursorSmoothing = 0.4;
    p.clickHighlight = true;
    p.manualZoom = 1;
    p.manualFocusX = 0.5;
    p.manualFocusY = 0.5;
    return p;
}

AudioTrack sampleTrack(AudioTrackKind kind)
{
    AudioTrack track;
    track.kind = kind;
    // All kinds share one path, so a stored state can find its track only through the kind.
    track.path = "/tmp/a.m4a";
    return track;
}

std::string encoded(const ProjectState& state)
{
    return encodeProjectState(state);
}

} // namespace

TEST(EditorModelSettings, RequiredFieldsAppliedInRestoreScope)
{
    EditorModel model;
    // These five values fall into two groups. Camera size, cursor size and the shadow switch have
    // to survive a record that lacks them, while the custom aspect and the keystroke switch have
    // to be reset by it.
    model.setCameraSize(0.3);
    model.setCursorSize(1.7);
    model.setShadowOn(false);
    model.setCustomAspectWValue(4);
    model.setShowKeystrokes(true);
    model.apply(requiredSettings(), EditorModel::ApplyScope::Restore);

    EXPECT_EQ(packedColor(model.bgColor()), 0x2C2C2Eu);
    EXPECT_EQ(packedColor(model.bgTop()), 0x112233u);
    // With neither a background type nor a picture in the record, the gradient is chosen.
    EXPECT_EQ(model.bgType(), BackgroundType::Gradient);
    EXPECT_TRUE(model.bgImagePath().isEmpty());
    EXPECT_DOUBLE_EQ(model.cornerRadiusPx(), 48);
    // The single required shadow offset is the vertical one; the horizontal offset has an optional
    // field of its own and falls back to 0.
    EXPECT_EQ(model.shadowOffsetY(), 0.02);
    for (const double value : {model.bgAngle(), model.bgImageBlurPx(), model.shadowOffsetX(),
             model.shadowSpread(), model.insetPx(), model.positionX(), model.positionY()})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(model.shadowColorHex(), 0u);
    EXPECT_EQ(model.outputAspect(), OutputAspect::R1_1);
    // The 4 set above does not survive: an absent custom aspect goes back to 16:9 in the Restore
    // scope.
    EXPECT_EQ(model.customAspectW(), 16);
    EXPECT_EQ(model.customAspectH(), 9);
    // Absent switches for corners, blur and keystrokes read as off, unlike the shadow switch
    // below, whose absence changes nothing.
    EXPECT_FALSE(model.continuousCorners());
    EXPECT_FALSE(model.motionBlur());
    EXPECT_FALSE(model.showKeystrokes());
    EXPECT_EQ(model.frameColor().alpha(), 0);
    // Absent fields keep the model's values.
    EXPECT_FALSE(model.shadowOn());
    EXPECT_EQ(model.cameraSize(), 0.3);
    EXPECT_EQ(model.cursorSize(), 1.7);
}

TEST(EditorModelSettings, PresetScopeKeepsTheCanvasAspect)
{
    EditorModel model;
    model.setOutputAspect(OutputAspect::Custom);
    model.setCustomAspectWValue(4);
    model.setCustomAspectHValue(5);
    EditorSettings s = requiredSettings();
    s.customAspectW = 21;
    s.customAspectH = 9;
    // The record says R1_1 and 21:9, but a preset carries a look and not a canvas, so both the
    // aspect and its custom numbers stay. The same record applied with Restore then takes them
    // over.
    model.apply(s, EditorModel::ApplyScope::Preset);
    EXPECT_EQ(model.outputAspect(), OutputAspect::Custom);
    EXPECT_EQ(model.customAspectW(), 4);
    EXPECT_EQ(model.customAspectH(), 5);
    model.apply(s, EditorModel::ApplyScope::Restore);
    EXPECT_EQ(model.outputAspect(), OutputAspect::R1_1);
    EXPECT_EQ(model.customAspectW(), 21);
}

TEST(EditorModelSettings, OlderFieldsAndKeystrokes)
{
    struct Case {
        // Corner and inset each have a pixel field and an older fraction. The pixel field wins
        // when present; otherwise the fraction is multiplied by 2000.
        std::optional<double> cornerPx;
        double cornerFraction;
        std::optional<double> insetPx;
        std::optional<double> insetFraction;
        double expectedCorner;
        double expectedInset;
    };
    // In the first case 48 px beats a fraction that would give 1000, and the inset comes from 0.01
    // * 2000 = 20. In the second, 0.024 * 2000 = 48 and an inset of 3 px beats 0.5. The third has
    // nothing but zero to offer.
    for (const Case& c : {Case{48, 0.5, std::nullopt, 0.01, 48, 20}, Case{std::nullopt, 0.024, 3, 0.5, 48, 3},
             Case{std::nullopt, 0, std::nullopt, std::nullopt, 0, 0}}) {
        EditorModel model;
        EditorSettings s = requiredSettings();
        s.cornerRadiusPx = c.cornerPx;
        s.cornerFraction = c.cornerFraction;
        s.insetPx = c.insetPx;
        s.insetFraction = c.insetFraction;
        s.showKeystrokes = true;
        model.apply(s, EditorModel::ApplyScope::Restore);
        EXPECT_DOUBLE_EQ(model.cornerRadiusPx(), c.expectedCorner);
        EXPECT_DOUBLE_EQ(model.insetPx(), c.expectedInset);
        EXPECT_FALSE(model.showKeystrokes()); // no key presses logged
        // The key log has to be in place before apply(), which checks it while deciding whether
        // keystrokes may be shown. The same record gives false before and true after.
        model.keyPresses = {{1, "A", true}};
        model.apply(s, EditorModel::ApplyScope::Restore);
        EXPECT_TRUE(model.showKeystrokes());
    }
}

TEST(EditorModelSettings, MissingPictureFallsBackToGradientUnlessTypeIsNamed)
{
    EditorModel model;
    EditorSettings s = requiredSettings();
    // The path leads nowhere and the record names no type, so the picture is dropped and the
    // gradient takes its place.
    s.bgImagePath = "/nonexistent/bg.png";
    model.apply(s, EditorModel::ApplyScope::Preset);
    EXPECT_EQ(model.bgType(), BackgroundType::Gradient);
    // A type named in the record is kept even though its picture is missing. The path is still
    // emptied, so the model can hold the Image type without an image.
    s.bgType = BackgroundType::Image;
    model.apply(s, EditorModel::ApplyScope::Preset);
    EXPECT_EQ(model.bgType(), BackgroundType::Image);
    EXPECT_TRUE(model.bgImagePath().isEmpty());
}

TEST(EditorModelSettings, CaptureThenApplyRoundTrips)
{
    EditorModel model;
    // Needed for setShowKeystrokes() to survive the round trip, since applying the record to a
    // model without key presses turns the switch off.
    model.keyPresses = {{1, "A", true}};
    model.setBgType(BackgroundType::Gradient);
    model.setBgColor(QColor(10, 20, 30));
    model.setFrameColor(QColor::fromRgbF(1, 0, 0, 0.5));
    model.setCornerRadiusPx(30);
    model.setInsetPx(12);
    model.setShadowOffsetX(0.01);
    model.setShadowColorHex(0x336699);
    model.setOutputAspect(OutputAspect::Custom);
    model.setCustomAspectW(4);
    model.setShowKeystrokes(true);
    model.setCameraAnchor(CameraAnchor::TopLeft);
    model.setCursorStyle(CursorStyle::Dot);
    model.setEnterAnimation(CardAnimationType::Slide);
    model.setExitBezier({0.1, 0.2, 0.3, 0.4});
    model.setEnterHold(true);
    model.setAutoZoomLevel(2.4);

    const EditorSettings captured = model.captureSettings();
    EXPECT_EQ(captured.frameColorHex, 0xFF0000u);
    // QColor keeps 16 bits per channel, so 0.5 comes back slightly off and cannot be compared
    // exactly.
    EXPECT_NEAR(*captured.frameColorAlpha, 0.5, 1e-4);
    // Capture also writes the older fractions, derived from the pixel values: 30 / 2000 = 0.015
    // and 12 / 2000 = 0.006.
    EXPECT_EQ(captured.cornerFraction, 30.0 / 2000);
    EXPECT_EQ(captured.insetFraction, 12.0 / 2000);
    // The vertical offset was not touched and still has its default; setting the horizontal one
    // leaves it alone.
    EXPECT_EQ(captured.shadowOffsetFraction, 0.012);
    EXPECT_FALSE(captured.bgImagePath);
    // These are optionals, so the line tests whether they are present, not what they hold. Capture
    // fills them in even when the setting was left at its default.
    EXPECT_TRUE(captured.cameraShadowY && captured.showSimpleKeys && captured.exitHold);

    EditorModel other;
    // Copied before apply() for the same reason: without key presses the two captures would differ
    // in the keystroke switch.
    other.keyPresses = model.keyPresses;
    other.apply(captured, EditorModel::ApplyScope::Restore);
    EXPECT_EQ(other.captureSettings(), captured);
    EXPECT_EQ(other.captureProject(), model.captureProject());
}

// Every look field set, each to a value a fresh model does not hold, so a
// setting that apply() or captureSettings() leaves out shows as a difference.
TEST(EditorModelSettings, EveryStoredLookSettingSurvivesApplyAndCapture)
{
    EditorSettings s;
    s.bgTopHex = 0x102030;
    s.bgBottomHex = 0x405060;
    s.paddingFraction = 0.07;
    // Set through the helper because the record holds both a radius and a fraction, and they have
    // to agree: capture derives 31 / 2000 = 0.0155, and the whole record is compared at the end.
    // The shadow offset and the inset are set the same way.
    s.setCornerRadiusPx(31);
    s.shadowOpacity = 0.45;
    s.shadowSoftnessFraction = 0.07;
    s.setShadowOffset(0.03, -0.02);
    s.shadowSpread = 0.02;
    s.shadowColorHex = 0x223344;
    s.outputAspect = OutputAspect::Custom;
    s.customAspectW = 5;
    s.customAspectH = 4;
    s.continuousCorners = true;
    s.motionBlur = true;
    s.showKeystrokes = true;
    s.setInsetPx(-6);
    s.positionX = -0.5;
    s.positionY = 0.75;
    s.frameColorHex = 0x00FF80;
    s.frameColorAlpha = 1;
    s.bgType = BackgroundType::None;
    s.bgColorHex = 0x0A0B0C;
    s.bgAngle = 200;
    s.bgImageBlurPx = 9;
    s.shadowOn = false;
    s.cameraAnchor = CameraAnchor::Top;
    s.cameraPadding = 12;
    s.cameraShape = CameraShape::Portrait;
    // Numbers here also have to lie within the range of their control, or apply() would clamp them
    // and the comparison would fail. Camera size ends at 0.45, cursor size at 3 and the enter
    // duration at 2.
    s.cameraSize = 0.33;
    s.cameraRadiusPx = 7;
    s.cameraMirror = false;
    s.cameraContinuousCorners = false;
    s.cameraShadowOpacity = 0.6;
    s.cameraShadowSoftness = 0.07;
    s.cameraShadowX = 0.05;
    s.cameraShadowY = -0.05;
    s.cursorVisible = false;
    s.cursorStyle = CursorStyle::Dot;
    s.cursorSize = 2.5;
    s.cursorSmoothing = 0.9;
    s.clickHighlight = false;
    s.alwaysPointerCursor = true;
    s.hideIdleCursor = true;
    s.hideIdleAfter = 4.5;
    s.loopCursor = true;
    s.enterAnimation = CardAnimationType::Rise;
    s.enterDuration = 1.25;
    s.enterDirection = SlideDirection::Left;
    s.enterEasing = CardEasing::Spring;
    s.enterBezier = BezierCurve{0.1, 0.2, 0.3, 0.4};
    s.enterHold = true;
    s.exitAnimation = CardAnimationType::Scale;
    s.exitDuration = 0.3;
    s.exitDirection = SlideDirection::Right;
    s.exitEasing = CardEasing::QuintIn;
    s.exitBezier = BezierCurve{0.5, 0.6, 0.7, 0.8};
    s.exitHold = true;
    s.autoZoomEnabled = false;
    s.autoZoomLevel = 2.75;
    s.showSimpleKeys = false;

    EditorModel model;
    // Without a logged key press, showKeystrokes would come back false and the record would not
    // match.
    model.keyPresses = {{1, "A", true}};
    model.apply(s, EditorModel::ApplyScope::Restore);
    EXPECT_EQ(model.captureSettings(), s);
}

TEST(EditorModelProject, FreshModelElidesDefaults)
{
    EditorModel model;
    const ProjectState state = model.captureProject();
    // Two captures in a row have to be equal, so taking one must neither change the model nor put
    // anything freshly generated into the state.
    EXPECT_EQ(state, model.captureProject());
    EXPECT_EQ(state.trimStart, 0);
    EXPECT_EQ(state.trimEnd, 0);
    // Comparing an optional with an empty list succeeds only if the list is present. Empty clips
    // and audio tracks are therefore stored, not elided.
    EXPECT_EQ(state.clips, std::vector<Clip>{});
    EXPECT_EQ(state.audioTracks, std::vector<AudioTrackState>{});
    const std::string text = encoded(state);
    // Keys are searched with both quotes around them, so a longer key that merely contains one of
    // these names does not count as a match.
    for (const char* key : {"tiltX", "tiltY", "tiltPerspective", "tiltFollowCursor", "tiltFollowAmount",
             "tiltRestWhenIdle", "tiltIdleDelay", "tiltGlare", "glareLightX", "glareLightY", "glareLightZ",
             "glareGloss", "glareAmount", "shadowEnabled", "formatVersion", "playbackSpeed", "cameraX", "cameraY"})
        EXPECT_EQ(text.find('"' + std::string(key) + '"'), std::string::npos) << key;
    // The pauses are written even when there are none, in contrast to the keys above.
    EXPECT_NE(text.find("\"dwells\""), std::string::npos);
}

TEST(EditorModelProject, NonDefaultsAreStored)
{
    EditorModel model;
    model.setShadowOn(false);
    // The two checks ask different things of the optional: this one needs a stored false, while
    // EXPECT_FALSE below needs the field to be absent, because a shadow that is on is the default.
    EXPECT_EQ(model.captureProject().shadowEnabled, false);
    model.setShadowOn(true);
    EXPECT_FALSE(model.captureProject().shadowEnabled);

    // One ten-millionth away from the default is already stored, so this field is compared
    // exactly, without a tolerance.
    model.setTiltPerspective(0.5000001);
    EXPECT_EQ(model.captureProject().tiltPerspective, 0.5000001);
    model.setTiltPerspective(0.5);
    EXPECT_FALSE(model.captureProject().tiltPerspective);

    // The light direction does have a tolerance: a shift of 0.0005 counts as the default and 0.002
    // does not.
    model.setGlareLightDir(EditorModel::defaultGlareLight + QVector3D(0.0005f, 0, 0));
    EXPECT_FALSE(model.captureProject().glareLightX);
    model.setGlareLightDir(EditorModel::defaultGlareLight + QVector3D(0, 0.002f, 0));
    const ProjectState moved = model.captureProject();
    // Only Y moved, but the direction is stored as a whole. The components are floats widened to
    // double, so the expected numbers need the same cast; a double literal -0.45 would not be
    // equal.
    EXPECT_EQ(moved.glareLightX, static_cast<double>(-0.45f));
    EXPECT_EQ(moved.glareLightY, static_cast<double>(-0.65f + 0.002f));
    EXPECT_EQ(moved.glareLightZ, static_cast<double>(0.62f));
}

TEST(EditorModelProject, EveryDocumentChangeShowsInTheCapture)
{
    const std::vector<std::function<void(EditorModel&)>> edits{
        [](EditorModel& m) { m.setClips({Clip{QUuid::createUuid(), 0, 4, {}}}); },
        [](EditorModel& m) { m.setDwells({Dwell{QUuid::createUuid(), 1, 1}}); },
        [](EditorModel& m) { m.setAnnotations({Annotation{}}); },
        [](EditorModel& m) { m.setMasks({MaskRegion{}}); },
        [](EditorModel& m) { m.setAudioVolume(0.4); },
        [](EditorModel& m) { m.setHideIdleCursor(true); },
        [](EditorModel& m) { m.setBgTop(QColor(59, 58, 60)); },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // A new model for every edit, so that one edit's difference cannot cover for another that
        // the capture misses.
        EditorModel model;
        // The volume edit needs tracks to act on, since volumes are stored per track.
        model.setAudioTracks({sampleTrack(AudioTrackKind::Microphone), sampleTrack(AudioTrackKind::System)});
        const ProjectState before = model.captureProject();
        edits[i](model);
        EXPECT_NE(model.captureProject(), before) << "edit " << i;
    }

    EditorModel model;
    model.setAudioTracks({sampleTrack(AudioTrackKind::Microphone), sampleTrack(AudioTrackKind::System)});
    // Copied out of the optional, because the captured state is a temporary that is gone after
    // this statement.
    const auto tracks = *model.captureProject().audioTracks;
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].kind, "microphone");
    EXPECT_EQ(tracks[1].kind, "system");
    EXPECT_EQ(tracks[1].profile, "original");
}

TEST(EditorModelRestore, OlderFileWithOnlyRequiredFields)
{
    EditorModel model;
    // The segments set here have to outlive the restore, while the annotations, pauses, hold, tilt
    // and volume set after them have to be replaced.
    const ZoomSegment kept{QUuid::createUuid(), 1, 2};
    model.setZoomSegments({kept});
    model.setAnnotations({Annotation{}});
    model.setDwells({Dwell{}});
    model.setEnterHold(true);
    model.setTiltX(0.3);
    model.setAudioTracks({sampleTrack(AudioTrackKind::Microphone)});
    model.setAudioVolume(0.3);
    model.restoreProject(requiredProject(2, 10));

    // Files without a clip list describe the cut by its trim range alone, which becomes a single
    // clip from 2 to 10. No playback speed was stored, so the clip has none.
    ASSERT_EQ(model.clips().size(), 1u);
    EXPECT_EQ(model.clips()[0].start, 2);
    EXPECT_EQ(model.clips()[0].end, 10);
    EXPECT_FALSE(model.clips()[0].speed);
    EXPECT_EQ(model.cropLeft(), 0);
    // Absent zoom segments leave the model's list as it is. Absent annotations, masks and pauses
    // are taken as empty lists instead, as the checks further down show.
    EXPECT_EQ(model.zoomSegments(), std::vector<ZoomSegment>{kept});
    // From here on, fields the file lacks get fixed fallbacks rather than whatever the model held
    // before.
    EXPECT_EQ(model.cursorStyle(), CursorStyle::Arrow);
    EXPECT_EQ(model.hideIdleAfter(), 2);
    EXPECT_TRUE(model.showSimpleKeys());
    EXPECT_EQ(model.enterAnimation(), CardAnimationType::None);
    EXPECT_EQ(model.exitDuration(), 0.75);
    EXPECT_EQ(model.enterDirection(), SlideDirection::Down);
    EXPECT_EQ(model.exitEasing(), CardEasing::EaseOut);
    EXPECT_EQ(model.enterBezier(), (BezierCurve{0.42, 0, 0.58, 1}));
    EXPECT_TRUE(model.annotations().empty());
    EXPECT_TRUE(model.masks().empty());
    EXPECT_TRUE(model.dwells().empty());
    EXPECT_FALSE(model.enterHold());
    EXPECT_TRUE(model.cameraOn());
    EXPECT_EQ(model.cameraAnchor(), CameraAnchor::BottomRight);
    EXPECT_EQ(model.cameraPadding(), 40);
    EXPECT_EQ(model.cameraShape(), CameraShape::Original);
    EXPECT_EQ(model.cameraSize(), 0.24);
    EXPECT_EQ(model.cameraRadiusPx(), 24);
    EXPECT_TRUE(model.cameraMirror());
    EXPECT_FALSE(model.cameraContinuousCorners());
    EXPECT_EQ(model.tiltX(), 0);
    EXPECT_TRUE(model.shadowOn());
    // The state has no audio entries, so the track's volume goes back from 0.3 to full.
    EXPECT_EQ(model.audioVolume(), 1.0);
    EXPECT_TRUE(model.audioOn());
    EXPECT_EQ(model.cameraShadowOpacity(), 0.15);
    EXPECT_EQ(model.cameraShadowY(), 0.012);

    // A trim range of zero length yields no clip, and the one from the restore before is removed.
    model.restoreProject(requiredProject(2, 2));
    EXPECT_TRUE(model.clips().empty());
    // A clip list that is present but empty is treated like an absent one, so the trim range from
    // 0 to 5 is used again.
    ProjectState emptyList = requiredProject(0, 5);
    emptyList.clips = std::vector<Clip>{};
    model.restoreProject(emptyList);
    ASSERT_EQ(model.clips().size(), 1u);
    EXPECT_EQ(model.clips()[0].end, 5);
}

TEST(EditorModelRestore, OlderFieldForms)
{
    struct PaddingCase {
        double stored, restored;
    };
    // Values below 1 are the older form, a fraction of 1080: 0.05 becomes 54 and 0.999 becomes
    // 1078.92. From 1 upwards the number already means pixels, which makes 1 itself one pixel and
    // not the full 1080.
    for (const PaddingCase& c : {PaddingCase{0.05, 54}, {0.999, 1078.92}, {1, 1}, {40, 40}}) {
        EditorModel model;
        ProjectState state = requiredProject(0, 5);
        state.cameraPadding = c.stored;
        model.restoreProject(state);
        EXPECT_NEAR(model.cameraPadding(), c.restored, 1e-9) << c.stored;
    }

    EditorModel model;
    ProjectState state = requiredProject(0, 5);
    // The first clip has no speed and the second has its own. The project-wide playback speed
    // fills in only the missing one, giving 1.5 and 2.0.
    state.clips = std::vector<Clip>{Clip{QUuid::createUuid(), 0, 2, {}}, Clip{QUuid::createUuid(), 3, 5, 2.0}};
    state.playbackSpeed = 1.5;
    // An unknown easing name falls back to EaseOut. A curve needs exactly its four numbers, so the
    // list of three gives the default curve while the list of four is taken as it stands.
    state.enterEasing = "wobbly";
    state.enterBezier = std::vector<double>{0.1, 0.2, 0.3};
    state.exitBezier = std::vector<double>{0.1, 0.2, 0.3, 0.4};
    // The two shadow switches contradict each other on purpose: the project's own field wins over
    // the one in its settings.
    state.shadowEnabled = false;
    state.settings.shadowOn = true;
    ZoomSegment segment{QUuid::createUuid(), 1, 3};
    // A tiltDX set on its own is dropped on restore. The segment also has no level, so it takes
    // the project's automatic zoom level of 1.8.
    segment.tiltDX = 0.2;
    state.zoomSegments = std::vector<ZoomSegment>{segment};
    model.restoreProject(state);
    EXPECT_EQ(model.clips()[0].speed, 1.5);
    EXPECT_EQ(model.clips()[1].speed, 2.0);
    EXPECT_EQ(model.enterEasing(), CardEasing::EaseOut);
    EXPECT_EQ(model.enterBezier(), (BezierCurve{0.42, 0, 0.58, 1}));
    EXPECT_EQ(model.exitBezier(), (BezierCurve{0.1, 0.2, 0.3, 0.4}));
    EXPECT_FALSE(model.shadowOn());
    ASSERT_EQ(model.zoomSegments().size(), 1u);
    EXPECT_EQ(model.zoomSegments()[0].level, 1.8);
    EXPECT_FALSE(model.zoomSegments()[0].tiltDX);

    // A speed this close to 1 counts as normal playback, so the clip gets no speed at all rather
    // than 1.0005.
    state.playbackSpeed = 1.0005;
    state.clips->at(0).speed.reset();
    model.restoreProject(state);
    EXPECT_FALSE(model.clips()[0].speed);
}

TEST(EditorModelRestore, CraftedNumbersAreHeldToTheControls)
{
    // Close to the largest finite double, so a check for infinity alone would let it pass, while
    // multiplying it by a pixel scale overflows.
    const double huge = 1e308;
    ProjectState state = requiredProject(0, 10);
    state.clips = std::vector<Clip>{Clip{QUuid::createUuid(), 0, 10, huge}};
    state.dwells = std::vector<Dwell>{Dwell{QUuid::createUuid(), 5, huge}};
    state.enterAnimation = "fade";
    state.enterDuration = huge;
    state.settings.paddingFraction = huge;
    // The size is stored both in the settings and in the project itself, and both are oversized,
    // so neither source can hide a missing limit in the other.
    state.settings.cameraSize = huge;
    state.cameraSize = huge;
    // Negative, to reach the lower end of the range, 0.5, where the others test the upper end.
    state.cursorSize = -huge;
    state.zoomSegments = std::vector<ZoomSegment>{ZoomSegment{QUuid::createUuid(), 1, huge, huge}};

    EditorModel model;
    model.restoreProject(state);
    EXPECT_EQ(model.clips().front().speed, 2);
    EXPECT_EQ(model.dwells().front().duration, 10);
    EXPECT_EQ(model.enterDuration(), 2);
    EXPECT_EQ(model.paddingFraction(), 0.25);
    EXPECT_EQ(model.cameraSize(), 0.45);
    EXPECT_EQ(model.cursorSize(), 0.5);
    EXPECT_EQ(model.zoomSegments().front().level, 3);
    // A segment may end at most 24 hours in, which is 86,400 seconds.
    EXPECT_EQ(model.zoomSegments().front().end, 24 * 60 * 60);

    // The older fractional camera padding keeps its meaning.
    for (const auto& [stored, pixels] : std::vector<std::pair<double, double>>{
             {0.04, 0.04 * 1080}, {huge, 500}, {-huge, 0}, {120, 120}}) {
        state.cameraPadding = stored;
        model.restoreProject(state);
        EXPECT_DOUBLE_EQ(model.cameraPadding(), pixels) << stored;
    }

    // A preset is held to the same ranges.
    EditorSettings preset = requiredSettings();
    preset.cornerRadiusPx = huge;
    preset.cursorSize = huge;
    preset.hideIdleAfter = -huge;
    // Read back through captureSettings(), so the stored number itself has to be held to 1, not
    // just the colour made from it.
    preset.frameColorAlpha = huge;
    model.apply(preset, EditorModel::ApplyScope::Preset);
    EXPECT_EQ(model.cornerRadiusPx(), 400);
    EXPECT_EQ(model.cursorSize(), 3);
    EXPECT_EQ(model.hideIdleAfter(), 0.5);
    EXPECT_EQ(model.captureSettings().frameColorAlpha, 1);
}

TEST(EditorModelProject, OpenAndSaveRewritesNothing)
{
    const AudioTrack mic = sampleTrack(AudioTrackKind::Microphone);
    EditorModel author;
    author.setAudioTracks({mic});
    // Numbers such as 0.1, 7.3 and 33.3 have no exact binary form. Any conversion to another unit
    // and back during open or save could shift the last digit and change the file.
    author.setClips({Clip{QUuid::createUuid(), 0.1, 7.3, 1.25}, Clip{QUuid::createUuid(), 8, 12.7, {}}});
    author.setDwells({Dwell{QUuid::createUuid(), 3.3, 0.7}});
    author.setCornerRadiusPx(33.3);
    author.setInsetPx(-12.7);
    author.setCustomAspectW(21);
    author.setAudioVolume(0.3);
    author.setEnterAnimation(CardAnimationType::Slide);
    ProjectState saved = author.captureProject();
    // Numbers as a file holds them, beyond what 16-bit colour channels keep.
    saved.settings.frameColorHex = 0x336699;
    // A colour channel of 16 bits cannot hold 0.5: the nearest step reads back as about 0.500008.
    // For the file to stay the same, the model has to give back the stored number rather than the
    // colour's.
    saved.settings.frameColorAlpha = 0.5;
    saved.settings.shadowOpacity = 0.123456789;
    const std::string file = encodeProjectFile(saved);

    EditorModel opened;
    // Restoring applies stored volumes to tracks that are already there and does not create any,
    // so the same track has to be set first.
    opened.setAudioTracks({mic});
    opened.restoreProject(decodeProjectState(file));
    // The comparison is on the encoded text, so order, elided defaults and the digits of each
    // number all count.
    EXPECT_EQ(encodeProjectFile(opened.captureProject()), file);

    // An edit of the colour still stores what the colour holds.
    opened.setFrameColor(QColor::fromRgbF(1, 0, 0, 0.25f));
    EXPECT_NEAR(*opened.captureSettings().frameColorAlpha, 0.25, 1e-4);
    EXPECT_EQ(opened.captureSettings().frameColorHex, 0xFF0000u);
}

TEST(EditorModelRestore, AudioTrackStatesFindTheirKind)
{
    EditorModel model;
    model.setAudioTracks({sampleTrack(AudioTrackKind::Microphone), sampleTrack(AudioTrackKind::Device)});
    const auto before = model.audioTracks();
    ProjectState state = requiredProject(0, 5);
    // There is no system track in the model and camera is not an audio kind, so those two entries
    // are ignored. Of the two microphone entries the later one wins, and its unknown profile name
    // falls back to Original.
    state.audioTracks = std::vector<AudioTrackState>{
        {"system", 0.2, true, "warm"},
        {"camera", 0.2, true, "warm"},
        {"microphone", 0.4, true, "clear"},
        {"microphone", 0.6, false, "loud"},
    };
    model.restoreProject(state);
    EXPECT_EQ(model.audioTracks()[0].volume, 0.6);
    EXPECT_FALSE(model.audioTracks()[0].muted);
    EXPECT_EQ(model.audioTracks()[0].profile, AudioProfile::Original);
    // No entry names the device kind, so that track keeps everything it had.
    EXPECT_EQ(model.audioTracks()[1], before[1]);
}

TEST(EditorModelRestore, SavedPausesAndHoldsComeBack)
{
    EditorModel model;
    model.setClips({Clip{QUuid::createUuid(), 0, 10, {}}});
    // The pauses are given out of time order. After the trip through the file the second model has
    // to list them in the same order as the first.
    model.setDwells({Dwell{QUuid::createUuid(), 4, 1.5}, Dwell{QUuid::createUuid(), 2, 1}});
    model.setEnterHold(true);
    model.setExitHold(true);
    const ProjectState saved = model.captureProject();

    EditorModel reopened;
    // Goes through the encoded text instead of handing the state over directly, so a field lost in
    // writing or reading shows up too.
    reopened.restoreProject(decodeProjectState(encodeProjectFile(saved)));
    EXPECT_EQ(reopened.dwells(), model.dwells());
    EXPECT_TRUE(reopened.enterHold());
    EXPECT_TRUE(reopened.exitHold());
    EXPECT_EQ(reopened.captureProject(), saved);
}

class EditorModelUndo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Captures the fixture, so the model sees each later change to now.
        model.setClock([this] { return now; });
        model.externalUndoStack = &stack;
    }

    double now = 1000;
    // Declared before the model and therefore destroyed after it, so the model's pointer to the
    // stack stays valid for the model's whole life.
    QUndoStack stack;
    EditorModel model;
};

TEST_F(EditorModelUndo, ChangesWithinTheWindowFormOneStep)
{
    // A clock at 0 is the awkward case: the first change must open a step even if no time seems to
    // have passed since a previous one.
    now = 0;
    model.setPaddingFraction(0.2); // the first change always opens a step
    now = 0.6; // exactly the window: still the same run
    model.setPaddingFraction(0.3);
    // Now at 1.1, which is 0.5 after the last change but 1.1 after the first. The window is
    // measured from the latest change, so a steady run of edits stays one step however long it
    // lasts.
    now += 0.5;
    model.setPaddingFraction(0.35);
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Change");
    // One undo takes back the whole run, to the default of 0.15 and not to an intermediate value.
    stack.undo();
    EXPECT_EQ(model.paddingFraction(), 0.15);
    stack.redo();
    EXPECT_EQ(model.paddingFraction(), 0.35);
}

TEST_F(EditorModelUndo, UndoAndRedoWalkTheSteps)
{
    model.setPaddingFraction(0.2);
    // Longer than the 0.6 s window, so the next change opens a new step.
    now += 0.7;
    model.setClips({Clip{QUuid::createUuid(), 0, 10, {}}});
    // Same clock time as the clips, so both changes share one step; the second undo below removes
    // them together.
    model.setDwells({Dwell{QUuid::createUuid(), 4, 1}});
    now += 0.7;
    model.splitClip(5); // two writes, one step
    const ProjectState last = model.captureProject();
    ASSERT_EQ(stack.count(), 3);

    stack.undo();
    EXPECT_EQ(model.clips().size(), 1u);
    stack.undo();
    EXPECT_TRUE(model.clips().empty());
    EXPECT_TRUE(model.dwells().empty());
    EXPECT_EQ(model.paddingFraction(), 0.2);
    stack.redo();
    EXPECT_EQ(model.clips().size(), 1u);
    EXPECT_EQ(model.dwells().size(), 1u);
    stack.redo();
    // Redo restores full snapshots, so the whole captured state has to match, not just the number
    // of clips.
    EXPECT_EQ(model.captureProject(), last);
    EXPECT_EQ(stack.count(), 3); // restores register nothing of their own
}

TEST_F(EditorModelUndo, AChangeRightAfterAnUndoStartsANewStep)
{
    model.setPaddingFraction(0.2);
    now += 0.7;
    model.setPaddingFraction(0.3);
    stack.undo();
    // Well inside the window, yet this change must not join the step that was just undone.
    now += 0.1;
    model.setCornerRadiusPx(10);
    // The new step replaces the undone one, as QUndoStack drops steps beyond its index on a push.
    // The count therefore stays at 2 with the index at the end.
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.index(), 2);
    stack.undo();
    EXPECT_EQ(model.cornerRadiusPx(), 48);
    // Undoing the new step returns to the state right after the earlier undo, so padding is 0.2
    // and not 0.3.
    EXPECT_EQ(model.paddingFraction(), 0.2);
}

TEST_F(EditorModelUndo, RubberBandAnnouncementsPassTheCheckpoint)
{
    model.dragRubberBand(QUuid::createUuid(), {0.1, 0});
    // A drag registers a step although the band is not part of the stored project. Undoing that
    // step therefore leaves the capture unchanged.
    EXPECT_EQ(stack.count(), 1);
    const ProjectState before = model.captureProject();
    stack.undo();
    EXPECT_EQ(model.captureProject(), before);
}

TEST_F(EditorModelUndo, WithoutAnUndoStackNothingIsRegistered)
{
    {
        // The stack is destroyed at the end of this block while the model is still set to use it.
        // The edits that follow have to find it gone and simply register nothing.
        QUndoStack shortLived;
        model.externalUndoStack = &shortLived;
    }
    model.setPaddingFraction(0.2);
    now += 1;
    model.setPaddingFraction(0.3);
    EXPECT_EQ(model.paddingFraction(), 0.3);
    // The fixture's own stack was replaced above, so it must not receive the steps either.
    EXPECT_EQ(stack.count(), 0);
}
