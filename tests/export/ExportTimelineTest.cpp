// The frame loop with a fake decoded recording and a sink that records what
// it is given: the constant frame grid over clips, speeds, holds and dwells,
// the picture each frame shows, cancellation.

#include "export/ExportError.h"
#include "export/ExportProgress.h"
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

TEST(ExportLayoutTest, DurationAndCounts)
{
    const ExportLayout layout = layoutOf({{0, 8, std::nullopt}}, {{4, 1}}, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(layout.totalDuration(), 10.0);
    struct Case { int fps; double seconds; long long frames; };
    for (const Case& c : {Case{30, 1.51, 45}, Case{30, 1.0167, 31}, Case{30, 0.01, 1}, Case{1, 2.5, 3},
                          Case{1, 2.4, 2}, Case{30, 0.5, 15}})
        EXPECT_EQ(holdFrameCount(c.fps, c.seconds), c.frames) << c.fps << " × " << c.seconds;
}

// Progress counts each frame by its work: the frames before a costly one
// move it on little, the costly one much.
TEST(ExportProgressTest, FramesCountByTheirWork)
{
    const ExportProgress progress({1, 1, 8, 8, 1, -3, 1});
    const std::vector<double> expected{0, 1 / 20.0, 2 / 20.0, 10 / 20.0, 18 / 20.0, 19 / 20.0, 19 / 20.0};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(progress.at((long long)i), expected[i]) << i;
    EXPECT_EQ(progress.at(-1), 0);
    EXPECT_EQ(progress.at(7), 1);
    EXPECT_EQ(ExportProgress({}).at(0), 0);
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

// However the timeline is cut (speeds, clip edges, dwells and holds of no
// whole number of frames, a slower or faster recording), the movie has a
// constant rate: frame o at o ÷ fps, nearest(length × fps) frames in all,
// each showing the picture on screen at the time it is composed at.
TEST(ExportTimelineTest, EveryFrameLiesOnTheGridOfTheWholeLength)
{
    struct Case {
        const char* name;
        std::vector<ClipRange> clips;
        std::vector<DwellPause> dwells;
        double enter;
        double exit;
        double sourceInterval;
        int fps;
        long long frames;
    };
    const std::vector<Case> cases{
        {"15.4 s at 60 fps", {{0, 15.4, std::nullopt}}, {}, 0, 0, 1.0 / 60, 60, 924},
        {"1x, 2x and 1x clips", {{0, 2, std::nullopt}, {2, 6, 2.0}, {6, 7.01, 1.0}}, {}, 0, 0, 1.0 / 60, 60, 301},
        {"a 0.5 s intro hold, a 2x clip and an exit", {{0, 4.01, std::nullopt}, {4.01, 8.2, 2.0}}, {}, 0.5, 0.3,
         1.0 / 60, 60, 414},
        {"pauses of no whole number of frames", {{0, 3, std::nullopt}}, {{1.0, 1.01}, {2.0, 0.01}}, 0, 0, 1.0 / 60,
         60, 241},
        {"a pause between pictures, a cut and a clip at 2x", {{1.97, 4.5, std::nullopt}, {5.0, 6.0, 2.0}},
         {{3.9515, 1.0}}, 0, 0, 1.0 / 60, 60, 242},
        {"a slower recording with holds", {{0, 2, std::nullopt}}, {{0.01, 0.5}, {1.02, 0.25}}, 0.3, 0, 1.0 / 30,
         60, 183},
        {"a pause in the gap between clips, at 2x", {{0, 1.01, 2.0}, {1.5, 3, std::nullopt}}, {{1.2, 0.5}}, 0, 0.3,
         1.0 / 60, 30, 84},
        {"30 fps from a 60 fps recording at 0.5x", {{1, 2, 0.5}}, {}, 0, 0, 1.0 / 60, 30, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportLayout layout = layoutOf(c.clips, c.dwells, c.enter, c.exit);
        FakeSource source = makeSource(0, 20, c.sourceInterval);
        RecordingSink sink;
        ExportTimeline timeline(layout, c.fps, sink, {});
        EXPECT_EQ(timeline.frameCount(), c.frames);
        EXPECT_EQ(timeline.run(source), c.frames);
        ASSERT_EQ((long long)sink.frames.size(), c.frames);
        EXPECT_EQ(c.frames, nearestCount(layout.writtenDuration() * c.fps));
        // The times progress is weighed by before the run are the run's own.
        const std::vector<double> planned = ExportTimeline::frameTimes(layout, c.fps);
        ASSERT_EQ((long long)planned.size(), c.frames);
        for (std::size_t o = 0; o < sink.frames.size(); ++o) {
            const OutputFrame& frame = sink.frames[o];
            ASSERT_DOUBLE_EQ(frame.pts, double(o) / c.fps) << "frame " << o;
            ASSERT_EQ(frame.absTime, planned[o]) << "frame " << o;
            const double shown = source.timeOf(frame.image);
            ASSERT_LE(shown, frame.absTime + 0.0005) << "frame " << o;
            ASSERT_GT(shown + c.sourceInterval, frame.absTime + 0.0005 - 1e-9) << "frame " << o;
        }
    }
}

// Where a 1x clip meets a 2x clip, the frames keep their step and the
// recording time moves on at the new speed from the edge.
TEST(ExportTimelineTest, ASpeedChangeKeepsTheFrameStep)
{
    const ExportLayout layout = layoutOf({{0, 1, std::nullopt}, {1, 3, 2.0}, {3, 4, std::nullopt}});
    FakeSource source = makeSource(0, 4, 1.0 / 60);
    RecordingSink sink;
    ExportTimeline(layout, 60, sink, {}).run(source);
    ASSERT_EQ(sink.frames.size(), 180u);
    EXPECT_NEAR(sink.frames[59].absTime, 59.0 / 60, 1e-9);
    EXPECT_NEAR(sink.frames[60].absTime, 1.0, 1e-9);
    EXPECT_NEAR(sink.frames[61].absTime, 1.0 + 2.0 / 60, 1e-9);
    EXPECT_NEAR(sink.frames[119].absTime, 3.0 - 2.0 / 60, 1e-9);
    EXPECT_NEAR(sink.frames[120].absTime, 3.0, 1e-9);
    EXPECT_NEAR(sink.frames[121].absTime, 3.0 + 1.0 / 60, 1e-9);
    EXPECT_NEAR(source.timeOf(sink.frames[61].image), 1.0 + 2.0 / 60, 1e-9);
}

TEST(ExportTimelineTest, DwellFreezesItsFrameAndShiftsTheRest)
{
    const ExportLayout layout = layoutOf({{0, 10, std::nullopt}}, {{4.0, 2.0}});
    FakeSource source = makeSource(0, 10, 1.0 / 30);
    RecordingSink sink;
    ExportTimeline(layout, 30, sink, {}).run(source);
    ASSERT_EQ(sink.frames.size(), 300u + 60u);
    // Frames 0 … 119 show 0 … 3.9667; then 60 dwell frames at 4.0 …
    const OutputFrame& firstDwell = sink.frames[120];
    EXPECT_NEAR(firstDwell.pts, 4.0, 1e-9);
    EXPECT_DOUBLE_EQ(firstDwell.absTime, 4.0);
    EXPECT_NEAR(source.timeOf(firstDwell.image), 4.0, 1e-9);
    EXPECT_NEAR(sink.frames[179].pts, 4.0 + 59.0 / 30, 1e-9);
    EXPECT_EQ(sink.frames[179].image, firstDwell.image);
    // … and the recording goes on from 4.0 at 6.0.
    EXPECT_NEAR(sink.frames[180].pts, 6.0, 1e-9);
    EXPECT_NEAR(sink.frames[180].absTime, 4.0, 1e-9);
    EXPECT_NEAR(sink.frames[181].absTime, 4.0 + 1.0 / 30, 1e-9);
}

TEST(ExportTimelineTest, DwellsDueTogetherAreWrittenInOrder)
{
    const ExportLayout layout = layoutOf({{0, 10, std::nullopt}}, {{4.02, 1.0}, {4.01, 0.5}});
    FakeSource source = makeSource(0, 5, 1.0 / 30);
    RecordingSink sink;
    ExportTimeline(layout, 30, sink, {}).run(source);
    // The pause at 4.01 covers 4.01 … 4.51 of the movie, the 0.01 s of
    // recording after it 4.51 … 4.52 (no frame falls there), the pause at
    // 4.02 4.52 … 5.52; both freeze the picture of 4.0.
    EXPECT_NEAR(sink.frames[120].absTime, 4.0, 1e-9);
    for (int o : {121, 135}) {
        EXPECT_DOUBLE_EQ(sink.frames[o].absTime, 4.01) << o;
        EXPECT_NEAR(source.timeOf(sink.frames[o].image), 4.0, 1e-9) << o;
    }
    for (int o : {136, 165}) {
        EXPECT_DOUBLE_EQ(sink.frames[o].absTime, 4.02) << o;
        EXPECT_NEAR(source.timeOf(sink.frames[o].image), 4.0, 1e-9) << o;
    }
    EXPECT_NEAR(sink.frames[166].absTime, 4.02 + (166.0 / 30 - 5.52), 1e-9);
    EXPECT_NEAR(source.timeOf(sink.frames[166].image), 4.0 + 1.0 / 30, 1e-9);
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
            ExportTimeline(layout, fps, sink, {}).run(source);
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
    ExportTimeline(layout, 30, sink, {}).run(source);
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
    // A million samples before the clip, none of them shown; reading
    // through them must stop at the next sample once cancelled.
    struct CancellingSource : ExportFrameSource {
        CancelToken token;
        int read = 0;
        std::optional<SourceFrame> next() override
        {
            if (++read == 5)
                token.cancel();
            return SourceFrame{VideoImage::allocate(1, 1), read * 0.001};
        }
    } source;
    const ExportLayout layout = layoutOf({{1000, 1002, std::nullopt}}, {{1001, 1}});
    RecordingSink sink;
    EXPECT_THROW(ExportTimeline(layout, 30, sink, source.token).run(source), ExportCancelled);
    EXPECT_EQ(source.read, 5);
}

} // namespace
} // namespace ostrel
