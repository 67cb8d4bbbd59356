// Clips and pauses of EditorModel: trim range, clamping, gaps, splitting,
// speed and the pauses that take effect. Clips are taken in list order.

#include "editor/EditorModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {

// Answers questions about the kept stretches of the video and cuts them in two. The queries scan
// clips_ in list order, so where two clips share an edge, the earlier one in the list answers.
// Only splitClip changes the clips, and it does so through setClips. With no clips the queries
// give neutral values, such as 0 for both trim ends and a speed of 1.
double EditorModel::trimStart() const
{
    return clips_.empty() ? 0 : clips_.front().start;
}

double EditorModel::trimEnd() const
{
    return clips_.empty() ? 0 : clips_.back().end;
}

double EditorModel::clampToClips(double t) const
{
    if (clips_.empty())
        return t > 0 ? t : 0;
    for (const Clip& clip : clips_) {
        if (clip.start <= t && t <= clip.end)
            return t;
    }
    // The nearest edge; on equal distances the edge met first wins.
    double best = clips_.front().start;
    // Infinity lets the first edge win the first comparison. With clips 0 to 2 and 4 to 6, a time
    // of 2.5 gives 2, and 3, equally far from 2 and 4, also gives 2.
    double distance = std::numeric_limits<double>::infinity();
    for (const Clip& clip : clips_) {
        for (const double edge : {clip.start, clip.end}) {
            const double d = std::abs(t - edge);
            if (d < distance) {
                best = edge;
                distance = d;
            }
        }
    }
    return best;
}

std::optional<double> EditorModel::nextClipStart(double t) const
{
    // A time within the tolerance of a clip counts as inside it, so a hairline gap causes no jump.
    for (const Clip& clip : clips_) {
        if (t >= clip.start - gapToleranceSeconds && t <= clip.end + gapToleranceSeconds)
            return std::nullopt;
    }
    // Takes the first later start in the list, which is the nearest one only while the clips are
    // in time order.
    for (const Clip& clip : clips_) {
        if (clip.start > t)
            return clip.start;
    }
    return std::nullopt;
}

void EditorModel::splitClip(double t)
{
    // The margin keeps both halves longer than splitMarginSeconds; a time nearer to an edge
    // changes nothing.
    const auto found = std::find_if(clips_.begin(), clips_.end(), [t](const Clip& clip) {
        return t > clip.start + splitMarginSeconds && t < clip.end - splitMarginSeconds;
    });
    if (found == clips_.end())
        return;
    const auto index = static_cast<std::size_t>(found - clips_.begin());
    // Copied before setClips changes the list, because found must not be used after that.
    const double end = found->end;

    // The left half is shortened before the right half is added, so the two never overlap.
    // Splitting 2 to 10 at 5 gives 2 to 5, then 5 to 10.
    std::vector<Clip> shortened = clips_;
    shortened[index].end = t;
    setClips(shortened);

    // The right half plays at normal speed whatever the left half's speed.
    std::vector<Clip> split = clips_;
    split.insert(split.begin() + static_cast<std::ptrdiff_t>(index) + 1, Clip{QUuid::createUuid(), t, end, {}});
    setClips(split);
}

double EditorModel::clipSpeed(double t) const
{
    for (const Clip& clip : clips_) {
        if (clip.start <= t && t <= clip.end)
            return clip.speed.value_or(1);
    }
    // A time in a gap or past the end takes the last clip's speed.
    return clips_.empty() ? 1 : clips_.back().speed.value_or(1);
}

std::vector<Dwell> EditorModel::activeDwells() const
{
    std::vector<Dwell> active;
    for (const Dwell& dwell : dwells_) {
        // A pause too close to a clip edge is left out of the result but stays in dwells_.
        const bool inside = std::any_of(clips_.begin(), clips_.end(), [&dwell](const Clip& clip) {
            return dwell.time > clip.start + pauseMarginSeconds && dwell.time < clip.end - pauseMarginSeconds;
        });
        if (inside)
            active.push_back(dwell);
    }
    // The stable sort keeps pauses at the same time in their stored order.
    std::stable_sort(active.begin(), active.end(), [](const Dwell& a, const Dwell& b) { return a.time < b.time; });
    return active;
}

} // namespace ostrel
