#include "platform/media/DeviceMediaHandles.h"

namespace ostrel::media {

QString mediaError(const QString& what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1: %2").arg(what, QString::fromUtf8(text));
}

} // namespace ostrel::media
