// Loading a recording's metadata into EditorModel: companions, device crop,
// pointer path and zoom generation, the camera path cache, key presses and
// the rubber band.

#include "editor/EditorModel.h"

#include "common/TempDir.h"
#include "compose/tracks/ZoomSegmentGenerator.h"
#include "platform/desktop/AppSettings.h"
#include "common/HangLimit.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// A pointer that wanders and rests with clicks over 20 s, enough for the
// generator to find zoom segments.
void addPointerPath(RecordingMetadata& metadata)
{
    // One sample per 1/60 s from 0 to 20 s inclusive, so 1201 in total.
    for (int i = 0; i <= 20 * 60; ++i) {
        const double t = i / 60.0;
        // In each five-second block the first second travels from 0.2 towards 0.3 and the other
        // four rest. The rest position steps with the block: 0.2 during seconds 1 to 4, 0.3 during
        // 6 to 9, 0.4 during 11 to 14.
        const bool travelling = static_cast<int>(t) % 5 == 0;
        const double x = travelling ? 0.2 + 0.1 * (t - std::floor(t)) : 0.2 + 0.1 * std::floor(t / 5);
        metadata.moves.push_back({t, x, 0.3});
    }
    // Each click falls two seconds into its block, while the pointer rests.
    for (const double t : {2.0, 7.0, 12.0, 17.0})
        metadata.clicks.push_back({t, 0.3, 0.3, "left"});
}

class EditorModelLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings outlive a single test, and several tests below write to these keys. Removing
        // them brings the registered defaults back, so the order in which tests run does not
        // matter.
        AppSettings::registerDefaults();
        for (const char* key :
            {"autoZoomDefault", "keystrokesDefault", "continuousCornersDefault", "motionBlurDefault", "newSegmentLevel"})
            AppSettings::remove(key);
        // Twice as many pixels as points in both directions, as on a display with scale 2.
        metadata.displayWidth = 1920;
        metadata.displayHeight = 1080;
        metadata.displayPointWidth = 960;
        metadata.displayPointHeight = 540;
    }

    // Writes the metadata (and the named companion files) and loads it.
    void load(const QStringList& companions = {})
    {
        // Companions go to disk before the model loads, because a companion whose file is absent
        // is left out. Metadata is written at this moment too, so a test has to fill in its fields
        // before calling load().
        for (const QString& name : companions)
            dir.write(name, "media");
        // A failed ASSERT here leaves only load(), not the calling test, which then goes on with
        // an unloaded model.
        ASSERT_TRUE(metadata.write(dir.file("rec.json")));
        model.loadMetadata(dir.file("rec.json"));
    }

    // Members are destroyed in reverse order, so the model goes first, while the directory it
    // loaded from still exists.
    test::TempDir dir;
    RecordingMetadata metadata;
    EditorModel model;
};

} // namespace

TEST_F(EditorModelLoading, UnreadableMetadataStillResetsTheLook)
{
    // Empty bytes stand for a file that does not exist, the other entry for one that exists but
    // cannot be parsed.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("{not json")}) {
        // A fresh model per case, hiding the fixture's, so the second case cannot pass on what the
        // first one reset.
        EditorModel model;
        model.setTiltX(0.4);
        model.setGlareGloss(3);
        model.setShadowOn(false);
        const QString path = bytes.isEmpty() ? dir.file("missing.json") : dir.write("bad.json", bytes);
        model.loadMetadata(path);
        EXPECT_FALSE(model.autoZoomEnabled());
        EXPECT_TRUE(model.audioTracks().empty());
        EXPECT_TRUE(model.cameraPath.isEmpty());
        EXPECT_EQ(model.tiltX(), 0);
        EXPECT_EQ(model.glareGloss(), 28);
        EXPECT_TRUE(model.shadowOn());
        // The corner and blur flags follow user defaults rather than fixed values. They read true
        // here because SetUp() removed the stored choices.
        EXPECT_TRUE(model.continuousCorners());
        EXPECT_TRUE(model.cameraContinuousCorners());
        EXPECT_TRUE(model.motionBlur());
    }
}

TEST_F(EditorModelLoading, CompanionTracksInKindOrder)
{
    // Fields are filled in device, system, microphone order, the reverse of the expected track
    // order, so the result cannot simply echo the order of assignment.
    metadata.deviceAudioFile = "rec-device.m4a";
    metadata.systemAudioFile = "rec-system.m4a";
    metadata.systemAudioOffset = 0.0;
    metadata.audioFile = "rec-mic.m4a";
    metadata.audioOffset = 0.25;
    metadata.cameraFile = "rec-camera.mov";
    metadata.cameraOffset = 0.5;
    load({"rec-device.m4a", "rec-system.m4a", "rec-mic.m4a", "rec-camera.mov"});

    const auto& tracks = model.audioTracks();
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].kind, AudioTrackKind::Microphone);
    EXPECT_EQ(tracks[0].path, dir.file("rec-mic.m4a"));
    EXPECT_EQ(tracks[0].offset, 0.25);
    EXPECT_EQ(tracks[1].kind, AudioTrackKind::System);
    EXPECT_EQ(tracks[2].kind, AudioTrackKind::Device);
    // No device offset was given, and an absent offset reads as 0.
    EXPECT_EQ(tracks[2].offset, 0);
    for (const AudioTrack& track : tracks) {
        EXPECT_EQ(track.volume, 1.0);
        EXPECT_FALSE(track.muted);
        EXPECT_EQ(track.profile, AudioProfile::Original);
    }
    EXPECT_NE(tracks[0].id, tracks[1].id);
    // The camera does not become an audio track; its path and offset go to fields of their own.
    EXPECT_EQ(model.cameraPath, dir.file("rec-camera.mov"));
    EXPECT_EQ(model.cameraOffset, 0.5);
}

TEST_F(EditorModelLoading, MissingOrUnsafeCompanionsAreLeftOut)
{
    // A file outside the recording's folder that a crafted name points at.
    test::TempDir outside;
    outside.write("secret.m4a", "media");
    metadata.audioFile = "rec-mic.m4a";
    metadata.systemAudioFile = "rec-system.m4a"; // never written
    // The name climbs out of the recording's folder and down into the other one. The target exists
    // when both temporary directories share a parent, so its absence from the tracks comes from
    // where it lies, not from a failed lookup.
    metadata.deviceAudioFile = "../" + QFileInfo(outside.path()).fileName().toStdString() + "/secret.m4a";
    // An absolute path, the other way a name can leave the folder.
    metadata.cameraFile = outside.file("secret.m4a").toStdString();
    metadata.cameraOffset = 3;
    // Set before loading to show that a rejected camera brings nothing along: the offset stays 1.5
    // and the 3 from the metadata is not taken over.
    model.cameraOffset = 1.5;
    load({"rec-mic.m4a"});

    ASSERT_EQ(model.audioTracks().size(), 1u);
    EXPECT_EQ(model.audioTracks()[0].kind, AudioTrackKind::Microphone);
    EXPECT_TRUE(model.cameraPath.isEmpty());
    EXPECT_EQ(model.cameraOffset, 1.5);
}

TEST_F(EditorModelLoading, DeviceRecordingCropsItsBorder)
{
    metadata.isDeviceRecording = true;
    metadata.displayWidth = 1170;
    metadata.displayHeight = 2532;
    load();
    EXPECT_TRUE(model.isDeviceRecording());
    // Four pixels come off each side, stored as a fraction of that side's dimension: 4 / 1170 is
    // about 0.0034 across, 4 / 2532 about 0.0016 down.
    EXPECT_EQ(model.cropLeft(), 4.0 / 1170);
    EXPECT_EQ(model.cropRight(), 4.0 / 1170);
    EXPECT_EQ(model.cropTop(), 4.0 / 2532);
    EXPECT_EQ(model.cropBottom(), 4.0 / 2532);

    // A new model is needed because the first already holds a crop. With a display width of 0 the
    // fraction has no divisor, so the recording is not treated as a device recording and stays
    // uncropped.
    EditorModel other;
    metadata.displayWidth = 0;
    ASSERT_TRUE(metadata.write(dir.file("rec.json")));
    other.loadMetadata(dir.file("rec.json"));
    EXPECT_FALSE(other.isDeviceRecording());
    EXPECT_EQ(other.cropLeft(), 0);
}

TEST_F(EditorModelLoading, NoPointerPathTurnsAutomaticZoomOff)
{
    // Placed before loading, to show that a recording without pointer moves leaves existing
    // segments alone.
    const ZoomSegment drawn{QUuid::createUuid(), 1, 3};
    model.setZoomSegments({drawn});
    metadata.keys = std::vector<KeyPress>{{1, "A", true}};
    load();
    EXPECT_FALSE(model.cursorTrack);
    EXPECT_FALSE(model.autoZoomEnabled());
    EXPECT_EQ(model.zoomSegments(), std::vector<ZoomSegment>{drawn});
    EXPECT_EQ(model.keyPresses.size(), 1u);
    // An explicit request to regenerate has no path to work from either, and it keeps the list
    // instead of emptying it.
    model.regenerateZoomSegments();
    EXPECT_EQ(model.zoomSegments(), std::vector<ZoomSegment>{drawn});
}

TEST_F(EditorModelLoading, PointerPathGeneratesSegmentsAtTheNewSegmentLevel)
{
    AppSettings::setValue("newSegmentLevel", 2.5);
    addPointerPath(metadata);
    // The generator runs directly on the same metadata to get the reference. Only starts are
    // compared with it below, since the level comes from the user's setting.
    const auto expected = ZoomSegmentGenerator::generate(*CursorTrack::fromMetadata(metadata));
    ASSERT_FALSE(expected.empty());
    // This manual segment has to vanish: generated segments replace the list on loading, they are
    // not added to it.
    model.setZoomSegments({ZoomSegment{QUuid::createUuid(), 0, 1, 3.0, ZoomMode::Manual}});
    load();

    ASSERT_TRUE(model.cursorTrack);
    EXPECT_TRUE(model.autoZoomEnabled());
    ASSERT_EQ(model.zoomSegments().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(model.zoomSegments()[i].start, expected[i].start);
        EXPECT_EQ(model.zoomSegments()[i].level, 2.5);
        EXPECT_FALSE(model.zoomSegments()[i].mode);
    }
    // Without key presses the keystroke default is not read.
    AppSettings::setValue("keystrokesDefault", true);
    // The setting now says true, but the metadata has no key presses, so a second load has to
    // leave this false alone.
    model.setShowKeystrokes(false);
    model.loadMetadata(dir.file("rec.json"));
    EXPECT_FALSE(model.showKeystrokes());
}

TEST_F(EditorModelLoading, UserDefaultsDecideZoomAndKeystrokes)
{
    AppSettings::setValue("autoZoomDefault", false);
    AppSettings::setValue("keystrokesDefault", true);
    AppSettings::setValue("continuousCornersDefault", false);
    addPointerPath(metadata);
    metadata.keys = std::vector<KeyPress>{{1, "A", true}};
    load();
    // Turning the default off does not stop generation. The segments are there for later use, but
    // no camera track is built while automatic zoom is off.
    EXPECT_FALSE(model.zoomSegments().empty());
    EXPECT_FALSE(model.autoZoomEnabled());
    EXPECT_FALSE(model.currentCameraTrack());
    EXPECT_TRUE(model.showKeystrokes());
    // One setting drives both the recording's corners and the camera's.
    EXPECT_FALSE(model.continuousCorners());
    EXPECT_FALSE(model.cameraContinuousCorners());
}

TEST_F(EditorModelLoading, CameraPathIsCachedUntilItsInputsChange)
{
    addPointerPath(metadata);
    load();
    model.videoDuration = 20;
    const auto first = model.currentCameraTrack();
    ASSERT_TRUE(first);
    // Cursor smoothing is not an input of the camera path, so the very same track has to come
    // back.
    model.setCursorSmoothing(0.9);
    EXPECT_EQ(model.currentCameraTrack(), first);

    const std::vector<std::function<void()>> changes{
        [&] { model.setCropLeft(0.1); },
        [&] { model.setAutoZoomLevel(2.2); },
        [&] { model.videoDuration = 19; },
        [&] {
            auto segments = model.zoomSegments();
            segments.back().focusX = 0.3;
            model.setZoomSegments(segments);
        },
    };
    // Changes pile up on one model, and each result is compared with the one just before it, so
    // every step has to cause a rebuild of its own.
    auto previous = first;
    for (const auto& change : changes) {
        change();
        const auto rebuilt = model.currentCameraTrack();
        EXPECT_NE(rebuilt, previous);
        previous = rebuilt;
    }
    // Without segments there is no track at all, even though automatic zoom is still on.
    model.setZoomSegments({});
    EXPECT_FALSE(model.currentCameraTrack());
}

TEST_F(EditorModelLoading, CraftedDurationsAllocateNothingHuge)
{
    EditorModel model;
    // Segment ends and durations are crossed, 3 by 4, because either one could set the length of
    // the track. NaN matters since ordinary comparisons with it are false, which lets it slip past
    // a simple limit check.
    for (const double end : {1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
        model.setZoomSegments({ZoomSegment{QUuid::createUuid(), 0, end}});
        for (const double duration : {1e300, std::numeric_limits<double>::infinity(), -5.0, 10.0}) {
            model.videoDuration = duration;
            const auto track = model.currentCameraTrack();
            ASSERT_TRUE(track);
            // The bound is 5,400,000 entries, as many as 25 hours would take at 60 entries a
            // second.
            EXPECT_LT(track->size(), 60u * 60 * 60 * 25);
        }
    }
}

TEST_F(EditorModelLoading, LoadingARecordingSetsTheVideoDuration)
{
    const QString movie = dir.file("rec.mp4");
    QProcess ffmpeg;
    // Three seconds of plain grey at 10 frames a second, so 30 small frames. The test needs ffmpeg
    // on the path.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=64x36:r=10:d=3", "-c:v",
                               "libx264", "-pix_fmt", "yuv420p", movie});
    // waitForFinished() returns false on a timeout or when the program could not start, so the
    // exit code is read only after a real finish.
    ASSERT_TRUE(ffmpeg.waitForFinished(test::hangLimitMs()) && ffmpeg.exitCode() == 0)
        << ffmpeg.readAllStandardError().toStdString();
    addPointerPath(metadata);
    ASSERT_TRUE(metadata.write(dir.file("rec.json")));

    // Only the movie's path is handed over. The pointer path checked below has to come from
    // rec.json, which lies beside the movie under the same base name.
    model.loadRecording(Recording{movie, std::nullopt});
    EXPECT_NEAR(model.videoDuration, 3.0, 0.15);
    EXPECT_TRUE(model.cursorTrack);

    // A movie that cannot be read leaves the duration unknown.
    EditorModel other;
    // A non-zero start value shows that the failed read writes 0 rather than leaving the old
    // duration in place.
    other.videoDuration = 7;
    other.loadRecording(Recording{dir.file("missing.mp4"), std::nullopt});
    EXPECT_EQ(other.videoDuration, 0);
}

TEST_F(EditorModelLoading, ZoomsLastWhileTheDurationIsUnknown)
{
    // A segment well past the first two seconds, asked for before the movie's
    // duration is known, and then with a known one.
    model.setAutoZoomEnabled(true);
    model.setZoomSegments({ZoomSegment{QUuid::createUuid(), 5, 9, 2.0, ZoomSegment::Mode::Manual}});
    // A duration of 0 means unknown, and the track must then still reach the segments instead of
    // ending early.
    for (const double duration : {0.0, 12.0}) {
        model.videoDuration = duration;
        const auto track = model.currentCameraTrack();
        ASSERT_TRUE(track);
        // Second 7 is the middle of the segment, at full zoom. Second 11 is two seconds past its
        // end, so the view has eased back, with a looser tolerance for what remains of the easing.
        EXPECT_NEAR(track->evaluate(7).zoom, 2.0, 1e-6) << duration;
        EXPECT_NEAR(track->evaluate(11).zoom, 1.0, 0.01) << duration;
    }
}

TEST_F(EditorModelLoading, VisibleKeyPressesHideSimpleKeysOnRequest)
{
    // The flag has three states. Only a press marked true is hidden; one marked false and one
    // without a mark both stay.
    model.keyPresses = {{1, "A", true}, {2, "\u2318S", std::nullopt}, {3, "B", false}};
    EXPECT_EQ(model.visibleKeyPresses().size(), 3u);
    model.setShowSimpleKeys(false);
    const auto shown = model.visibleKeyPresses();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].s, "\u2318S");
    EXPECT_EQ(shown[1].s, "B");
}

TEST_F(EditorModelLoading, RubberBandSpringsBack)
{
    double now = 100;
    // The injected clock lets the test step through the animation without waiting.
    model.setClock([&now] { return now; });
    const QUuid id = QUuid::createUuid();
    EXPECT_FALSE(model.currentRubberBand());
    model.releaseRubberBand(); // nothing to release

    model.dragRubberBand(id, {0.2, -0.4});
    EXPECT_EQ(model.currentRubberBand(), (EditorModel::RubberBand{id, {0.2, -0.4}}));
    model.releaseRubberBand();
    now += 0.1;
    model.releaseRubberBand(); // keeps the first release time
    now += 0.11;
    // The first release was at 100 and now is 100.21. An eighth of the offset is left, (1 -
    // 0.5)^3, which fits a cubic ease halfway through 0.42 s. Had the second release restarted the
    // time, only 0.11 s would have passed and more would remain.
    const auto half = model.currentRubberBand();
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->offset.width(), 0.2 * 0.125, 1e-12);
    EXPECT_NEAR(half->offset.height(), -0.4 * 0.125, 1e-12);

    now += 0.3;
    // Now 0.51 s after the release, so the band has expired. The slot is connected after this
    // read, yet still hears one change: the announcement arrives through the event loop, not from
    // inside the getter.
    EXPECT_FALSE(model.currentRubberBand());
    int announcements = 0;
    QObject::connect(&model, &EditorModel::changed, [&] { ++announcements; });
    QCoreApplication::processEvents();
    EXPECT_EQ(announcements, 1);
    model.clearRubberBand();
    EXPECT_EQ(announcements, 1); // already gone

    model.dragRubberBand(id, {0.1, 0.1});
    model.clearRubberBand();
    EXPECT_FALSE(model.currentRubberBand());
    // A new drag of the same segment starts from its own offset, with nothing left over from the
    // cleared one.
    model.dragRubberBand(id, {0.3, 0.1});
    EXPECT_EQ(model.currentRubberBand()->offset, QSizeF(0.3, 0.1));
}
