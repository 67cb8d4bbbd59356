/*
 * Keeps the message as UTF-8 for what(), beside the failed step.
 */
#include "editor/AudioRenderError.h"

namespace ostrel {

AudioRenderError::AudioRenderError(Step step, const QString& message)
    : std::runtime_error(message.toStdString())
    , step_(step)
{
}

} // namespace ostrel
