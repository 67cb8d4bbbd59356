#pragma once
// The export's container and codec choices. Transparent exports are written
// as ProRes 4444 with alpha in a MOV: no HEVC encoder available here writes
// alpha.

#include <QString>

namespace ostrel {

enum class ExportFileType { Mp4, Mov };
enum class ExportCodec { H264, ProRes4444 };

// "mp4" or "mov".
QString fileExtension(ExportFileType type);
// A short name for the codec as the user sees it ("H.264", "ProRes 4444 with alpha").
QString codecDisplayName(ExportCodec codec);
bool codecHasAlpha(ExportCodec codec);

} // namespace ostrel
