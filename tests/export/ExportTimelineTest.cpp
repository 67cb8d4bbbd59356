// The frame loop with a fake decoded recording and a sink that records what
// it is given: grid counts and source times, thinning, holds, dwells and
// their placement, cancellation.

#include "export/ExportError.h"
#include "export/ExportTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace ostrel {
namespace {

// Frames every `interval` seconds from `first` to before `until`; each image
// is distinct so the sink can tell which sample a frame shows.
class FakeSource : public ExportFrameSource {
public:
    FakeSource(double first, double until, double interval) : time_(first), until_(until), interval_(interval) {}
    std::optional<SourceFrame> next() override
    {
        if (time_ >= until_ - 1e-9)
            return std::nullopt;
        SourceFrame frame{VideoImage::allocate(1, 1), time_};
        times_[frame.image.get()] = time_;
        ++index_;
        time_ = first() + index_ * interval_;
        return frame;
    }
    double first() const { return until_ < 0 ? 0 : start_; }
    double timeOf(const VideoImageRef& image) const { return times_.at(image.get()); }
    int read() const { return index_; }

    double start_ = 0;

private:
    double time_;
    double until_;
    double interval_;
    int index_ = 0;
    std::map<const VideoImage*, double> times_;
};

FakeSource makeSource(double first, double until, double interval)
{
    FakeSource source(first, until, interval);
    source.start_ = first;
    return source;
}

struct RecordingSink : ExportFrameSink {
    std::vector<OutputFrame> frames;
    void writeFrame(const OutputFrame& frame) override { frames.push_back(frame); }
};

ExportLayout layoutOf(std::vector<ClipRange> clips, std::vector<DwellPause> dwells = {}, double enter = 0,
                      double exit = 0)
{
    return ExportLayout::make(clips, dwells, enter, exit);
}

TEST(ExportLayoutTest, KeepsSortsAndMeasuresClips)
{
    const ExportLayout layout = layoutOf({{5, 8, std::nullopt}, {1, 3, 0.0}, {9, 9.01, std::nullopt}, {10, 10.011, 1.0}});
    ASSERT_EQ(layout.clips.size(), 3u);
    EXPECT_EQ(layout.clips[0].start, 1);
    EXPECT_DOUBLE_EQ(layout.clips[0].speed, 0.01);
    EXPECT_DOUBLE_EQ(layout.clips[1].outputStart, 200.0);
    EXPECT_NEAR(layout.outputLength, 203.011, 1e-9);

    EXPECT_TRUE(layoutOf({}).isEmpty());
    EXPECT_TRUE(layoutOf({{0, 0.025, std::nullopt}, {1, 1.025, std::nullopt}}).isEmpty());
    EXPECT_FALSE(layoutOf({{0, 0.03, std::nullopt}, {1, 1.03, std::nullopt}}).isEmpty());
}

TEST(ExportLayoutTest, ProgressAndCounts)
{
    const ExportLayout layout = layoutOf({{0, 8, std::nullopt}}, {{4, 1}}, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(layout.totalDuration(), 10.0);
    EXPECT_DOUBLE_EQ(layout.progressAt(2.0), 0.2);
    EXPECT_DOUBLE_EQ(layout.progressAt(12.0), 1.0);
    struct Case { int fps; double seconds; long long frames; };
    for (const Case& c : {Case{30, 1.51, 45}, Case{30, 1.0167, 31}, Case{30, 0.01, 1}, Case{1, 2.5, 3},
                          Case{1, 2.4, 2}, Case{30, 0.5, 15}})
        EXPECT_EQ(holdFrameCount(c.fps, c.seconds), c.frames) << c.fps << " × " << c.seconds;
}

TEST(ExportLayoutTest, SoundLeavesRoomForHoldsAndDwells)
{
    // Enter hold 1 s, clip 0–4 with a dwell of 2 s at 1.5, clip 10–14 at
    // speed 2 with a dwell at 12 s; a dwell after the last clip is not reached.
    const ExportLayout layout =
        layoutOf({{10, 14, 2.0}, {0, 4, std::nullopt}}, {{12, 0.5}, {1.5, 2}, {30, 3}}, 1.0, 0.5);
    const std::vector<AudioPiece> expected{
        {0, 1.5, 1, 1.0}, {1.5, 4, 1, 4.5}, {10, 12, 2, 7.0}, {12, 14, 2, 8.5}};
    EXPECT_EQ(layout.audioPieces(), expected);
    EXPECT_DOUBLE_EQ(layout.writtenDuration(), 1.0 + 6.0 + 2.5 + 0.5);
}

TEST(ExportTimelineTest, GridFrameCounts)
{
    struct Case { double length; int fps; long long frames; };
    for (const Case& c : {Case{2.0, 60, 120}, Case{2.5, 1, 3}, Case{2.4, 1, 2}, Case{0.3, 1, 1}}) {
        const ExportLayout layout = layoutOf({{0, c.length, std::nullopt}});
        FakeSource source = makeSource(0, c.length, 1.0 / 120);
        RecordingSink sink;
        ExportTimeline(layout, c.fps, sink, {}).run(source);
        ASSERT_EQ((long long)sink.frames.size(), c.frames) << c.length << " s at " << c.fps;
        for (std::size_t o = 0; o < sink.frames.size(); ++o)
            EXPECT_DOUBLE_EQ(sink.frames[o].pts, double(o) / c.fps);
    }
}

TEST(ExportTimelineTest, GridMapsClipsAndSpeeds)
{
    const ExportLayout layout = layoutOf({{0, 1, std::nullopt}, {10, 11, 2.0}});
    // 60 fps recording from 0 to 11 s (the reader covers the kept span).
    FakeSource source = makeSource(0, 11, 1.0 / 60);
    RecordingSink sink;
    ExportTimeline(layout, 30, sink, {}).run(source);
    ASSERT_EQ(sink.frames.size(), 45u);
    EXPECT_NEAR(sink.frames[29].absTime, 29.0 / 30, 1e-9);
    EXPECT_NEAR(source.timeOf(sink.frames[29].image), 29.0 / 30, 1e-9);
    EXPECT_DOUBLE_EQ(sink.frames[30].absTime, 10.0);
    EXPECT_NEAR(source.timeOf(sink.frames[30].image), 10.0, 1e-9);
    EXPECT_NEAR(source.timeOf(sink.frames[44].image), 10.0 + 14.0 / 30 * 2, 1e-9);
}

TEST(ExportTimelineTest, GridShowsFirstFrameBeforeItsTime)
{
    const ExportLayout layout = layoutOf({{0, 1, std::nullopt}});
    FakeSource source = makeSource(0.02, 1, 1.0 / 30);
    RecordingSink sink;
    ExportTimeline(layout, 30, sink, {}).run(source);
    ASSERT_EQ(sink.frames.size(), 30u);
    EXPECT_NEAR(source.timeOf(sink.frames[0].image), 0.02, 1e-9);
    EXPECT_EQ(sink.frames[0].image, sink.frames[1].image);
}

TEST(ExportTimelineTest, SamplesAreThinnedToTheFrameRate)
{
    // A slower recording is filled to the output rate between its pictures.
    struct Case { double sourceInterval; int fps; std::size_t frames; };
    for (const Case& c : {Case{1.0 / 60, 30, 30}, Case{1.0 / 30, 60, 59}, Case{1.0 / 30, 30, 30}}) {
        // A dwell beyond the clip forces the sample schedule without adding frames.
        const ExportLayout layout = layoutOf({{0, 1, std::nullopt}}, {{5, 1}});
        FakeSource source = makeSource(0, 1, c.sourceInterval);
        RecordingSink sink;
        ExportTimeline(layout, c.fps, sink, {}).run(source);
        EXPECT_EQ(sink.frames.size(), c.frames) << c.sourceInterval << " at " << c.fps;
        for (std::size_t i = 1; i < sink.frames.size(); ++i)
            EXPECT_GT(sink.frames[i].pts, sink.frames[i - 1].pts);
    }
}

TEST(ExportTimelineTest, DwellFreezesItsFrameAndShiftsTheRest)
{
    const ExportLayout layout = layoutOf({{0, 10, std::nullopt}}, {{4.0, 2.0}});
    FakeSource source = makeSource(0, 10, 1.0 / 30);
    RecordingSink sink;
    ExportTimeline(layout, 30, sink, {}).run(source);
    ASSERT_EQ(sink.frames.size(), 300u + 60u);
    // Samples 0 … 120 (P = 4.0) come first; then 60 dwell frames at 4.0 …
    const OutputFrame& firstDwell = sink.frames[120];
    EXPECT_NEAR(firstDwell.pts, 4.0, 1e-9);
    EXPECT_DOUBLE_EQ(firstDwell.absTime, 4.0);
    EXPECT_NEAR(sink.frames[179].pts, 4.0 + 59.0 / 30, 1e-9);
    EXPECT_EQ(sink.frames[179].image, firstDwell.image);
    EXPECT_NEAR(sink.frames[180].pts, 6.0, 1e-9);   // the ordinary frame of P = 4.0
    EXPECT_NEAR(sink.frames[181].pts, 6.0 + 1.0 / 30, 1e-9);
}

TEST(ExportTimelineTest, DwellsDueTogetherAreWrittenInOrder)
{
    const ExportLayout layout = layoutOf({{0, 10, std::nullopt}}, {{4.02, 1.0}, {4.01, 0.5}});
    FakeSource source = makeSource(0, 5, 1.0 / 30);
    RecordingSink sink;
    ExportTimeline(layout, 30, sink, {}).run(source);
    // Sample 121 (P ≈ 4.0333) carries both: 15 frames of 4.01, then 30 of
    // 4.02. Each would start less than a frame after the frame before it
    // (4.01 after 4.0, 4.52 after 4.5), so each starts a frame after it.
    EXPECT_DOUBLE_EQ(sink.frames[121].absTime, 4.01);
    EXPECT_NEAR(sink.frames[121].pts, 121.0 / 30, 1e-9);
    EXPECT_DOUBLE_EQ(sink.frames[136].absTime, 4.02);
    EXPECT_NEAR(sink.frames[136].pts, 121.0 / 30 + 0.5, 1e-9);
    EXPECT_NEAR(sink.frames[166].pts, 121.0 / 30 + 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(sink.frames[166].absTime, 121.0 / 30);
}

// However the frames come about (samples, dwells, holds, speeds, cuts), no
// two are closer than a frame interval less 0.5 ms: a player or muxer at
// the export's rate would give both the same time.
TEST(ExportTimelineTest, NoTwoFramesAreCloserThanTheFrameGap)
{
    struct Case {
        const char* name;
        std::vector<ClipRange> clips;
        std::vector<DwellPause> dwells;
        double enter;
        double exit;
        double sourceInterval;
        int fps;
    };
    const std::vector<Case> cases{
        {"a pause between two pictures, a cut and a clip at 2x", {{1.97, 4.5, std::nullopt}, {5.0, 6.0, 2.0}},
         {{3.9515, 1.0}}, 0, 0, 1.0 / 60, 60},
        {"a pause of no whole number of frames", {{0, 3, std::nullopt}}, {{1.0, 1.01}, {2.0, 0.01}}, 0, 0,
         1.0 / 60, 60},
        {"holds of no whole number of frames, a clip ending between pictures", {{0, 2.99, std::nullopt}}, {}, 1.01,
         0.5, 1.0 / 60, 60},
        {"a pause between pictures of a slower recording", {{0, 2, std::nullopt}}, {{0.01, 0.5}, {1.02, 0.25}}, 0.3,
         0, 1.0 / 30, 60},
        {"a pause in the gap between clips, at 2x", {{0, 1.01, 2.0}, {1.5, 3, std::nullopt}}, {{1.2, 0.5}}, 0, 0.3,
         1.0 / 60, 30},
    };
    for (const Case& c : cases) {
        const ExportLayout layout = layoutOf(c.clips, c.dwells, c.enter, c.exit);
        FakeSource source = makeSource(0, 7, c.sourceInterval);
        RecordingSink sink;
        ExportTimeline timeline(layout, c.fps, sink, {});
        timeline.setPictureEnd(7);
        timeline.run(source);
        ASSERT_GT(sink.frames.size(), 10u) << c.name;
        const double gap = 1.0 / c.fps - 0.0005;
        for (std::size_t i = 1; i < sink.frames.size(); ++i)
            ASSERT_GE(sink.frames[i].pts - sink.frames[i - 1].pts, gap - 1e-9)
                << c.name << ": frame " << i << " at " << sink.frames[i].pts << " s";
        // Leaving frames out keeps the length: the last one is still within a
        // frame of the end.
        EXPECT_NEAR(sink.frames.back().pts, layout.writtenDuration() - 1.0 / c.fps, 1.0 / c.fps) << c.name;
    }

    // The first case in detail: the pause at 3.9515 s lies between the
    // pictures at 3.95 (written at 1.98 s) and 3.9667; its second of frozen
    // frames starts a frame after 1.98 s, and the picture after it a frame
    // after its last frame.
    const ExportLayout layout = layoutOf(cases[0].clips, cases[0].dwells, 0, 0);
    FakeSource source = makeSource(0, 7, 1.0 / 60);
    RecordingSink sink;
    ExportTimeline(layout, 60, sink, {}).run(source);
    const auto firstDwell = std::find_if(sink.frames.begin(), sink.frames.end(),
                                         [](const OutputFrame& frame) { return frame.absTime == 3.9515; });
    ASSERT_NE(firstDwell, sink.frames.end());
    ASSERT_NE(firstDwell, sink.frames.begin());
    EXPECT_NEAR(std::prev(firstDwell)->pts, 3.95 - 1.97, 1e-9);
    EXPECT_NEAR(firstDwell->pts, 3.95 - 1.97 + 1.0 / 60, 1e-9);
    const auto afterDwell = firstDwell + 60;
    EXPECT_DOUBLE_EQ(std::prev(afterDwell)->absTime, 3.9515);
    EXPECT_NEAR(afterDwell->pts, 3.95 - 1.97 + 1.0 / 60 + 1.0, 1e-9);
    EXPECT_NEAR(source.timeOf(afterDwell->image), 3.95 + 1.0 / 60, 1e-9);
}

TEST(ExportTimelineTest, EnterAndExitHolds)
{
    const ExportLayout layout = layoutOf({{0, 10, std::nullopt}}, {{2, 2.0}}, 1.0, 0.5);
    FakeSource source = makeSource(0, 10, 1.0 / 30);
    RecordingSink sink;
    ExportTimeline(layout, 30, sink, {}).run(source);
    ASSERT_EQ(sink.frames.size(), 30u + 300u + 60u + 15u);
    for (int j = 0; j < 30; ++j) {
        EXPECT_NEAR(sink.frames[j].pts, j / 30.0, 1e-9);
        EXPECT_NEAR(*sink.frames[j].enterOverride, (j + 1) / 30.0, 1e-9);
        EXPECT_FALSE(sink.frames[j].exitOverride);
    }
    EXPECT_NEAR(sink.frames[30].pts, 1.0, 1e-9);
    for (int j = 0; j < 15; ++j) {
        const OutputFrame& frame = sink.frames[390 + j];
        EXPECT_NEAR(frame.pts, 13.0 + j / 30.0, 1e-9);
        EXPECT_NEAR(*frame.exitOverride, 1.0 - (j + 1) / 15.0, 1e-9);
        EXPECT_NEAR(frame.absTime, 299.0 / 30, 1e-9);
    }
}

TEST(ExportTimelineTest, DwellReachedInALaterClipNeverGoesBack)
{
    // The dwell lies in the gap between the clips: it freezes the first frame
    // of the second clip after everything already written.
    const ExportLayout layout = layoutOf({{0, 2, std::nullopt}, {5, 7, std::nullopt}}, {{3.0, 1.0}});
    FakeSource source = makeSource(0, 7, 1.0 / 30);
    RecordingSink sink;
    ExportTimeline(layout, 30, sink, {}).run(source);
    ASSERT_EQ(sink.frames.size(), 60u + 30u + 60u);
    for (std::size_t i = 1; i < sink.frames.size(); ++i)
        ASSERT_GT(sink.frames[i].pts, sink.frames[i - 1].pts) << i;
    EXPECT_NEAR(sink.frames[60].pts, 2.0, 1e-9);
    EXPECT_NEAR(source.timeOf(sink.frames[60].image), 5.0, 1e-9);
    EXPECT_NEAR(sink.frames[90].pts, 3.0, 1e-9);
}

TEST(ExportTimelineTest, AnIdleEndHoldsTheLastFrameToThePictureEnd)
{
    // A frame every 0.4 s (a screen that changes now and then), a pause of
    // 0.5 s at 1.0; the clip 0–2 at 30 fps ends 0.4 s after the last sample.
    // Frames at the output rate fill the stretches between the samples and
    // run on to where the picture ends.
    struct Case {
        const char* name;
        double clipEnd;
        std::optional<double> pictureEnd;
        std::size_t frames;
    };
    const double frame = 1.0 / 30;
    const std::vector<Case> cases{
        {"held to the clip's end", 2.0, 2.0, 75},
        {"a movie longer than the clip holds to the clip", 2.0, 9.0, 75},
        {"a movie cut short holds only to its own end", 2.0, 1.8, 69},
        {"an end less than a frame gap away adds nothing", 1.6 + 1.9 * frame, 9.0, 64},
        {"no known end adds nothing", 2.0, std::nullopt, 64},
    };
    for (const Case& c : cases) {
        const ExportLayout layout = layoutOf({{0, c.clipEnd, std::nullopt}}, {{1.0, 0.5}});
        FakeSource source = makeSource(0, 1.7, 0.4); // 0, 0.4, 0.8, 1.2, 1.6
        RecordingSink sink;
        ExportTimeline timeline(layout, 30, sink, {});
        if (c.pictureEnd)
            timeline.setPictureEnd(*c.pictureEnd);
        timeline.run(source);
        ASSERT_EQ(sink.frames.size(), c.frames) << c.name;
        for (std::size_t i = 0; i < sink.frames.size(); ++i)
            ASSERT_NEAR(sink.frames[i].pts, i * frame, 1e-9) << c.name << ": frame " << i;
        const OutputFrame& held = sink.frames.back();
        EXPECT_NEAR(source.timeOf(held.image), 1.6, 1e-9) << c.name;
        EXPECT_NEAR(held.absTime, held.pts - 0.5, 1e-9) << c.name;
    }

    // With an exit hold the hold itself starts at the clip's end.
    const ExportLayout layout = layoutOf({{0, 2, std::nullopt}}, {}, 0, 0.5);
    FakeSource source = makeSource(0, 1.7, 0.4);
    RecordingSink sink;
    ExportTimeline timeline(layout, 30, sink, {});
    timeline.setPictureEnd(2.0);
    timeline.run(source);
    ASSERT_EQ(sink.frames.size(), 60u + 15u);
    EXPECT_NEAR(sink.frames[59].pts, 2.0 - frame, 1e-9);
    EXPECT_FALSE(sink.frames[59].exitOverride);
    EXPECT_NEAR(sink.frames[60].pts, 2.0, 1e-9);
    EXPECT_TRUE(sink.frames[60].exitOverride);
}

// A recording made on a busy machine: a picture every 1/30 s with the
// pictures of some stretches dropped.
class GappedSource : public ExportFrameSource {
public:
    GappedSource(int frames, std::vector<std::pair<int, int>> dropped) : frames_(frames), dropped_(std::move(dropped)) {}
    std::optional<SourceFrame> next() override
    {
        while (index_ < frames_ && isDropped(index_))
            ++index_;
        if (index_ >= frames_)
            return std::nullopt;
        SourceFrame frame{VideoImage::allocate(1, 1), index_ / 30.0};
        numbers_[frame.image.get()] = index_++;
        return frame;
    }
    int numberOf(const VideoImageRef& image) const { return numbers_.at(image.get()); }
    // The picture on screen at a time: the last one at or before it.
    int shownAt(double seconds) const
    {
        int frame = std::min(frames_ - 1, int(std::floor(seconds * 30 + 1e-6)));
        while (frame > 0 && isDropped(frame))
            --frame;
        return frame;
    }

private:
    bool isDropped(int frame) const
    {
        return std::any_of(dropped_.begin(), dropped_.end(),
                           [frame](const auto& range) { return frame >= range.first && frame < range.second; });
    }
    int frames_;
    int index_ = 0;
    std::vector<std::pair<int, int>> dropped_;
    std::map<const VideoImage*, int> numbers_;
};

// A pause freezes the picture on screen at its time, the last one at or
// before it, as the preview shows; frames at the output rate cross the
// stretches without pictures, each composed at its own time; the movie
// lasts what the layout says.
TEST(ExportTimelineTest, PausesHoldThePictureOnScreenAndGapsAreFilled)
{
    struct Case {
        const char* name;
        int frames;                              // of the recording, 30 a second
        std::vector<std::pair<int, int>> dropped; // [first, end) of missing pictures
        double clipEnd;
        DwellPause pause;
        int frozen; // the picture the pause shows
    };
    const std::vector<Case> cases{
        {"a pause in a gap", 120, {{62, 90}}, 4.0, {2.5, 1.0}, 61},
        {"a pause between two pictures", 60, {}, 2.0, {1.01, 0.5}, 30},
        {"a pause after the last picture", 21, {}, 32.0 / 30, {0.9, 1.0}, 20},
        {"a pause after the last picture, the clip ending in a gap", 60, {{21, 60}}, 32.0 / 30, {0.9, 1.0}, 20},
    };
    for (const Case& c : cases) {
        for (const int fps : {30, 60}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << fps << " fps");
            const ExportLayout layout = layoutOf({{0, c.clipEnd, std::nullopt}}, {c.pause});
            GappedSource source(c.frames, c.dropped);
            RecordingSink sink;
            ExportTimeline timeline(layout, fps, sink, {});
            timeline.setPictureEnd(std::max(c.frames / 30.0, c.clipEnd));
            timeline.run(source);
            ASSERT_FALSE(sink.frames.empty());

            const auto frozen = std::find_if(sink.frames.begin(), sink.frames.end(), [&](const OutputFrame& frame) {
                return frame.absTime == c.pause.time;
            });
            ASSERT_NE(frozen, sink.frames.end());
            const double frozenEnd = frozen->pts + c.pause.duration - 1e-6;
            EXPECT_EQ(source.numberOf(frozen->image), c.frozen);
            EXPECT_NEAR(frozen->pts, std::ceil(c.pause.time * fps - 1e-6) / fps, 1e-9);

            EXPECT_NEAR(sink.frames.back().pts + 1.0 / fps, layout.writtenDuration(), 1e-9);
            const double interval = 1.0 / fps;
            long long frozenCount = 0;
            for (std::size_t i = 0; i < sink.frames.size(); ++i) {
                const OutputFrame& frame = sink.frames[i];
                if (i > 0) {
                    const double step = frame.pts - sink.frames[i - 1].pts;
                    ASSERT_GE(step, interval - 0.0005 - 1e-9) << "frame " << i << " at " << frame.pts;
                    ASSERT_LE(step, interval + 0.0005 + 1e-9) << "frame " << i << " at " << frame.pts;
                }
                if (frame.pts >= frozen->pts && frame.pts < frozenEnd) {
                    EXPECT_EQ(frame.image, frozen->image) << "frame " << i;
                    EXPECT_EQ(frame.absTime, c.pause.time) << "frame " << i;
                    ++frozenCount;
                    continue;
                }
                // Elsewhere each frame is composed at the recording time its
                // output time maps to, over the picture on screen then.
                const double at = frame.pts - (frame.pts >= frozenEnd ? c.pause.duration : 0.0);
                EXPECT_NEAR(frame.absTime, at, 1e-6) << "frame " << i;
                EXPECT_EQ(source.numberOf(frame.image), source.shownAt(at)) << "frame " << i << " at " << frame.pts;
            }
            EXPECT_EQ(frozenCount, holdFrameCount(fps, c.pause.duration));
        }
    }
}

// A clip that starts where pictures were dropped opens on the picture on
// screen then: the enter hold and the frames up to the next picture show it.
TEST(ExportTimelineTest, AClipStartingInAGapOpensOnThePictureOnScreen)
{
    const ExportLayout layout = layoutOf({{2.2, 3.5, std::nullopt}}, {}, 0.5, 0);
    GappedSource source(120, {{62, 90}});
    RecordingSink sink;
    ExportTimeline timeline(layout, 30, sink, {});
    timeline.setPictureEnd(4.0);
    timeline.run(source);
    ASSERT_EQ(sink.frames.size(), 15u + 39u);
    for (std::size_t i = 0; i < sink.frames.size(); ++i) {
        EXPECT_NEAR(sink.frames[i].pts, i / 30.0, 1e-9) << i;
        EXPECT_EQ(source.numberOf(sink.frames[i].image), sink.frames[i].pts < 1.3 - 1e-6 ? 61 : 90 + int(i) - 39)
            << "frame " << i;
    }
    EXPECT_TRUE(sink.frames[14].enterOverride);
    EXPECT_NEAR(sink.frames[16].absTime, 2.2 + 1.0 / 30, 1e-9);
}

TEST(ExportTimelineTest, NothingInsideTheClipsWritesNothing)
{
    const ExportLayout layout = layoutOf({{0, 2, std::nullopt}}, {{1, 1}}, 1.0, 1.0);
    FakeSource source = makeSource(3, 4, 1.0 / 30);
    RecordingSink sink;
    EXPECT_EQ(ExportTimeline(layout, 30, sink, {}).run(source), 0);
    EXPECT_TRUE(sink.frames.empty());
}

TEST(ExportTimelineTest, CancellationIsSeenWhileSkipping)
{
    // Every sample lies outside the clip, so no frame is ever written; the
    // loop must still stop at the next sample once cancelled.
    struct CancellingSource : ExportFrameSource {
        CancelToken token;
        int read = 0;
        std::optional<SourceFrame> next() override
        {
            if (++read == 5)
                token.cancel();
            return SourceFrame{VideoImage::allocate(1, 1), 100.0 + read};
        }
    } source;
    const ExportLayout layout = layoutOf({{0, 2, std::nullopt}}, {{1, 1}});
    RecordingSink sink;
    EXPECT_THROW(ExportTimeline(layout, 30, sink, source.token).run(source), ExportCancelled);
    EXPECT_EQ(source.read, 5);
}

} // namespace
} // namespace ostrel
