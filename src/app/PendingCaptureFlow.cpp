/*
 * Answers a request to record with a message through the given callback, or does nothing when that
 * is empty.
 */
#include "app/PendingCaptureFlow.h"

namespace ostrel {

PendingCaptureFlow::PendingCaptureFlow(std::function<void(const QString&)> tell)
    : tell_(std::move(tell))
{
}

void PendingCaptureFlow::begin()
{
    if (tell_)
        tell_(QStringLiteral("Recording is not available in this build of Ostrel yet."));
}

} // namespace ostrel
