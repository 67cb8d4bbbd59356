// EditorModel's defaults, aspect and crop maths, microphone-track
// properties, background picture and clip operations.

#include "editor/EditorModel.h"

#include "common/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;

namespace {

// Sets only the kind and path; volume, offset and muted keep AudioTrack's own defaults. The tests
// here never create the file at that path.
AudioTrack trackOf(AudioTrackKind kind)
{
    AudioTrack track;
    track.kind = kind;
    track.path = "/tmp/x.m4a";
    return track;
}

// Every clip gets a fresh id, so a test that follows a clip through an operation must keep the
// returned vector or a copy of model.clips().
std::vector<Clip> clipsOf(std::initializer_list<std::pair<double, double>> ranges)
{
    std::vector<Clip> clips;
    for (const auto& [start, end] : ranges)
        clips.push_back(Clip{QUuid::createUuid(), start, end, {}});
    return clips;
}

// How often a signal of the model was emitted.
class SignalCount {
public:
    // The lambda holds this counter's address and the connection names no receiver, so the counter
    // must stay in place, neither copied nor moved, for as long as the model may emit. It takes no
    // arguments, which lets it connect to signals of any signature.
    template <class Signal>
    SignalCount(EditorModel& model, Signal signal)
    {
        QObject::connect(&model, signal, [this] { ++count_; });
    }
    int count() const { return count_; }

private:
    int count_ = 0;
};

} // namespace

TEST(EditorModelState, FreshModelHasTheDocumentedLook)
{
    EditorModel model;
    EXPECT_EQ(model.bgType(), BackgroundType::Color);
    EXPECT_EQ(model.bgColor(), QColor(176, 165, 155));
    EXPECT_EQ(model.frameColor().alpha(), 0);
    EXPECT_EQ(model.paddingFraction(), 0.15);
    EXPECT_EQ(model.cornerRadiusPx(), 48);
    EXPECT_EQ(model.shadowSoftnessFraction(), 0.048);
    EXPECT_EQ(model.shadowOffsetY(), 0.012);
    EXPECT_TRUE(model.shadowOn());
    EXPECT_EQ(model.enterEasing(), CardEasing::EaseOut);
    EXPECT_EQ(model.enterBezier(), (BezierCurve{0.42, 0, 0.58, 1}));
    EXPECT_EQ(model.cameraAnchor(), CameraAnchor::BottomRight);
    EXPECT_EQ(model.cameraSize(), 0.2);
    EXPECT_TRUE(model.cameraContinuousCorners());
    EXPECT_EQ(model.glareLightDir(), QVector3D(-0.45f, -0.65f, 0.62f));
    EXPECT_EQ(model.manualFocus(), QPointF(0.5, 0.5));
    EXPECT_EQ(model.autoZoomLevel(), 1.8);
    EXPECT_TRUE(model.showSimpleKeys());
    EXPECT_EQ(model.cameraAspect, 16.0 / 9.0);
    EXPECT_TRUE(model.clips().empty());
    // The initial output aspect fixes no ratio; only after choosing Custom does the optional hold
    // one, taken from the default custom terms.
    EXPECT_FALSE(model.aspectRatio());
    model.setOutputAspect(OutputAspect::Custom);
    EXPECT_DOUBLE_EQ(*model.aspectRatio(), 16.0 / 9.0);
}

TEST(EditorModelState, SetterAnnouncesBeforeWritingEvenWhenUnchanged)
{
    EditorModel model;
    std::vector<double> seenBefore;
    // The handler reads the model during the signal, so it records the value still held at that
    // moment: 0.15 at the first call, 0.3 at the second.
    QObject::connect(&model, &EditorModel::willChange, [&] { seenBefore.push_back(model.paddingFraction()); });
    SignalCount own(model, &EditorModel::paddingFractionChanged);
    SignalCount after(model, &EditorModel::changed);
    model.setPaddingFraction(0.3);
    model.setPaddingFraction(0.3);
    EXPECT_EQ(seenBefore, (std::vector<double>{0.15, 0.3}));
    EXPECT_EQ(own.count(), 2);
    EXPECT_EQ(after.count(), 2);
}

TEST(EditorModelState, CardProgressIsAnnouncedOnlyWhenItChangesAndIsNoEdit)
{
    EditorModel model;
    SignalCount own(model, &EditorModel::cardProgressOverrideChanged);
    SignalCount before(model, &EditorModel::willChange);
    SignalCount after(model, &EditorModel::changed);
    model.setCardProgressOverride(0.25, std::nullopt);
    model.setCardProgressOverride(0.25, std::nullopt);
    EXPECT_EQ(own.count(), 1);
    // Both overrides change in one call, yet that is one signal. An exit progress of 0.0 is a set
    // value, distinct from nullopt.
    model.setCardProgressOverride(std::nullopt, 0.0);
    EXPECT_EQ(own.count(), 2);
    EXPECT_EQ(model.enterProgressOverride(), std::nullopt);
    EXPECT_EQ(model.exitProgressOverride(), std::optional<double>(0.0));
    // Playback holding on a card must neither mark the project edited nor
    // leave an undo step behind.
    EXPECT_EQ(before.count(), 0);
    EXPECT_EQ(after.count(), 0);
}

TEST(EditorModelState, CustomAspectTerms)
{
    // The ratio is held between 9/16 and 16/9: 100 by 1 comes down to 16/9, 1 by 100 (0.01) goes
    // up to 0.5625, and 4 by 3 passes through. A zero height gives 16/9.
    struct Case {
        double w, h;
        double ratio;
    };
    for (const Case& c : {Case{100, 1, 16.0 / 9.0}, Case{1, 100, 0.5625}, Case{1, 0, 16.0 / 9.0}, Case{4, 3, 4.0 / 3}}) {
        EditorModel model;
        model.setCustomAspectWValue(c.w);
        model.setCustomAspectHValue(c.h);
        EXPECT_DOUBLE_EQ(model.customAspectRatio(), c.ratio) << c.w << " x " << c.h;
    }

    EditorModel model;
    SignalCount heightChanges(model, &EditorModel::customAspectHChanged);
    // Unlike the Value setters above, this one rounds its term and adjusts the other: 20.4 becomes
    // 20, and 20 / (16/9) = 11.25 gives a height of 11.
    model.setCustomAspectW(20.4);
    EXPECT_EQ(model.customAspectW(), 20);
    EXPECT_EQ(model.customAspectH(), 11);
    EXPECT_EQ(heightChanges.count(), 1);

    // Width 16 against the coming height of 40 would be 0.4, below 9/16, so setting the height
    // pulls the width up to 40 * 9/16 = 22.5.
    model.setCustomAspectWValue(16);
    model.setCustomAspectH(40);
    EXPECT_EQ(model.customAspectH(), 40);
    EXPECT_EQ(model.customAspectW(), 23); // 22.5 rounds away from zero

    // 0.3 would round to 0 and -5 is negative; a term never goes below 1.
    for (const double tiny : {0.3, -5.0}) {
        model.setCustomAspectW(tiny);
        EXPECT_EQ(model.customAspectW(), 1);
    }
}

TEST(EditorModelState, CroppedAspect)
{
    EditorModel model;
    EXPECT_DOUBLE_EQ(model.croppedAspect({1920, 1080}), 16.0 / 9.0);
    // Crops of 0.6 from both sides would overlap. The visible rectangle keeps 0.05 of the width
    // instead, and the equal crops share the other 0.95 as 0.475 each. On a 1920 by 1080 source
    // that leaves 96 pixels across.
    model.setCropLeft(0.6);
    model.setCropRight(0.6);
    const QRectF rect = model.visibleCropRect();
    EXPECT_NEAR(rect.left(), 0.475, 1e-12);
    EXPECT_NEAR(rect.right(), 0.525, 1e-12);
    EXPECT_NEAR(model.croppedAspect({1920, 1080}), 1920 * 0.05 / 1080, 1e-12);
    EXPECT_DOUBLE_EQ(model.croppedAspect({1920, 0}), 16.0 / 9.0);
}

TEST(EditorModelState, MicrophoneTrackProperties)
{
    EditorModel model;
    EXPECT_FALSE(model.micIndex());
    // With no microphone track there is nothing to mute, so the setter has no effect and the
    // getters report on, full volume and the original profile.
    model.setAudioOn(false);
    EXPECT_TRUE(model.audioOn());
    EXPECT_EQ(model.audioVolume(), 1.0);
    EXPECT_EQ(model.audioProfile(), AudioProfile::Original);

    // The system track comes first, so index 1 shows that the microphone is found by kind, not by
    // position.
    model.setAudioTracks({trackOf(AudioTrackKind::System), trackOf(AudioTrackKind::Microphone)});
    const auto before = model.audioTracks();
    EXPECT_EQ(model.micIndex(), 1u);
    SignalCount writes(model, &EditorModel::audioTracksChanged);
    model.setAudioVolume(0.5);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(model.audioTracks()[0], before[0]);
    EXPECT_EQ(model.audioTracks()[1].volume, 0.5);
    model.setAudioOn(false);
    EXPECT_TRUE(model.audioTracks()[1].muted);
    EXPECT_FALSE(model.audioOn());
    model.setAudioProfile(AudioProfile::Warm);
    EXPECT_EQ(model.audioProfile(), AudioProfile::Warm);
}

TEST(EditorModelState, AudioTrackEquality)
{
    AudioTrack a = trackOf(AudioTrackKind::Microphone);
    AudioTrack b = a;
    EXPECT_EQ(a, b);
    b.offset = 0.1;
    EXPECT_NE(a, b);
    // NaN is unequal to itself, so a track with a NaN volume does not even equal itself.
    a.volume = NAN;
    EXPECT_NE(a, a);
}

TEST(EditorModelState, BackgroundImageNeedsAReadablePicture)
{
    test::TempDir dir;
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = dir.file("bg.png");
    ASSERT_TRUE(picture.save(path));

    EditorModel model;
    model.setBackgroundImage(path);
    EXPECT_EQ(model.bgImagePath(), path);
    EXPECT_EQ(model.bgImageSize(), QSizeF(8, 4));

    const QString notAPicture = dir.write("bg.jpg", "not an image");
    for (const QString& bad : {QString(), dir.file("missing.png"), notAPicture}) {
        // A good picture is loaded before each bad path, so the empty path and zero size prove
        // that the old picture was cleared.
        model.setBackgroundImage(path);
        model.setBackgroundImage(bad);
        EXPECT_TRUE(model.bgImagePath().isEmpty()) << bad.toStdString();
        EXPECT_EQ(model.bgImageSize(), QSizeF(0, 0));
    }
}

TEST(EditorModelClips, QueriesWithoutClips)
{
    EditorModel model;
    EXPECT_EQ(model.trimStart(), 0);
    EXPECT_EQ(model.trimEnd(), 0);
    EXPECT_EQ(model.clampToClips(-3), 0);
    // Without clips there is no upper bound; only negative times are pulled to 0.
    EXPECT_EQ(model.clampToClips(5), 5);
    EXPECT_FALSE(model.nextClipStart(4));
    EXPECT_EQ(model.clipSpeed(4), 1);
    model.setDwells({Dwell{QUuid::createUuid(), 5, 1}});
    EXPECT_TRUE(model.activeDwells().empty());
}

TEST(EditorModelClips, ClampAndGaps)
{
    EditorModel model;
    model.setClips(clipsOf({{0, 10}, {20, 30}}));
    EXPECT_EQ(model.trimStart(), 0);
    EXPECT_EQ(model.trimEnd(), 30);
    // A time in the gap goes to the nearer edge, and the midpoint 15 goes back to 10. Times
    // outside all clips go to the first start or last end.
    const std::vector<std::pair<double, double>> clamps{{14, 10}, {16, 20}, {15, 10}, {10, 10}, {-4, 0}, {35, 30}};
    for (const auto& [t, expected] : clamps)
        EXPECT_EQ(model.clampToClips(t), expected) << t;

    // A gap counts only from a little past the clip's end: 10.01 gives nothing, 10.03 gives 20.
    // Just before the next start, at 19.99, there is nothing left to skip.
    EXPECT_FALSE(model.nextClipStart(10.01));
    EXPECT_EQ(model.nextClipStart(10.03), 20);
    EXPECT_FALSE(model.nextClipStart(31));
    EXPECT_FALSE(model.nextClipStart(19.99));
}

TEST(EditorModelClips, SplitMargins)
{
    // A cut 0.1 s or less from either end, or outside the clip, changes nothing.
    for (const double t : {0.05, 0.1, 9.95, 9.9, 15.0}) {
        EditorModel model;
        model.setClips(clipsOf({{0, 10}}));
        const auto before = model.clips();
        model.splitClip(t);
        EXPECT_EQ(model.clips(), before) << t;
    }

    EditorModel model;
    model.setClips(clipsOf({{0, 10}, {20, 30}}));
    auto clips = model.clips();
    clips[0].speed = 2;
    model.setClips(clips);
    // Connected after setClips, so both signals counted below come from the single split.
    SignalCount writes(model, &EditorModel::clipsChanged);
    model.splitClip(4);
    EXPECT_EQ(writes.count(), 2);
    ASSERT_EQ(model.clips().size(), 3u);
    EXPECT_EQ(model.clips()[0].id, clips[0].id);
    EXPECT_EQ(model.clips()[0].end, 4);
    EXPECT_EQ(model.clips()[0].speed, 2);
    // The first half keeps the id and speed; the second gets a new id and no speed of its own.
    EXPECT_NE(model.clips()[1].id, clips[0].id);
    EXPECT_EQ(model.clips()[1].start, 4);
    EXPECT_EQ(model.clips()[1].end, 10);
    EXPECT_FALSE(model.clips()[1].speed);
    // The local vector predates the split, so its second clip is now the model's third.
    EXPECT_EQ(model.clips()[2].id, clips[1].id);
}

TEST(EditorModelClips, SpeedLookup)
{
    EditorModel model;
    auto clips = clipsOf({{0, 10}, {20, 30}});
    clips[0].speed = 2;
    clips[1].speed = 0.5;
    model.setClips(clips);
    // In the gap, 15 takes the following clip's speed; 10 still belongs to the clip ending there;
    // 40 takes the last clip's.
    const std::vector<std::pair<double, double>> cases{{15, 0.5}, {10, 2}, {0, 2}, {25, 0.5}, {40, 0.5}};
    for (const auto& [t, speed] : cases)
        EXPECT_EQ(model.clipSpeed(t), speed) << t;
    clips[1].speed.reset();
    model.setClips(clips);
    EXPECT_EQ(model.clipSpeed(15), 1);
}

TEST(EditorModelClips, ActiveDwellsInsideClipsInTimeOrder)
{
    EditorModel model;
    model.setClips(clipsOf({{0, 10}, {20, 30}}));
    const Dwell atEdge{QUuid::createUuid(), 10.005, 1};
    const Dwell late{QUuid::createUuid(), 25, 1};
    const Dwell nearEnd{QUuid::createUuid(), 9.98, 1};
    const Dwell firstAtFive{QUuid::createUuid(), 5, 1};
    const Dwell secondAtFive{QUuid::createUuid(), 5, 2};
    const Dwell inGap{QUuid::createUuid(), 15, 1};
    model.setDwells({atEdge, late, nearEnd, firstAtFive, inGap, secondAtFive});
    // The dwells at 10.005 and 15 lie outside both clips and drop out. The two at 5 keep their
    // given order, so sorting must be stable.
    EXPECT_EQ(model.activeDwells(), (std::vector<Dwell>{firstAtFive, secondAtFive, nearEnd, late}));
    // Filtering happens on reading; the stored list keeps all six.
    EXPECT_EQ(model.dwells().size(), 6u);
}
