/*
 * Looks up the composer's single rubber band and gives its offset only to its annotation.
 */
#include "canvas/CanvasMapper.h"

namespace ostrel {

std::optional<QSizeF> ComposerCanvasMapper::rubberBandOffset(const QUuid& annotationID) const
{
    if (composer_.rubberBand && composer_.rubberBand->id == annotationID)
        return composer_.rubberBand->offset;
    return std::nullopt;
}

} // namespace ostrel
