#pragma once
// Rewrites a GIF so that it has no global colour table and every frame
// carries its own: FFmpeg's GIF writer puts the first frame's palette in the
// file header and gives later frames a table only when theirs differs.
// Streams block by block, so memory stays flat for long files.
//
// Failure: false when the input is not a well-formed GIF (the output is then
// incomplete and must be discarded) or when writing fails.

class QIODevice;

namespace ostrel {

bool moveGlobalPaletteToFrames(QIODevice& in, QIODevice& out);

} // namespace ostrel
