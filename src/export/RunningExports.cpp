#include "export/RunningExports.h"

#include <QPointer>
#include <QThread>

#include <algorithm>
#include <vector>

namespace ostrel {
namespace {

struct Worker {
    QPointer<QThread> thread; // deleted by itself once finished
    CancelToken cancel;
};

std::vector<Worker>& workers()
{
    static std::vector<Worker> list;
    return list;
}

// Forgets the workers whose threads have ended (or are gone).
void prune()
{
    std::erase_if(workers(), [](const Worker& worker) { return !worker.thread || worker.thread->isFinished(); });
}

} // namespace

void RunningExports::add(QThread* worker, const CancelToken& cancel)
{
    prune();
    workers().push_back({worker, cancel});
}

int RunningExports::count()
{
    prune();
    return int(workers().size());
}

void RunningExports::whenNoneRun(QObject* context, const std::function<void()>& ended)
{
    prune();
    for (const Worker& worker : workers()) {
        // Queued to the context's thread; a finished thread already counts
        // as finished while it emits.
        QObject::connect(worker.thread.data(), &QThread::finished, context, [ended] {
            if (RunningExports::count() == 0)
                ended();
        });
    }
}

void RunningExports::cancelAndWait()
{
    for (const Worker& worker : workers())
        worker.cancel.cancel();
    // Nothing here runs the event loop, so no finished thread is deleted
    // while it is waited for.
    for (const Worker& worker : workers()) {
        if (worker.thread)
            worker.thread->wait();
    }
    workers().clear();
}

} // namespace ostrel
