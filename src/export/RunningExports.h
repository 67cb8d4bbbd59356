#pragma once
// Every export worker thread of the process, whichever tab started it (a
// closed tab's export runs on to its end). Quitting asks about them, and
// the application cancels them and waits for their threads before it ends,
// so no export is left composing with the GL driver or writing its file
// while the process goes. A cancelled worker removes its unfinished output
// on its way out.
//
// Main thread only. Waiting blocks the main thread, which the workers never
// wait for (their results go back by queued calls).

#include "export/CancelToken.h"

#include <functional>

class QObject;
class QThread;

namespace ostrel {

class RunningExports {
public:
    // A worker the exporter is about to start, and the token that stops it.
    // It counts until the thread has finished.
    static void add(QThread* worker, const CancelToken& cancel);
    // Workers still running.
    static int count();
    // Cancels every worker and returns once each thread has ended.
    static void cancelAndWait();
    // Calls ended on the main thread, through context's event loop, when a
    // worker running now ends and none is left (possibly more than once);
    // never once context is gone.
    static void whenNoneRun(QObject* context, const std::function<void()>& ended);
};

} // namespace ostrel
