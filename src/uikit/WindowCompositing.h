#pragma once
// Whether translucent windows really show what lies beneath: on X11 only while
// a compositing manager owns the _NET_WM_CM_S<screen> selection. Without one,
// the kit draws its translucent fills opaque so nothing becomes unreadable.
// Asks the server each time; CompositorWatch announces changes.

namespace ostrel {

bool windowCompositingAvailable();

} // namespace ostrel
