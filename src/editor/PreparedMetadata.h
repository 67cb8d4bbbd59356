#pragma once
// A recording's metadata as read from its file, with the tracks built from
// it: the slow part of loading a recording (an hour of pointer samples is a
// file of many megabytes), which a tab does on a worker thread before it
// hands the result to its model on the main thread.

#include "compose/tracks/CursorTrack.h"
#include "model/RecordingMetadata.h"
#include "model/ZoomSegment.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

struct PreparedMetadata {
    // None when the file is missing or cannot be decoded. Its pointer
    // samples (moves) have moved into cursorTrack when there is one, and
    // are empty here then.
    std::optional<RecordingMetadata> metadata;
    // The folder the companion files are named in.
    QString folder;
    // Built from the pointer samples; none without them.
    std::shared_ptr<const CursorTrack> cursorTrack;
    // Generated from the cursor track, before the level of new segments is
    // applied (a setting the main thread reads).
    std::vector<ZoomSegment> zoomSegments;

    // Reads and builds; safe on any thread (touches no settings and no
    // model).
    static PreparedMetadata read(const QString& metadataPath);
};

} // namespace ostrel
