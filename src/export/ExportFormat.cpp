/*
 * Maps the container and codec choices to a file extension, a display name and whether alpha is
 * kept, with MP4 and H.264 as the fallbacks.
 */
#include "export/ExportFormat.h"

namespace ostrel {

QString fileExtension(ExportFileType type)
{
    return type == ExportFileType::Mov ? QStringLiteral("mov") : QStringLiteral("mp4");
}

QString codecDisplayName(ExportCodec codec)
{
    return codec == ExportCodec::ProRes4444 ? QStringLiteral("ProRes 4444 with alpha") : QStringLiteral("H.264");
}

bool codecHasAlpha(ExportCodec codec)
{
    return codec == ExportCodec::ProRes4444;
}

} // namespace ostrel
