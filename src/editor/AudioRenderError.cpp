#include "editor/AudioRenderError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace ostrel {

AudioRenderError::AudioRenderError(Step step, const QString& message)
    : std::runtime_error(message.toStdString())
    , step_(step)
{
}

QString ffmpegErrorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

} // namespace ostrel
