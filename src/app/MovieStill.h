#pragma once
// Stills of screen movies for previews: the frame at 0.1 s, scaled to fit a
// square of maxPixels, and the movie's length, both read on a worker thread
// and kept for the life of the process per movie (and size), so a second
// look reads nothing. A request made while the same still is being read
// waits for that read. The result is kept even when the asker has gone.
// Call from the main thread; the callback runs there, only while context
// lives, with a null image when the movie cannot be read.

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace ostrel {

class MovieStill {
public:
    MovieStill() = delete;

    static void request(const QString& moviePath, int maxPixels, QObject* context,
                        std::function<void(const QImage&)> done);
    // The cached still, or a null image when none was decoded yet.
    static QImage cached(const QString& moviePath, int maxPixels);
    // The movie's length in seconds once a still of it was requested and
    // read; none before, or when it cannot be read.
    static std::optional<double> cachedSeconds(const QString& moviePath);
    // How many stills were decoded (not served from the cache) so far.
    static int decodeCount();
};

} // namespace ostrel
