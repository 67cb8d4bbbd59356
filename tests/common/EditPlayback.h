#pragma once
// A recording for hearing the editor play an edit, shared by the canvas
// tests and the playback benchmark: an 8 s screen movie whose system audio is
// a tone, and an edit of it with every kind of join. The tone's pitch tells
// which stretch of the source is heard: each stretch between the edit's
// joins has a pitch of its own. Header only; needs the ffmpeg command.

#include "editor/EditorModel.h"
#include "model/RecordingMetadata.h"

#include <QProcess>
#include <QString>
#include <QUuid>

#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel::test {

// The stretches of the tone recording between the joins of
// editWithEveryKindOfJoin, each a steady tone at its own pitch. Every
// boundary falls where both pitches are at a whole number of periods, so the
// tone never jumps there; the cut gap and what lies past the edit's end are
// pitched far from the rest, so that no mix of two played stretches sounds
// like them.
struct ToneStretch {
    double fromSeconds;
    double toSeconds;
    int hertz;
    const char* name;
};
inline constexpr ToneStretch toneStretches[] = {
    {0, 1.5, 500, "1x before 2x"},
    {1.5, 3, 600, "2x"},
    {3, 4, 700, "1x after 2x"},
    {4, 5, 1400, "the cut gap"},
    {5, 5.75, 800, "before the pause"},
    {5.75, 6.5, 900, "after the pause"},
    {6.5, 8, 1600, "past the edit's end"},
};
inline constexpr int cutStretch = 3;
inline constexpr int beforePauseStretch = 4;
inline constexpr int afterPauseStretch = 5;
inline constexpr int pastEndStretch = 6;

// The screen movie's path ("tone.mov" in `folder`, with "tone system.m4a"
// and "tone.json" beside it); empty when it cannot be made within `waitMs`.
inline QString makeToneRecording(const QString& folder, int waitMs)
{
    const QString screen = folder + "/tone.mov";
    QProcess movie;
    movie.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=8",
                           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "mov", screen});
    // The pitch at time t, stretch by stretch.
    QString hertz = QString::number(toneStretches[std::size(toneStretches) - 1].hertz);
    for (size_t i = std::size(toneStretches) - 1; i-- > 0;)
        hertz = QStringLiteral("if(lt(t\\,%1)\\,%2\\,%3)")
                    .arg(toneStretches[i].toSeconds)
                    .arg(toneStretches[i].hertz)
                    .arg(hertz);
    QProcess tone;
    tone.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                          QStringLiteral("aevalsrc=0.125*sin(2*PI*t*%1):s=48000:d=8").arg(hertz), "-c:a", "aac",
                          folder + "/tone system.m4a"});
    for (QProcess* made : {&movie, &tone})
        if (!made->waitForFinished(waitMs) || made->exitCode() != 0)
            return {};
    RecordingMetadata metadata;
    metadata.displayWidth = 320;
    metadata.displayHeight = 180;
    metadata.systemAudioFile = "tone system.m4a";
    return metadata.write(folder + "/tone.json") ? screen : QString();
}

// 1.5 s at 1×, 1.5 s at 2×, 1 s at 1× (1× meets 2× and 2× meets 1×), a gap
// of 1 s, then 1.5 s with a pause of `pauseSeconds` in its middle: 4 s of
// sound, the pause, 0.75 s.
inline void editWithEveryKindOfJoin(EditorModel& model, double pauseSeconds)
{
    model.setClips({Clip{QUuid::createUuid(), 0, 1.5, {}}, Clip{QUuid::createUuid(), 1.5, 3, 2.0},
                    Clip{QUuid::createUuid(), 3, 4, {}}, Clip{QUuid::createUuid(), 5, 6.5, {}}});
    model.setDwells({Dwell{QUuid::createUuid(), 5.75, pauseSeconds}});
}

// A stretch of the tone heard in a recording (48 kHz interleaved stereo):
// which one (an index into toneStretches), from which frame, for how many.
struct HeardStretch {
    int stretch;
    size_t firstFrame;
    size_t frames;
};

// The stretches of the tone a recording holds, in the order heard, from the
// left channel: each run of at least `minimumPeriods` periods in a row at one
// stretch's pitch (within 30 Hz). A period that a join, a pause or a break
// cuts short belongs to no stretch and ends a run.
inline std::vector<HeardStretch> heardStretches(const std::vector<float>& samples, int minimumPeriods = 8,
                                                float threshold = 0.01f)
{
    constexpr double sampleRate = 48000;
    const size_t frames = samples.size() / 2;
    auto left = [&](size_t i) { return samples[i * 2]; };
    std::vector<HeardStretch> heard;
    std::optional<double> lastRise; // where the tone last crossed zero upwards, in frames
    float peak = 0;
    int runStretch = -1;
    int runPeriods = 0;
    double runStart = 0;
    auto endRun = [&](double at) {
        if (runStretch >= 0 && runPeriods >= minimumPeriods)
            heard.push_back({runStretch, size_t(runStart), size_t(at - runStart)});
        runStretch = -1;
        runPeriods = 0;
    };
    for (size_t i = 1; i < frames; ++i) {
        peak = std::max(peak, std::abs(left(i)));
        if (!(left(i - 1) < 0 && left(i) >= 0))
            continue;
        const double rise = double(i - 1) + double(left(i - 1)) / double(left(i - 1) - left(i));
        int stretch = -1;
        if (lastRise && peak > threshold) {
            const double hertz = sampleRate / (rise - *lastRise);
            for (int s = 0; s < int(std::size(toneStretches)); ++s)
                if (std::abs(hertz - toneStretches[s].hertz) <= 30)
                    stretch = s;
        }
        if (stretch != runStretch || stretch < 0) {
            endRun(lastRise.value_or(rise));
            runStretch = stretch;
            runStart = lastRise.value_or(rise);
        }
        if (stretch >= 0)
            ++runPeriods;
        lastRise = rise;
        peak = 0;
    }
    endRun(lastRise.value_or(0));
    return heard;
}

// The pause's silence in a recording of editWithEveryKindOfJoin played:
// the silence of at least `minimumFrames` after the last stretch heard
// before the pause and before the first heard after it, as (first frame,
// length); none when either side was not heard or nothing that long lies
// between them.
inline std::optional<std::pair<size_t, size_t>> pauseSilence(const std::vector<float>& samples,
                                                             const std::vector<HeardStretch>& heard,
                                                             size_t minimumFrames, float threshold = 0.01f)
{
    std::optional<size_t> beforeEnds;
    std::optional<size_t> afterStarts;
    for (const HeardStretch& h : heard) {
        if (h.stretch <= beforePauseStretch)
            beforeEnds = h.firstFrame + h.frames;
        else if (!afterStarts)
            afterStarts = h.firstFrame;
    }
    if (!beforeEnds || !afterStarts || *afterStarts < *beforeEnds)
        return std::nullopt;
    std::optional<std::pair<size_t, size_t>> longest;
    size_t run = 0;
    for (size_t i = *beforeEnds; i < *afterStarts && i < samples.size() / 2; ++i) {
        run = std::abs(samples[i * 2]) <= threshold ? run + 1 : 0;
        if (run >= minimumFrames && (!longest || run > longest->second))
            longest = std::pair{i + 1 - run, run};
    }
    return longest;
}

} // namespace ostrel::test
