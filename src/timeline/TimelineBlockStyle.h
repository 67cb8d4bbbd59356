#pragma once
// The corner radii and insets of what the timeline's rows draw, named by
// what they shape: each row and each kind of block has its own, so that a
// change to one (the zoom lane's blocks, say) leaves the others as they are.

namespace ostrel {

// A block on one of the lanes under the clip track.
struct LaneBlockStyle {
    double cornerRadius = 0;
    double contentInset = 0; // between the block's sides and its icon and text
};

struct TimelineBlockStyle {
    TimelineBlockStyle() = delete;

    // The clip track's background, and the reach a dragged clip edge shows on it.
    static constexpr double trackCornerRadius = 10;
    // A clip's block; its fades are cut to the same shape.
    static constexpr double clipCornerRadius = 10;
    // The enter and exit holds at the ends of the clip track.
    static constexpr double holdCornerRadius = 10;
    // A pause's block and its selection ring.
    static constexpr double dwellCornerRadius = 6;
    // The background of the zoom, annotation and mask lanes.
    static constexpr double laneCornerRadius = 10;
    // The playhead's time above the ruler.
    static constexpr double playheadPillRadius = 6;

    static constexpr LaneBlockStyle zoomBlock{10, 12};
    static constexpr LaneBlockStyle annotationBlock{10, 12};
    static constexpr LaneBlockStyle maskBlock{10, 12};
};

} // namespace ostrel
