#include "timeline/TimelineState.h"

namespace ostrel {

TimelineState::TimelineState(QObject* parent)
    : QObject(parent)
{
}

void TimelineState::clearSelection()
{
    setSelectedClipIDs({});
    setSelectedSegmentID(std::nullopt);
    setSelectedAnnotationID(std::nullopt);
    setSelectedMaskID(std::nullopt);
    setSelectedDwellID(std::nullopt);
}

} // namespace ostrel
