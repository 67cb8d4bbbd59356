#pragma once
// A recording's pointer log prepared for rendering and analysis: the pointer
// samples, clicks, recorded cursor images and cursor-shape changes, plus the
// recording's pixel scale, aspect ratio and, per sample, when the pointer last
// moved.
//
// Immutable after construction. One track is shared read-only
// (std::shared_ptr<const CursorTrack>) between the editor model, every frame
// composer snapshot, the zoom-segment generator and the camera track, and is
// read from the main thread and export threads at once without locks.
// Lookups never allocate and never fail: they clamp to the first or last
// sample. Sample times are expected not to decrease (the recorder writes them
// in order); the track neither sorts nor checks them.

#include "model/RecordingMetadata.h"

#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class CursorTrack {
public:
    // No track (nullptr) for metadata of the first format (version below 2)
    // or without pointer samples; the editor then works without one.
    static std::shared_ptr<const CursorTrack> fromMetadata(const RecordingMetadata& metadata);
    // The same, but the pointer samples (an hour's are megabytes) move into
    // the track instead of being copied: metadata.moves is left empty, and
    // everything else in metadata stays as it was. With no track the
    // samples stay where they were.
    static std::shared_ptr<const CursorTrack> takeFromMetadata(RecordingMetadata& metadata);

    // Recorded pixels per display point; 2 when the point width is not positive.
    static double videoScaleFor(std::int64_t displayWidth, std::int64_t displayPointWidth);
    // Width over height of the recorded frame; 16:9 when the height is not positive.
    static double videoAspectFor(std::int64_t displayWidth, std::int64_t displayHeight);

    // The distance between two positions measured in frame heights: the
    // horizontal difference is stretched by the frame's width-to-height ratio.
    static double aspectDistance(double x1, double y1, double x2, double y2, double aspect);

    // A step between consecutive samples longer than this counts as movement.
    static constexpr double kActivityThreshold = 0.0015;

    // The pointer samples as recorded: time and position.
    const MoveList& moves() const { return moves_; }
    const std::vector<Click>& clicks() const { return clicks_; }
    const std::vector<CursorShape>& cursorShapes() const { return cursorShapes_; }
    const std::vector<CursorShapeFrame>& shapeFrames() const { return shapeFrames_; }
    double videoScale() const { return videoScale_; }
    double videoAspect() const { return videoAspect_; }
    // The time of the latest sample at or before sample index at which the
    // pointer moved (the first sample counts as a move); index must be below
    // size().
    double lastActive(std::size_t index) const;
    std::size_t size() const { return moves_.size(); }

    // Index of the last sample whose time is <= t; -1 before the first sample.
    std::ptrdiff_t indexBefore(double t) const;
    // Position linearly interpolated between the samples around t.
    QPointF interpolated(double t) const;
    // Gaussian-weighted mean of the samples within 3 sigma of t; the plain
    // interpolated position for sigma <= 0.001 s.
    QPointF position(double t, double sigmaSeconds) const;
    // Index into cursorShapes() of the image showing at t (not checked
    // against the number of shapes), or none without shape frames.
    std::optional<std::int64_t> cursorShapeIndex(double t) const;

    // Construct through fromMetadata(); public only for std::make_shared.
    struct Key {
    private:
        Key() = default;
        friend class CursorTrack;
    };
    CursorTrack(Key, const RecordingMetadata& metadata, MoveList moves);

private:
    void computeLastActive();

    MoveList moves_;
    std::vector<Click> clicks_;
    std::vector<CursorShape> cursorShapes_;
    std::vector<CursorShapeFrame> shapeFrames_;
    double videoScale_ = 2.0;
    double videoAspect_ = 16.0 / 9.0;
    // Indices of the samples at which the pointer moved, rising, starting
    // with 0: a pointer rests most of the time, so this is a fraction of a
    // per-sample table. 32 bits hold the index of any sample a metadata
    // file can carry (it is refused above 512 MB, and a sample takes more
    // than a byte of it).
    std::vector<std::uint32_t> movedAt_;
};

} // namespace ostrel
