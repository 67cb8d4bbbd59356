#include "app/MovieStill.h"

#include "compose/compositor/FrameSnapshot.h"

#include <QHash>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace ostrel {
namespace {

constexpr double stillSeconds = 0.1;

QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> images;
    return images;
}

int& decodes()
{
    static int count = 0;
    return count;
}

QString key(const QString& moviePath, int maxPixels)
{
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

void MovieStill::request(const QString& moviePath, int maxPixels, QObject* context,
                         std::function<void(const QImage&)> done)
{
    const QImage hit = cached(moviePath, maxPixels);
    if (!hit.isNull()) {
        done(hit);
        return;
    }
    ++decodes();
    QPointer<QObject> guard(context);
    auto future = QtConcurrent::run([moviePath, maxPixels] {
        QImage frame = FrameSnapshot::decodeFrame(moviePath, stillSeconds);
        if (frame.isNull())
            return frame;
        if (frame.width() > maxPixels || frame.height() > maxPixels)
            frame = frame.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return frame;
    });
    future.then(context, [guard, moviePath, maxPixels, done = std::move(done)](const QImage& image) {
        if (!image.isNull())
            cache().insert(key(moviePath, maxPixels), image);
        if (guard)
            done(image);
    });
}

} // namespace ostrel
