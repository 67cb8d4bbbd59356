#pragma once
// The virtual camera's precomputed path, sampled every 1/60 s over the whole
// recording: zoom, the level it heads for, focus point (video fractions),
// the segment tilt pose and whether a sample is a hard cut. Built once from
// the zoom segments, the cursor track, the video's duration and the mapping
// from the output card to the video; lookups are then constant time and do
// not depend on earlier lookups, so the preview and the export at any frame
// rate and in any frame order see the same camera.
//
// Immutable after construction. One track is shared read-only
// (std::shared_ptr<const CameraTrack>) between the editor model's cache and
// every frame composer snapshot, and read from the main thread and export
// threads at once without locks. Construction never fails.
//
// Inputs are bounded: segments whose start or end is not finite are left
// out, and the path covers at most the video's duration plus a small margin,
// or, while the duration is unknown (0, or not finite, negative or longer
// than a day), the last pointer sample or segment end but at most a day, so
// a crafted project cannot ask for an impossible allocation. Lookups at
// times before 0 or not a number read time 0; times past the end read the
// last sample.

#include "compose/tracks/CameraSegment.h"
#include "platform/memory/HugePageAllocator.h"

#include <QPointF>

#include <cstddef>
#include <functional>
#include <vector>

namespace ostrel {

class CursorTrack;

class CameraTrack {
public:
    // A point of the visible card's unit square → video fractions.
    using CardToVideo = std::function<QPointF(QPointF)>;

    // One value per sample; an hour's column is megabytes, written once.
    using Column = std::vector<double, memory::HugePageAllocator<double>>;

    static constexpr double kPeriod = 1.0 / 60.0;
    // How far past the video's end the path may reach for late pointer
    // samples and segment ends.
    static constexpr double kDurationMarginSeconds = 2.0;
    static constexpr double kLongestDurationSeconds = 24.0 * 60 * 60;

    // segments: the timeline's zoom segments in any order (sorted stably by
    // start here); defaultLevel: the level of segments without their own;
    // track: optional, used only while constructing; cardToVideoUV: the
    // mapping through the editor's crop rectangle.
    CameraTrack(const std::vector<ZoomSegment>& segments, double defaultLevel, const CursorTrack* track,
        double durationSeconds, const CardToVideo& cardToVideoUV);
    // The same from segments whose fields are already resolved.
    CameraTrack(std::vector<CameraSegment> segments, const CursorTrack* track, double durationSeconds,
        const CardToVideo& cardToVideoUV);

    struct State {
        double zoom = 1;
        double zoomTarget = 1;
        QPointF focus{0.5, 0.5};
    };
    struct TiltPose {
        double w = 0;
        double x = 0;
        double y = 0;
        bool operator==(const TiltPose&) const = default;
    };

    // Zoom blended between samples except into a cut; target level unblended;
    // focus blended, also across a cut.
    State evaluate(double t) const;
    TiltPose tilt(double t) const;
    // True when a sample after the one at or before min(a, b), up to max(a, b),
    // is a cut. The two times may come in either order.
    bool hasCut(double a, double b) const;
    // Some segment has a tilt offset that is not 0.
    bool hasTiltPoses() const { return hasTiltPoses_; }

    std::size_t size() const { return zooms_.size(); }
    const Column& zooms() const { return zooms_; }
    const Column& targets() const { return targets_; }
    const Column& fx() const { return fx_; }
    const Column& fy() const { return fy_; }
    // Empty when no segment tilts (tilt() then reads the flat pose).
    const Column& tiltW() const { return tiltW_; }
    const Column& tiltPX() const { return tiltPX_; }
    const Column& tiltPY() const { return tiltPY_; }
    const std::vector<bool>& snaps() const { return snaps_; }

    // The number of samples that covers `seconds`; exposed for the bound.
    static std::size_t sampleCountFor(double durationSeconds, double lastPointerSeconds, double lastSegmentEnd);

private:
    struct Lookup {
        std::size_t i0 = 0;
        std::size_t i1 = 0;
        double f = 0;
        bool intoCut = false;
    };
    Lookup lookup(double t) const;
    double samplePosition(double t) const;

    Column zooms_;
    Column targets_;
    Column fx_;
    Column fy_;
    Column tiltW_;
    Column tiltPX_;
    Column tiltPY_;
    bool hasTiltPoses_ = false;
    std::vector<bool> snaps_;
};

} // namespace ostrel
