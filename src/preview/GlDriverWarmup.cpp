#include "preview/GlDriverWarmup.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>

#include <future>
#include <optional>
#include <thread>

namespace ostrel {

namespace {

bool makeThrowawayContext()
{
    QOpenGLContext context;
    return context.create();
}

struct WarmupWorker {
    std::thread thread;
    std::shared_future<bool> result;
    std::optional<bool> answer;
    // A process that ends without destroying its application (exit())
    // leaves the worker unjoined: it must not abort on the way out.
    ~WarmupWorker()
    {
        if (thread.joinable())
            thread.detach();
    }
};

WarmupWorker& warmupWorker()
{
    static WarmupWorker worker;
    return worker;
}

// The worker's context must be gone before the application's platform layer
// is: the application's destructor runs this before it tears that down.
void joinWarmupWorker()
{
    WarmupWorker& worker = warmupWorker();
    if (worker.thread.joinable())
        worker.thread.join();
}

} // namespace

void GlDriverWarmup::start()
{
    WarmupWorker& worker = warmupWorker();
    if (worker.result.valid() || worker.answer || !qApp)
        return;
    // Qt makes contexts on other threads on X11 (its GLX layer initialises
    // Xlib for threads); elsewhere the first context is left to its user.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    std::promise<bool> promise;
    worker.result = promise.get_future().share();
    worker.thread = std::thread([promise = std::move(promise)]() mutable { promise.set_value(makeThrowawayContext()); });
    qAddPostRoutine(joinWarmupWorker);
}

bool GlDriverWarmup::contextAvailable()
{
    WarmupWorker& worker = warmupWorker();
    if (!worker.answer)
        worker.answer = worker.result.valid() ? worker.result.get() : makeThrowawayContext();
    return *worker.answer;
}

bool GlDriverWarmup::isDone()
{
    const WarmupWorker& worker = warmupWorker();
    return !worker.result.valid() ||
           worker.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace ostrel
