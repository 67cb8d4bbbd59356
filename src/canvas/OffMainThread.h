#pragma once
// The editor tab's slow reads (metadata, movies, companion files) run on the
// thread pool and land back on the main thread through the event loop.

#include "platform/media/player/MediaItem.h"

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>

#include <functional>
#include <variant>

namespace ostrel {

// Runs `work` on the thread pool and hands its result to `done` on the main
// thread, unless `context` is gone by then (the tab closed first).
template <class Result>
void offMainThread(QObject* context, std::function<Result()> work, std::function<void(Result)> done)
{
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, done = std::move(done)] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

// The probed item for a file; null when it cannot be opened.
inline player::MediaItemPtr openMediaItem(const QString& path)
{
    auto opened = player::MediaItem::open(path);
    if (auto* item = std::get_if<player::MediaItemPtr>(&opened))
        return *item;
    return nullptr;
}

} // namespace ostrel
