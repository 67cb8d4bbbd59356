/*
 * Edits the clip list and the zoom segments in place, in source time. Selected ids are first
 * turned into list positions, so merging goes by the order of the list and not by the order of
 * selection. A refused edit leaves its list as it was, which lets the caller act on the result
 * alone.
 */
#include "timeline/ClipEdits.h"

#include "timeline/TimelineLayout.h"

#include <algorithm>

namespace ostrel {

namespace {

std::vector<int> selectedIndices(const std::vector<Clip>& clips, const QSet<QUuid>& selected)
{
    std::vector<int> indices;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (selected.contains(clips[i].id))
            indices.push_back(int(i));
    }
    return indices;
}

} // namespace

bool ClipEdits::clampZoomSegments(std::vector<ZoomSegment>& segments, double from, double to,
                                  std::optional<QUuid>& selected)
{
    // Written as a negated comparison so that a NaN bound is refused too, along with empty and
    // reversed ranges.
    if (!(to - from > 0.0001))
        return false;
    std::vector<ZoomSegment> kept;
    kept.reserve(segments.size());
    for (ZoomSegment segment : segments) {
        const double a = segment.start;
        const double b = segment.end;
        bool removed = false;
        if (a >= to || b <= from) {
            // untouched
        } else if (a >= from && b <= to) {
            removed = true;
        } else if (a < from) {
            // With the range 4 to 6, a segment 1 to 9 has 3 s on either side and becomes 1 to 4; a
            // segment 3 to 9 has 1 s before and 3 s after and becomes 6 to 9.
            if (b <= to || (from - a) >= (b - to))
                segment.end = from;
            else
                segment.start = to;
        } else {
            segment.start = to;
        }
        if (!removed && segment.end - segment.start < 0.05)
            removed = true;
        if (removed) {
            if (selected == segment.id)
                selected.reset();
            continue;
        }
        kept.push_back(segment);
    }
    if (kept == segments)
        return false;
    segments = std::move(kept);
    return true;
}

bool ClipEdits::split(std::vector<Clip>& clips, double t)
{
    for (std::size_t i = 0; i < clips.size(); ++i) {
        Clip& clip = clips[i];
        if (t > clip.start + TimelineLayout::minTrimLength && t < clip.end - TimelineLayout::minTrimLength) {
            Clip right;
            right.start = t;
            right.end = clip.end;
            // The left part is cut before the insert, which may move the clips and leave the
            // reference dangling.
            clip.end = t;
            clips.insert(clips.begin() + std::ptrdiff_t(i) + 1, right);
            return true;
        }
    }
    return false;
}

bool ClipEdits::canMerge(const std::vector<Clip>& clips, const QSet<QUuid>& selected)
{
    const std::vector<int> indices = selectedIndices(clips, selected);
    // Indices ascend without repeats, so they are adjacent exactly when span equals count: 2, 3, 4
    // spans 3, while 2, 4 spans 3 with only two clips. Testing the size first keeps back() off an
    // empty list.
    return indices.size() >= 2 && int(indices.size()) == indices.back() - indices.front() + 1;
}

std::optional<QUuid> ClipEdits::merge(std::vector<Clip>& clips, const QSet<QUuid>& selected)
{
    if (!canMerge(clips, selected))
        return std::nullopt;
    const std::vector<int> indices = selectedIndices(clips, selected);
    Clip merged;
    merged.start = clips[std::size_t(indices.front())].start;
    // Source time trimmed away between the merged clips comes back, since only the outer ends
    // count.
    merged.end = clips[std::size_t(indices.back())].end;
    clips.erase(clips.begin() + indices.front(), clips.begin() + indices.back() + 1);
    clips.insert(clips.begin() + indices.front(), merged);
    return merged.id;
}

} // namespace ostrel
