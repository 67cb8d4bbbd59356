/*
 * Checks the arithmetic and rules behind an export without running one. Choices come from stored
 * settings, where unusable values fall back to defaults; a plan then combines them with the
 * editor's clips, audio, background and aspect into a canvas size, bitrate, file type and size
 * estimate. Most tests are tables of inputs and expected results. The choices tests share the
 * application's settings, so those are cleared around each test.
 */
#include "ChromeTestSupport.h"
#include "chrome/ExportChoices.h"
#include "chrome/ExportPlan.h"
#include "editor/EditorModel.h"
#include "platform/desktop/AppSettings.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Clearing afterwards matters as much as before: stored choices would otherwise reach later tests
// that read the same settings.
class ExportChoicesTest : public ::testing::Test {
protected:
    void SetUp() override { test::forgetStoredExportChoices(); }
    void TearDown() override { test::forgetStoredExportChoices(); }
};

TEST_F(ExportChoicesTest, StoredChoicesFallBackWhenTheyMatchNothing)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QVariant>> stored;
        bool transparent;
        ExportChoices expected;
    };
    using C = ExportContainer;
    // Rows that give only the first values leave the rest to the defaults, which the first row
    // spells out. The match is exact: "Clipboard" with a capital falls back to File.
    const std::vector<Case> cases = {
        {"nothing stored", {}, false, {C::Mp4, 60, 1080, ExportQuality::Studio, ExportDestination::File, true}},
        {"transparent overrides gif",
         {{"exportContainer", "gif"}, {"exportFps", 15}},
         true,
         {C::Mov, 60, 1080, ExportQuality::Studio, ExportDestination::File, true}},
        {"25 fps is no movie rate", {{"exportContainer", "mp4"}, {"exportFps", 25}}, false, {C::Mp4, 60}},
        {"30 fps is no gif rate", {{"exportContainer", "gif"}, {"exportFps", 30}}, false, {C::Gif, 15}},
        {"gif rate kept", {{"exportContainer", "gif"}, {"exportFps", 20}}, false, {C::Gif, 20}},
        {"odd resolution", {{"exportResolution", 1000}}, false, {C::Mp4, 60, 1080}},
        {"4K kept", {{"exportResolution", 2160}}, false, {C::Mp4, 60, 2160}},
        {"everything stored",
         {{"exportContainer", "mov"},
          {"exportFps", 30},
          {"exportResolution", 720},
          {"exportQuality", "web"},
          {"exportDestination", "clipboard"},
          {"exportIncludeAudio", false}},
         false,
         {C::Mov, 30, 720, ExportQuality::Web, ExportDestination::Clipboard, false}},
        {"unknown texts",
         {{"exportContainer", "webm"}, {"exportQuality", "ultra"}, {"exportDestination", "Clipboard"},
          {"exportIncludeAudio", "maybe"}},
         false,
         {C::Mp4, 60, 1080, ExportQuality::Studio, ExportDestination::File, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the settings again for each row. Without it the row before would leak: "gif rate
        // kept" stores gif at 20, while "odd resolution" stores just a resolution and expects MP4
        // at 60.
        SetUp();
        for (const auto& [key, value] : c.stored)
            AppSettings::setValue(key, value);
        EXPECT_EQ(ExportChoices::remembered(c.transparent), c.expected);
    }
}

TEST_F(ExportChoicesTest, RememberedChoicesComeBackAsTheyWere)
{
    // Each value differs from its default, so one that is not stored or not read back would show.
    const ExportChoices chosen{ExportContainer::Gif, 10, 1440, ExportQuality::Low, ExportDestination::Clipboard,
                               false};
    chosen.remember();
    EXPECT_EQ(ExportChoices::remembered(false), chosen);
}

TEST_F(ExportChoicesTest, ChangingTheFormatKeepsOnlyARateItOffers)
{
    // 60 is a movie rate and stays for MOV. GIF does not offer 30 and takes 15; MP4 does not offer
    // 15 and takes 60, so the earlier 30 does not come back.
    ExportChoices choices;
    choices.fps = 60;
    choices.setContainer(ExportContainer::Mov);
    EXPECT_EQ(choices.fps, 60);
    choices.fps = 30;
    choices.setContainer(ExportContainer::Gif);
    EXPECT_EQ(choices.fps, 15);
    choices.setContainer(ExportContainer::Mp4);
    EXPECT_EQ(choices.fps, 60);
}

// The aspect is width over height and the resolution is the shorter side: 0.8 at 720 gives 720 /
// 0.8 = 900 high. Sides are kept even, so 2.39 × 720 = 1720.8 becomes 1720.
TEST(ExportPlanTest, CanvasSizeKeepsTheResolutionAsTheShorterEvenSide)
{
    struct Case {
        double aspect;
        int resolution;
        QSize expected;
    };
    const std::vector<Case> cases = {
        {16.0 / 9.0, 1080, {1920, 1080}}, {9.0 / 16.0, 1080, {1080, 1920}}, {0.8, 720, {720, 900}},
        {2.39, 720, {1720, 720}},         {9.0 / 16.0, 2160, {2160, 3840}}, {1.0, 1440, {1440, 1440}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportPlan::sizeFor(c.aspect, c.resolution), c.expected) << c.aspect << " " << c.resolution;
}

TEST(ExportPlanTest, DurationCountsSpeedsAndPausesWithFloors)
{
    // No clips still count as 0.1 s, so the duration never reaches zero here.
    EXPECT_DOUBLE_EQ(ExportPlan::outputDuration({}, {}), 0.1);
    // At a speed of 0.001 two seconds would last 2000 s; the expected 200 s shows that speeds are
    // held at 0.01 or more.
    Clip slow{QUuid::createUuid(), 0, 2, 0.001};
    Clip fast{QUuid::createUuid(), 2, 6, 2.0};
    Clip plain{QUuid::createUuid(), 6, 7, std::nullopt};
    // Falls inside the fast clip, yet adds its full 1.5 s: the clip's speed does not shorten a
    // pause. The sum is 4 / 2 + 1 + 1.5 = 4.5 s.
    Dwell pause{QUuid::createUuid(), 3, 1.5};
    EXPECT_DOUBLE_EQ(ExportPlan::outputDuration({slow}, {}), 200);
    EXPECT_DOUBLE_EQ(ExportPlan::outputDuration({fast, plain}, {pause}), 2 + 1 + 1.5);
}

TEST(ExportPlanTest, SizeEstimatesFollowTheFormula)
{
    struct Case {
        double seconds;
        QSize canvas;
        int fps;
        ExportQuality quality;
        bool audio;
        QString expected;
    };
    const std::vector<Case> cases = {
        {60, {1920, 1080}, 60, ExportQuality::Studio, true, "188 MB"},
        {10, {1280, 720}, 30, ExportQuality::Web, true, "1.9 MB"},
        {600, {3840, 2160}, 60, ExportQuality::Studio, true, "7.5 GB"},
    };
    for (const Case& c : cases) {
        // For the first row, 24883200 bits a second over 60 s make 186.6 million bytes of picture;
        // the audio allowance brings the text to 188 MB.
        const double bits = double(ExportPlan::bitrateFor(c.canvas, c.fps, c.quality));
        EXPECT_EQ(ExportPlan::sizeText(ExportPlan::estimatedMegabytes(c.seconds, bits, c.audio)), c.expected);
    }
    // That is 1920 × 1080 × 60 pixels a second at 0.2 bits each; Low gets an eighth of it.
    EXPECT_EQ(ExportPlan::bitrateFor({1920, 1080}, 60, ExportQuality::Studio), 24883200);
    EXPECT_EQ(ExportPlan::bitrateFor({1920, 1080}, 60, ExportQuality::Low), 24883200 / 8);
    // Unit and decimals are chosen before rounding: 9.96 is below 10 and keeps its decimal, 999.6
    // is below 1000 and stays in MB. A half goes up, so 10.5 reads 11.
    EXPECT_EQ(ExportPlan::sizeText(9.96), "10.0 MB");
    EXPECT_EQ(ExportPlan::sizeText(999.6), "1000 MB");
    EXPECT_EQ(ExportPlan::sizeText(1000), "1.0 GB");
    EXPECT_EQ(ExportPlan::sizeText(10.5), "11 MB");
}

// A plan is a snapshot, so it is made again after each change to the editor or the choices.
TEST(ExportPlanTest, PlanFollowsTheEditor)
{
    EditorModel editor;
    editor.setClips({Clip{QUuid::createUuid(), 0, 10, std::nullopt}});
    AudioTrack mic;
    mic.path = "/tmp/mic.m4a";
    editor.setAudioTracks({mic});
    ExportChoices choices;
    // Set directly, without setContainer, so the frame rate has to be given by hand as one a GIF
    // offers.
    choices.container = ExportContainer::Gif;
    choices.fps = 15;

    ExportPlan plan = ExportPlan::of(choices, editor, {1920, 1080});
    EXPECT_EQ(plan.canvasSize, QSize(1920, 1080));
    EXPECT_TRUE(plan.hasAudio);
    EXPECT_FALSE(plan.carriesAlpha);
    EXPECT_EQ(plan.fileType, ExportFileType::Mp4);
    // GIF still counts the audio allowance when audio is included.
    const double withAudio = ExportPlan::estimatedMegabytes(10, double(plan.videoBitrate), true);
    EXPECT_EQ(plan.estimatedSizeText, ExportPlan::sizeText(withAudio));

    // The editor is handed the track again because changing the local one does not reach it. A
    // muted track counts as no audio, which also takes the allowance out of the estimate.
    mic.muted = true;
    editor.setAudioTracks({mic});
    plan = ExportPlan::of(choices, editor, {1920, 1080});
    EXPECT_FALSE(plan.hasAudio);
    EXPECT_EQ(plan.estimatedSizeText, ExportPlan::sizeText(ExportPlan::estimatedMegabytes(10, double(plan.videoBitrate), false)));

    // Without a background there is transparency to keep: the GIF loses it, while MOV carries it
    // by switching to ProRes 4444.
    editor.setBgType(BackgroundType::None);
    plan = ExportPlan::of(choices, editor, {1920, 1080});
    EXPECT_TRUE(plan.losesAlpha);
    // Also moves the rate from 15, which MOV does not offer, to 60; the ProRes estimate below
    // counts on that 60.
    choices.setContainer(ExportContainer::Mov);
    plan = ExportPlan::of(choices, editor, {1920, 1080});
    EXPECT_TRUE(plan.carriesAlpha);
    EXPECT_FALSE(plan.losesAlpha);
    EXPECT_EQ(plan.codec, ExportCodec::ProRes4444);
    EXPECT_EQ(plan.fileType, ExportFileType::Mov);
    // ProRes is estimated from its own bits per pixel, not the H.264 rate.
    EXPECT_EQ(plan.estimatedSizeText,
              ExportPlan::sizeText(ExportPlan::estimatedMegabytes(10, 1920.0 * 1080 * 60 * ExportPlan::proResBitsPerPixel, false)));

    // The chosen aspect now replaces the source's 16:9, and 1080 becomes the width as the shorter
    // side.
    editor.setOutputAspect(OutputAspect::R9_16);
    EXPECT_EQ(ExportPlan::of(choices, editor, {1920, 1080}).canvasSize, QSize(1080, 1920));
}

// A project folder gives the name when there is one, even with a trailing slash; otherwise the
// movie file does. Only the last suffix goes, so "Release 2.0.ostrel" keeps its ".0".
TEST(ExportPlanTest, FileNamesDropOnlyTheLastExtension)
{
    struct Case {
        Recording recording;
        ExportContainer container;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{"/p/Demo.ostrel/video.mov", "/p/Demo.ostrel"}, ExportContainer::Mov, "Demo export.mov"},
        {{"/u/Take 1.mov", std::nullopt}, ExportContainer::Mp4, "Take 1 export.mp4"},
        {{"/p/Release 2.0.ostrel/video.mov", "/p/Release 2.0.ostrel/"}, ExportContainer::Gif, "Release 2.0 export.gif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportFileName(c.recording, c.container), c.expected);
}

} // namespace
} // namespace ostrel
