#pragma once
// Pauses on the clip track: inserting one where the user clicks and moving
// one along its clip. A pause keeps its duration and never leaves the clip
// it started in.

#include "model/Clip.h"
#include "model/Dwell.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace ostrel {

class DwellEdits {
public:
    DwellEdits() = delete;

    static constexpr double insertedSeconds = 1.0;
    static constexpr double edgeMarginSeconds = 0.05;

    // Appends a 1 s pause at t when t lies more than 0.05 s inside a clip;
    // its id, or none when nothing was inserted.
    static std::optional<QUuid> insert(std::vector<Dwell>& dwells, const std::vector<Clip>& clips, double t);

    // Moves the pause `original` names by `outputSeconds` of the timeline
    // (converted at its clip's speed), kept 0.05 s inside that clip. False
    // when the pause or its clip is gone.
    static bool drag(std::vector<Dwell>& dwells, const std::vector<Clip>& clips, const Dwell& original,
                     double outputSeconds);

    // Removes the pause; clears `selected` when it named it.
    static bool remove(std::vector<Dwell>& dwells, const QUuid& id, std::optional<QUuid>& selected);
};

} // namespace ostrel
