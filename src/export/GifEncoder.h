#pragma once
// Turns a movie into an endlessly looping animated GIF at the movie's pixel
// size: every decoded frame becomes a GIF frame shown from its own time,
// rounded to a grid of 1 ÷ fps seconds (an fps below 2 counts as 1), until
// the next one; of frames on one grid step the first is kept. Each frame
// has its own colour table made from its own pixels (libavfilter's
// palettegen and paletteuse, one frame at a time, so memory stays flat
// however long the movie is), and there is no global colour table.
//
// The GIF is written beside `output` and renamed over it when complete; a
// failure or cancellation leaves an existing file untouched.
//
// Thread: any one thread (the exporter's worker). Result: true when at least
// one frame was written and the file is in place; false when the movie has no
// readable video or no frame. Throws ExportCancelled (checked once per
// frame) and ExportFailure when decoding stops on an error or writing fails.

#include "export/CancelToken.h"

#include <QString>

namespace ostrel {

bool videoToGif(const QString& movie, const QString& output, int fps, const CancelToken& cancel);

} // namespace ostrel
