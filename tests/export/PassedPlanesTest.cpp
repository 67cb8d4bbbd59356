// Frames whose scene leaves the recording untouched go to the encoder as the
// decoded planes with only the overlays laid over them. Each look is rendered
// both ways from the same BT.709 recording (Mesa under Xvfb), and the pictures
// handed to the writer are compared plane by plane, before encoding adds noise
// of its own. Skipped without an X display.

#include "DeviceThreadRun.h"
#include "MediaFixtures.h"
#include "common/TempDir.h"
#include "export/BandScaler.h"
#include "export/ComposerSceneBuilder.h"
#include "export/ExportPipeline.h"
#include "export/GpuFrameRenderer.h"
#include "export/MovieFrameReader.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace ostrel {
namespace {

// Both sides are even, so the 4:2:0 chroma planes come out at exactly half size, 160×90. The
// recordings last one second, which is why kFps also serves as the expected number of frames.
constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kFps = 30;

// Y, Cb and Cr of one picture, rows packed.
struct Planes {
    // Index 0 is luma at full size, 1 and 2 are Cb and Cr at half size each way: 57,600 bytes and
    // twice 14,400.
    std::vector<std::uint8_t> plane[3];
};

// Copies row by row because a source row may be longer than the visible width. Dropping that
// padding lets two pictures be compared byte by byte whatever buffers they came from.
Planes copyOf(const std::uint8_t* const data[], const int stride[])
{
    Planes planes;
    for (int p = 0; p < 3; ++p) {
        const int width = p ? kWidth / 2 : kWidth;
        const int height = p ? kHeight / 2 : kHeight;
        planes.plane[p].resize(std::size_t(width) * height);
        for (int y = 0; y < height; ++y)
            std::copy_n(data[p] + std::ptrdiff_t(y) * stride[p], width, planes.plane[p].begin() + std::ptrdiff_t(y) * width);
    }
    return planes;
}

// Brings both kinds of rendered frame to one form. A frame that already holds planes is copied
// without conversion, so its values stay exact; an RGBA frame is converted here first.
Planes planesOf(const RenderedFrame& rendered, BandScaler& toYuv)
{
    if (rendered.yuv) {
        const std::uint8_t* data[3] = {rendered.yuv->plane(0), rendered.yuv->plane(1), rendered.yuv->plane(2)};
        const int stride[3] = {rendered.yuv->stride(0), rendered.yuv->stride(1), rendered.yuv->stride(2)};
        return copyOf(data, stride);
    }
    Planes planes;
    for (int p = 0; p < 3; ++p)
        planes.plane[p].resize(p ? std::size_t(kWidth / 2) * (kHeight / 2) : std::size_t(kWidth) * kHeight);
    // As the movie writer converts the GPU's RGBA (bottom-up rows).
    const VideoImage& image = *rendered.image;
    // For bottom-up rows the source starts at the last row in memory, 179, and steps back with a
    // negative stride. The converter then reads the picture from the top, and no separate flip is
    // needed.
    const std::uint8_t* source[4] = {rendered.bottomUp ? image.row(image.height() - 1) : image.data()};
    const int sourceStride[4] = {rendered.bottomUp ? -image.stride() : image.stride()};
    std::uint8_t* const target[4] = {planes.plane[0].data(), planes.plane[1].data(), planes.plane[2].data()};
    const int targetStride[4] = {kWidth, kWidth / 2, kWidth / 2};
    // The same matrix and limited range as the recording is made with. A mismatch would shift
    // tones over the whole picture and drown the differences the test looks for.
    BandScaler::Colour colour;
    colour.targetMatrix = SWS_CS_ITU709;
    colour.targetFullRange = false;
    toYuv.convert(source, sourceStride, target, targetStride, colour);
    return planes;
}

// A pointer crossing the picture (fast enough for motion blur), clicking twice.
std::shared_ptr<const CursorTrack> crossingPointer()
{
    // Positions are fractions of the display. The path is sampled 120 times a second and runs on
    // to 1.2 s, past the end of the one-second clip, so the last frames still have pointer data
    // around them.
    RecordingMetadata metadata;
    metadata.displayWidth = kWidth;
    metadata.displayHeight = kHeight;
    metadata.displayPointWidth = kWidth;
    for (double t = 0; t < 1.2; t += 1.0 / 120)
        metadata.moves.push_back({t, 0.1 + 0.7 * t, 0.3 + 0.4 * std::sin(3 * t)});
    // The clicks lie on the path: at 0.2 s x is 0.1 + 0.7 × 0.2 = 0.24 and the sine's argument 3 ×
    // 0.2 = 0.6; at 0.5 s they are 0.45 and 1.5.
    metadata.clicks.push_back({0.2, 0.24, 0.3 + 0.4 * std::sin(0.6), "left"});
    metadata.clicks.push_back({0.5, 0.45, 0.3 + 0.4 * std::sin(1.5), "left"});
    return CursorTrack::fromMetadata(metadata);
}

// The base that each look adjusts. Canvas and recording have the same size and one clip covers the
// whole second, so a recorded pixel can land on the same pixel of the output.
FrameComposer pointerLook()
{
    FrameComposer composer;
    composer.canvasSize = QSizeF(kWidth, kHeight);
    composer.videoSize = QSizeF(kWidth, kHeight);
    Clip clip;
    clip.start = 0;
    clip.end = 1;
    composer.clips = {clip};
    composer.track = crossingPointer();
    composer.cursorVisible = true;
    // Switching this on keeps every frame off the planes' way, as the Display P3 look below
    // expects.
    composer.videoP3ToSrgb = false; // as the editor sets it for its own recordings
    return composer;
}

// Comes back empty when the device, reader, scaler or renderer could not be made; the caller's
// check for 30 pictures then fails before anything is indexed.
struct Rendering {
    std::vector<Planes> pictures;
    std::vector<Planes> decoded; // the recording's planes, a picture each
    long long passed = 0;
};

// Renders the whole movie with its own device, reader and renderer. Two calls with the same
// composer differ only in how decoded planes may be used, so a difference in the pictures comes
// from that choice.
Rendering renderAll(const QString& movie, const FrameComposer& composer, GpuFrameRenderer::DecodedPlanes decoded)
{
    Rendering rendering;
    std::shared_ptr<GpuDevice> device = GpuDevice::createOffscreen();
    std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(movie);
    std::unique_ptr<BandScaler> toYuv = BandScaler::create(kWidth, kHeight, AV_PIX_FMT_RGBA, AV_PIX_FMT_YUV420P, 1);
    if (!device || !reader || !toYuv)
        return rendering;
    const QSize canvas(kWidth, kHeight);
    auto renderer = GpuFrameRenderer::create(
        device, ExportRenderSize{canvas, reader->size(), canvas}, kFps,
        [&](GlCompositor& compositor) {
            return std::make_unique<ComposerSceneBuilder>(ComposerSceneBuilder::Inputs{composer, kFps, false, {}, 0},
                                                          compositor);
        },
        GpuFrameRenderer::PlaneConversion::WhereItPays, decoded);
    if (!renderer)
        return rendering;
    // Set before the first frame is read, so that the first one carries its planes too. The
    // renderer decides, since planes are of use only if it takes them.
    reader->setKeepsPlanes(renderer->takesPlanes());
    // A call to render may yield no picture, so empty results are skipped. Pictures are copied at
    // once and do not depend on the renderer's buffers afterwards.
    auto keep = [&](const std::optional<RenderedFrame>& picture) {
        if (picture)
            rendering.pictures.push_back(planesOf(*picture, *toYuv));
    };
    while (std::optional<MovieFrameReader::Frame> frame = reader->next()) {
        if (const AVFrame* planes = frame->image->planes())
            rendering.decoded.push_back(copyOf(planes->data, planes->linesize));
        OutputFrame output;
        output.image = frame->image;
        // One clip from 0 at normal speed makes output time and recording time the same, so a
        // single value serves for both.
        output.absTime = output.pts = frame->pts;
        keep(renderer->render(output));
    }
    // Fetches the pictures the renderer still holds after the last input. Without this loop the
    // count could fall short of the number of frames read.
    while (std::optional<RenderedFrame> last = renderer->flush())
        keep(last);
    rendering.passed = renderer->passedFrames();
    return rendering;
}

// One row of the table below: a change to the base composer and what the renderer should make of
// it.
struct Look {
    const char* name;
    std::function<void(FrameComposer&)> adjust;
    int passed;     // frames expected to take the planes' way
    bool untouched; // the look leaves the recording's picture as it is
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const Look& look, std::ostream* out)
{
    *out << look.name;
}

class PassedPlanesTest : public ::testing::TestWithParam<Look> {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so no GL device is asked for.
        if (QGuiApplication::platformName() == "offscreen")
            GTEST_SKIP() << "no X display for GL";
        recording = dir.file("recording.mp4");
        // The scale filter converts the pixels to BT.709 limited range, while the colour options
        // after it label the stream; the two have to agree. The fixed seed gives the same gradient
        // on each run.
        ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", QString("gradients=s=%1x%2:r=%3:d=1:speed=0.05:seed=4,scale=out_color_matrix=bt709:out_range=tv").arg(kWidth).arg(kHeight).arg(kFps),
                                     "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-colorspace",
                                     "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", recording}));
    }

    test::TempDir dir;
    QString recording;
};

TEST_P(PassedPlanesTest, MatchesTheComposedFrames)
{
    const Look look = GetParam();
    FrameComposer composer = pointerLook();
    look.adjust(composer);
    const Rendering composed = renderAll(recording, composer, GpuFrameRenderer::DecodedPlanes::AlwaysComposed);
    const Rendering passed = renderAll(recording, composer, GpuFrameRenderer::DecodedPlanes::PassedWhereUntouched);
    // Fatal checks, because the loops below use one index for both runs.
    ASSERT_EQ(composed.pictures.size(), std::size_t(kFps));
    ASSERT_EQ(passed.pictures.size(), composed.pictures.size());
    // The reference must not pass a single frame, or the planes' way would be compared with
    // itself.
    EXPECT_EQ(composed.passed, 0);
    EXPECT_EQ(passed.passed, look.passed);

    // Off the overlays a passed picture is the decoded one, unchanged.
    ASSERT_EQ(passed.decoded.size(), passed.pictures.size());
    // The look's flag is part of the loop condition, so looks that place the recording on a card
    // skip this check altogether.
    for (std::size_t f = 0; look.untouched && f < passed.decoded.size(); ++f) {
        const std::vector<std::uint8_t>& mine = passed.pictures[f].plane[0];
        const std::vector<std::uint8_t>& source = passed.decoded[f].plane[0];
        long long changed = 0;
        for (std::size_t i = 0; i < mine.size(); ++i)
            changed += mine[i] != source[i] ? 1 : 0;
        // Leaves room for the pointer and its ripples: 57,600 / 12 = 4,800 luma pixels may differ
        // from the decoded picture.
        EXPECT_LT(changed, kWidth * kHeight / 12) << look.name << " frame " << f;
    }
    // Through RGBA and back, tones keep their level on average: a darker or
    // lighter composed frame is a conversion that rounds one way.
    double lumaShift = 0;
    // The differences are summed with their signs, so scattered rounding cancels out and only a
    // drift in one direction remains.
    for (std::size_t f = 0; f < composed.pictures.size(); ++f) {
        const std::vector<std::uint8_t>& a = composed.pictures[f].plane[0];
        const std::vector<std::uint8_t>& b = passed.pictures[f].plane[0];
        for (std::size_t i = 0; i < a.size(); ++i)
            lumaShift += int(a[i]) - int(b[i]);
    }
    // Averages over 30 × 57,600 = 1,728,000 pixels. A picture one level too dark everywhere would
    // give -1, four times the allowed shift.
    lumaShift /= double(composed.pictures.size() * std::size_t(kWidth) * kHeight);
    EXPECT_LT(std::abs(lumaShift), 0.25) << look.name;
    for (std::size_t f = 0; f < composed.pictures.size(); ++f) {
        for (int p = 0; p < 3; ++p) {
            const std::vector<std::uint8_t>& a = composed.pictures[f].plane[p];
            const std::vector<std::uint8_t>& b = passed.pictures[f].plane[p];
            double squares = 0;
            std::size_t far = 0;
            for (std::size_t i = 0; i < a.size(); ++i) {
                const int d = std::abs(int(a[i]) - int(b[i]));
                squares += double(d) * d;
                far += d > 3 ? 1 : 0;
            }
            // Equal planes have no squared error and would divide by zero, so they get 99. The
            // limit of 40 dB below allows a mean squared error of about 6.5, or some 2.5 levels.
            const double psnr = squares > 0 ? 10 * std::log10(255.0 * 255.0 * double(a.size()) / squares) : 99;
            // The composed way takes every pixel through RGBA and back, which
            // alone moves values by a level here and there; hard edges (the
            // overlays', the card's) differ a little more. A misplaced or miscoloured overlay or card shows in both
            // figures.
            EXPECT_GE(psnr, 40) << look.name << " frame " << f << " plane " << p;
            // Catches small but strong errors that the mean hides: at most 576 luma or 144 chroma
            // values may be off by more than 3 levels.
            EXPECT_LE(double(far) / double(a.size()), 0.01) << look.name << " frame " << f << " plane " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Looks, PassedPlanesTest,
    ::testing::Values(Look{"pointer", [](FrameComposer&) {}, kFps, true},
                      Look{"pointer and click ripples", [](FrameComposer& c) { c.clickHighlight = true; }, kFps, true},
                      Look{"translucent dot pointer",
                           [](FrameComposer& c) {
                               c.cursorStyle = CursorStyle::Dot;
                               c.cursorSize = 2;
                           },
                           kFps, true},
                      Look{"blended in sRGB",
                           [](FrameComposer& c) {
                               c.linearBlend = false;
                               c.clickHighlight = true;
                           },
                           kFps, true},
                      // A still card: the first frame is composed, the others drawn from it.
                      Look{"padded card", [](FrameComposer& c) { c.paddingFraction = 0.05; }, kFps - 1, false},
                      Look{"styled card",
                           [](FrameComposer& c) {
                               // Nothing in this card changes with time, so it can be drawn once
                               // and reused while the pointer and ripples move over it.
                               c.bgTop = {0.2f, 0.3f, 0.8f, 1};
                               c.bgBottom = {0.8f, 0.3f, 0.5f, 1};
                               c.bgAngle = 30;
                               c.paddingFraction = 0.08;
                               c.cornerRadiusPx = 14;
                               c.shadowOpacity = 0.5;
                               c.shadowSoftnessFraction = 0.04;
                               c.frameColor = {1, 1, 1, 1};
                               c.insetPx = 4;
                               c.clickHighlight = true;
                           },
                           kFps - 1, false},
                      Look{"styled card blended in sRGB",
                           [](FrameComposer& c) {
                               c.bgTop = c.bgBottom = {0.9f, 0.8f, 0.2f, 1};
                               c.paddingFraction = 0.1;
                               c.cornerRadiusPx = 20;
                               // Blending in sRGB alone still passes all 30 frames, as the look
                               // further up shows; together with a card it passes none.
                               c.linearBlend = false;
                           },
                           0, false},
                      Look{"Display P3 recording", [](FrameComposer& c) { c.videoP3ToSrgb = true; }, 0, false}),
    [](const ::testing::TestParamInfo<Look>& info) {
        // GoogleTest accepts no spaces in parameter names, so only letters and digits are kept:
        // "padded card" becomes "paddedcard". Names must still differ after that.
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

// Runs the real export through to a written file. The renderer is created without the two plane
// arguments, so this covers their default values.
TEST(PassedPlanesExportTest, WholeMovieOfPassedFrames)
{
    if (QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "no X display for GL";
    test::TempDir dir;
    const QString recording = dir.file("recording.mp4");
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", QString("testsrc2=s=%1x%2:r=%3:d=1,scale=out_color_matrix=bt709:out_range=tv").arg(kWidth).arg(kHeight).arg(kFps),
                                 "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-colorspace", "bt709",
                                 "-color_primaries", "bt709", "-color_trc", "bt709", recording}));
    ExportSettings settings;
    settings.canvasSize = QSizeF(kWidth, kHeight);
    settings.fps = kFps;
    // The clips go in twice, for the export's own timing and inside the composer for the scene.
    // Both come from pointerLook, so they agree.
    settings.clips = pointerLook().clips;
    settings.composer = pointerLook();
    const QString output = dir.file("passed.mp4");
    std::shared_ptr<GpuDevice> device = GpuDevice::createOffscreen();
    ASSERT_TRUE(device);
    ExportPipeline::Statistics statistics;
    // The device is handed over to the thread and reached there as gpu. What the export throws
    // comes back as a pointer, null on success, and is checked on the test's thread.
    const std::exception_ptr failure = test::runOnDeviceThread(std::move(device), [&](const auto& gpu) {
        ExportPipeline::run(
            recording, output, settings,
            [&](const ExportRenderSize& size) {
                return GpuFrameRenderer::create(gpu, size, kFps, [&](GlCompositor& compositor) {
                    return std::make_unique<ComposerSceneBuilder>(
                        ComposerSceneBuilder::Inputs{*settings.composer, kFps, false, {}, 0}, compositor);
                });
            },
            [](double) {}, {}, &statistics);
    });
    ASSERT_FALSE(failure);
    EXPECT_EQ(statistics.passedFrames, kFps);
    const auto written = test::decodeVideo(output);
    const auto source = test::decodeVideo(recording);
    ASSERT_EQ(written.size(), std::size_t(kFps));
    ASSERT_EQ(source.size(), written.size());
    // The recording's own picture, through one more encoding.
    for (std::size_t f : {std::size_t(0), std::size_t(17), written.size() - 1}) {
        // Averages the difference in green, which weighs most in BT.709 luma. Over the whole
        // picture the small pointer and the encoding loss stay under 3 levels, while a wrong frame
        // or colour conversion would not.
        double total = 0;
        const QImage& a = written[f].second;
        const QImage& b = source[f].second;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                total += std::abs(qGreen(a.pixel(x, y)) - qGreen(b.pixel(x, y)));
        EXPECT_LT(total / (kWidth * kHeight), 3.0) << "frame " << f;
    }
}

} // namespace
} // namespace ostrel
