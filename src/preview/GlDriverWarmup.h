#pragma once
// Loads the GL driver before anything needs it. The first OpenGL context a
// process makes loads the driver (on a software driver that is a large
// library and its screen set-up, a few hundred milliseconds); every later
// context reuses it. start() makes and drops a throwaway context on a worker
// thread at launch, so that the editor's first GL widget finds the driver
// ready instead of loading it on the main thread.
//
// Thread: start() and contextAvailable() on the GUI thread, after the
// application object exists. Once started, make GL contexts and GL windows
// on the GUI thread only after contextAvailable() has answered: Qt sets its
// GL layer up on first use, and the worker may be doing that meanwhile.
// Only X11 (xcb) makes contexts on a worker; on other platforms start() does
// nothing and contextAvailable() asks on the GUI thread.
// Failure: contextAvailable() is false when no OpenGL context can be made;
// nothing else reports.

namespace ostrel {

class GlDriverWarmup {
public:
    // Starts the worker once; later calls do nothing.
    static void start();
    // Whether an OpenGL context can be made. Waits for a started worker
    // (starting none), or makes a context here when none was started.
    static bool contextAvailable();
    // Whether the worker has finished (true also when none was started).
    static bool isDone();
};

} // namespace ostrel
