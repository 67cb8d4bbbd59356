// EditorModel::makeComposer: what the frame composer snapshot takes from the
// model and how it derives its background, shadow, pointer and key fields.

#include "editor/EditorModel.h"

#include "common/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// The two sizes differ in both width and height, so mixing up the arguments of makeComposer would
// show.
constexpr QSizeF canvas{1920, 1080};
constexpr QSizeF video{2880, 1800};

// A pointer at rest in the centre for 120 samples at 60 per second, the last at 119 / 60 = 1.98 s.
// The display has 1920 pixels across 960 points, two per point.
std::shared_ptr<const CursorTrack> smallTrack()
{
    RecordingMetadata metadata;
    metadata.displayWidth = 1920;
    metadata.displayHeight = 1080;
    metadata.displayPointWidth = 960;
    for (int i = 0; i < 120; ++i)
        metadata.moves.push_back({i / 60.0, 0.5, 0.5});
    return CursorTrack::fromMetadata(metadata);
}

} // namespace

TEST(EditorModelComposer, BackgroundByType)
{
    test::TempDir dir;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(dir.file("bg.png")));

    // Colours and picture are all set before any type is chosen, so each check below shows which
    // of them the type picks and which it ignores.
    EditorModel model;
    model.setBgTop(QColor(255, 0, 0));
    model.setBgBottom(QColor(0, 255, 0));
    model.setBackgroundImage(dir.file("bg.png"));

    FrameComposer f = model.makeComposer(canvas, video);
    EXPECT_EQ(f.canvasSize, canvas);
    EXPECT_EQ(f.videoSize, video);
    // Until a type is set, both ends of the background are this fixed colour, not the red and
    // green given above. The image size is filled in even so, while the path stays empty until the
    // image type is selected.
    const Float4 sand{176 / 255.f, 165 / 255.f, 155 / 255.f, 1};
    for (const Float4& c : {f.bgTop, f.bgBottom}) {
        EXPECT_NEAR(c.x, sand.x, 1e-4);
        EXPECT_NEAR(c.y, sand.y, 1e-4);
        EXPECT_NEAR(c.z, sand.z, 1e-4);
        EXPECT_EQ(c.w, 1);
    }
    EXPECT_FALSE(f.bgImagePath);
    EXPECT_FALSE(f.bgTransparent);
    EXPECT_EQ(f.bgImageSize, QSizeF(4, 4));

    model.setBgType(BackgroundType::Gradient);
    // A composer is a snapshot and doesn't follow the model, so it is made again after every
    // change.
    f = model.makeComposer(canvas, video);
    EXPECT_EQ(f.bgTop, (Float4{1, 0, 0, 1}));
    EXPECT_EQ(f.bgBottom, (Float4{0, 1, 0, 1}));
    EXPECT_FALSE(f.bgImagePath);

    model.setBgType(BackgroundType::Image);
    f = model.makeComposer(canvas, video);
    EXPECT_EQ(f.bgImagePath, dir.file("bg.png"));

    model.setBgType(BackgroundType::None);
    f = model.makeComposer(canvas, video);
    EXPECT_EQ(f.bgTop, (Float4{0, 0, 0, 0}));
    EXPECT_EQ(f.bgBottom, (Float4{0, 0, 0, 0}));
    EXPECT_TRUE(f.bgTransparent);
    EXPECT_FALSE(f.bgImagePath);

    // An invalid colour falls back to opaque black.
    model.setFrameColor(QColor());
    EXPECT_EQ(model.makeComposer(canvas, video).frameColor, (Float4{0, 0, 0, 1}));
}

TEST(EditorModelComposer, DerivedFields)
{
    EditorModel model;
    model.setShadowColorHex(0x336699);
    model.setShadowOn(false);
    model.setShadowSoftnessFraction(0.07);
    model.setCameraOn(true);
    model.setAutoZoomEnabled(true);
    model.setZoomSegments({ZoomSegment{QUuid::createUuid(), 0, 1}});
    // Each annotation gets its own id on construction. With equal ids, hiding the edited one would
    // drop both.
    const Annotation shown;
    const Annotation edited;
    model.setAnnotations({shown, edited});
    // Hiding affects the snapshot only: the composer gets one annotation, while the model still
    // holds two.
    model.hiddenAnnotationID = edited.id;
    model.keyPresses = {{1, "A", true}};
    // With simple keys off the only key press is filtered out. The composer then reports
    // keystrokes as not shown, although their own switch is on.
    model.setShowSimpleKeys(false);
    model.setShowKeystrokes(true);

    const FrameComposer f = model.makeComposer(canvas, video);
    // 0x336699 splits into 51, 102 and 153, which divided by 255 give 0.2, 0.4 and 0.6.
    EXPECT_NEAR(f.shadowColor[0], 0.2f, 1e-6);
    EXPECT_NEAR(f.shadowColor[1], 0.4f, 1e-6);
    EXPECT_NEAR(f.shadowColor[2], 0.6f, 1e-6);
    // Switching the shadow off is expressed as zero opacity; the softness is still passed on.
    EXPECT_EQ(f.shadowOpacity, 0);
    EXPECT_EQ(f.shadowSoftnessFraction, 0.07);
    EXPECT_FALSE(f.cameraOn); // no camera recording
    EXPECT_EQ(f.annotations, std::vector<Annotation>{shown});
    EXPECT_EQ(model.annotations().size(), 2u);
    EXPECT_FALSE(f.showKeystrokes);
    EXPECT_TRUE(f.keyPresses.empty());
    // No pointer path: pointer-driven switches are off, the camera motion
    // switch still follows automatic zoom.
    EXPECT_FALSE(f.autoZoomEnabled);
    EXPECT_FALSE(f.cursorVisible);
    EXPECT_FALSE(f.clickHighlight);
    EXPECT_TRUE(f.cameraMotionOn);
    EXPECT_TRUE(f.cameraTrack);
    EXPECT_TRUE(f.linearBlend);
    EXPECT_FALSE(f.videoP3ToSrgb);
    EXPECT_EQ(f.rippleDuration, 0.45);
    EXPECT_EQ(f.glareLightDir, (Float3{-0.45f, -0.65f, 0.62f}));
}

TEST(EditorModelComposer, SharesTracksAndCopiesValues)
{
    EditorModel model;
    model.cursorTrack = smallTrack();
    // Only the path is set and no file is created. Having a path is what lets cameraOn become true
    // below.
    model.cameraPath = "/tmp/camera.mov";
    model.cameraAspect = 0.75;
    model.setZoomSegments({ZoomSegment{QUuid::createUuid(), 0, 1}});
    model.setClips({Clip{QUuid::createUuid(), 0, 2, 1.5}});
    model.setCursorSize(1.4);
    model.setManualZoom(2);
    model.setManualFocus({0.2, 0.3});
    model.keyPresses = {{1, "A", true}};
    model.setShowKeystrokes(true);
    model.setCardProgressOverride(0.5, std::nullopt);
    model.cameraDragCenter = QPointF(0.1, 0.9);
    model.dragRubberBand(QUuid::createUuid(), {0.1, 0.2});

    const FrameComposer f = model.makeComposer(canvas, video);
    // These compare shared pointers, so they hold only if the composer refers to the same track
    // objects as the model; an equal copy would fail.
    EXPECT_EQ(f.track, model.cursorTrack);
    EXPECT_EQ(f.cameraTrack, model.currentCameraTrack());
    // The five switches that were forced off in the previous test are all on here, now that there
    // is a pointer track, a camera path and a key press that isn't filtered out.
    EXPECT_TRUE(f.autoZoomEnabled && f.cursorVisible && f.clickHighlight && f.cameraOn && f.showKeystrokes);
    EXPECT_EQ(f.cameraAspect, 0.75);
    EXPECT_EQ(f.clips, model.clips());
    EXPECT_EQ(f.cursorSize, 1.4);
    EXPECT_EQ(f.manualZoom, 2);
    EXPECT_EQ(f.manualFocus, QPointF(0.2, 0.3));
    // Never set in this test, so 1.8 is the model's default.
    EXPECT_EQ(f.autoZoomLevel, 1.8);
    EXPECT_EQ(f.enterProgressOverride, 0.5);
    EXPECT_EQ(f.cameraDragCenter, QPointF(0.1, 0.9));
    ASSERT_TRUE(f.rubberBand);
    EXPECT_EQ(f.rubberBand->offset, QSizeF(0.1, 0.2));

    model.setClips({});
    EXPECT_EQ(f.clips.size(), 1u); // the snapshot keeps its own copy
}
