/*
 * Serves movie stills and lengths from process-wide tables and fills them from a worker thread.
 * request() answers at once from the cache or joins the list of waiters for its key, and the first
 * waiter starts the read. The worker only returns a Read; the continuation on the application
 * object's thread stores it and then calls the waiters. The tables have no lock, so they must stay
 * on that one thread.
 */
#include "app/MovieStill.h"

#include "compose/compositor/FrameSnapshot.h"
#include "platform/media/player/MediaItem.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <variant>
#include <vector>

namespace ostrel {
namespace {

constexpr double stillSeconds = 0.1;

QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> images;
    return images;
}

QHash<QString, double>& lengths()
{
    static QHash<QString, double> seconds;
    return seconds;
}

// The askers waiting for a still being read, by key.
struct Waiter {
    // Becomes null when the asker is destroyed, which is how its callback gets skipped.
    QPointer<QObject> context;
    std::function<void(const QImage&)> done;
};
QHash<QString, std::vector<Waiter>>& waiting()
{
    static QHash<QString, std::vector<Waiter>> waiters;
    return waiters;
}

// The two results are independent: either can be missing while the other is kept.
struct Read {
    QImage still;
    std::optional<double> seconds;
};

int& decodes()
{
    static int count = 0;
    return count;
}

QString key(const QString& moviePath, int maxPixels)
{
    // The size comes first, so the first colon always ends it and colons in a path cannot make two
    // keys equal.
    return QString::number(maxPixels) + QLatin1Char(':') + moviePath;
}

} // namespace

QImage MovieStill::cached(const QString& moviePath, int maxPixels)
{
    return cache().value(key(moviePath, maxPixels));
}

int MovieStill::decodeCount()
{
    return decodes();
}

std::optional<double> MovieStill::cachedSeconds(const QString& moviePath)
{
    const auto found = lengths().constFind(moviePath);
    return found == lengths().constEnd() ? std::nullopt : std::optional<double>(*found);
}

void MovieStill::request(const QString& moviePath, int maxPixels, QObject* context,
                         std::function<void(const QImage&)> done)
{
    const QImage hit = cached(moviePath, maxPixels);
    if (!hit.isNull()) {
        // Runs before request() returns, so the caller must be ready for its callback at that
        // point.
        done(hit);
        return;
    }
    const QString stillKey = key(moviePath, maxPixels);
    auto& waiters = waiting()[stillKey];
    waiters.push_back({context, std::move(done)});
    // A second asker finds two waiters here and leaves, because the first has already started the
    // read.
    if (waiters.size() > 1)
        return;
    ++decodes();
    auto future = QtConcurrent::run([moviePath, maxPixels] {
        Read read;
        const auto item = player::MediaItem::open(moviePath);
        if (const auto* opened = std::get_if<player::MediaItemPtr>(&item)) {
            const double seconds = (*opened)->info().durationSeconds;
            // Keeps NaN, infinite, zero and negative durations out of the length table.
            if (std::isfinite(seconds) && seconds > 0)
                read.seconds = seconds;
        }
        read.still = FrameSnapshot::decodeFrame(moviePath, stillSeconds);
        // Only ever shrinks: with maxPixels 320, a 1920 × 1080 frame becomes 320 × 180 and a 200 ×
        // 100 frame stays as it is.
        if (!read.still.isNull() && (read.still.width() > maxPixels || read.still.height() > maxPixels))
            read.still = read.still.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return read;
    });
    // Delivered in the application's context, not the asker's: the result
    // is kept even when the asker went away meanwhile.
    future.then(QCoreApplication::instance(), [moviePath, stillKey](const Read& read) {
        // A failed read is not cached, so a later request tries again.
        if (!read.still.isNull())
            cache().insert(stillKey, read.still);
        // Kept by path alone, so one read gives the length for all sizes.
        if (read.seconds)
            lengths().insert(moviePath, *read.seconds);
        // The list leaves the table before any callback runs, so a callback may request the same
        // still again without changing the list being walked.
        const std::vector<Waiter> waiters = waiting().take(stillKey);
        for (const Waiter& waiter : waiters) {
            if (waiter.context)
                waiter.done(read.still);
        }
    });
}

} // namespace ostrel
