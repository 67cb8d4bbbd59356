#pragma once
// Waits for a future in the event loop (main-thread hops, such as the screen
// recorder's, need it) without spinning, so figures hold only the work
// measured.

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

namespace ostrel::bench {

inline void waitFor(const QFuture<void>& future)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
}

} // namespace ostrel::bench
