#include "editor/PreparedMetadata.h"

#include "compose/tracks/ZoomSegmentGenerator.h"

#include <QFileInfo>

namespace ostrel {

PreparedMetadata PreparedMetadata::read(const QString& metadataPath)
{
    PreparedMetadata prepared;
    prepared.metadata = RecordingMetadata::read(metadataPath);
    if (!prepared.metadata)
        return prepared;
    prepared.folder = QFileInfo(metadataPath).absolutePath();
    // Nothing reads the samples from the record once the track holds them.
    prepared.cursorTrack = CursorTrack::takeFromMetadata(*prepared.metadata);
    if (prepared.cursorTrack)
        prepared.zoomSegments = ZoomSegmentGenerator::generate(*prepared.cursorTrack);
    return prepared;
}

} // namespace ostrel
