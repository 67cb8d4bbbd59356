/*
 * Passes the question to the shared CompositorWatch and keeps no state.
 */
#include "uikit/WindowCompositing.h"

#include "uikit/CompositorWatch.h"

namespace ostrel {

bool windowCompositingAvailable()
{
    return CompositorWatch::instance().isRunningNow();
}

} // namespace ostrel
