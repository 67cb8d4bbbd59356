#pragma once
// The annotation and mask lanes: items may overlap and are bounded only by
// the recording's duration, with a minimum length of 0.3 s. A drag step is
// computed from the times held at the press.

#include "model/Annotation.h"
#include "model/MaskRegion.h"
#include "timeline/TimelineDrags.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace ostrel {

class LaneItemEdits {
public:
    LaneItemEdits() = delete;

    static constexpr double minimumSeconds = 0.3;

    // New start and end of an item held at s … e, moved by `delta` source
    // seconds in `zone`, kept within 0 … duration.
    static std::pair<double, double> dragged(LaneDragZone zone, double s, double e, double delta, double duration);

    static bool applyAnnDrag(std::vector<Annotation>& annotations, const AnnDrag& drag, double delta,
                             double duration);
    static bool applyMaskDrag(std::vector<MaskRegion>& masks, const MaskDrag& drag, double delta, double duration);

    // Drawing order: stably by start, the selected item last (on top).
    static std::vector<Annotation> annotationsZOrdered(const std::vector<Annotation>& annotations,
                                                       const std::optional<QUuid>& selected);
    static std::vector<MaskRegion> masksZOrdered(const std::vector<MaskRegion>& masks,
                                                 const std::optional<QUuid>& selected);
};

} // namespace ostrel
