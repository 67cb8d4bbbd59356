/*
 * Runs each export on a worker thread of its own and brings its progress and result back to the
 * main thread by queued calls, where the exporter's state changes and its signals are sent. A
 * movie takes one stage. A GIF takes two: a movie is written to a work file, and a second worker
 * then turns it into the GIF. Each stage has its own cancel token and is listed in RunningExports
 * before it starts. The exporter may be destroyed while a worker runs, so the queued calls check
 * for it first.
 */
#include "export/VideoExporter.h"

#include "export/ComposerSceneBuilder.h"
#include "export/ExportError.h"
#include "export/ExportPipeline.h"
#include "export/ExportTemporaries.h"
#include "export/GifEncoder.h"
#include "export/GpuFrameRenderer.h"
#include "export/PlainSceneBuilder.h"
#include "export/RunningExports.h"
#include "platform/desktop/PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QUuid>

#include <system_error>

namespace ostrel {

const QString VideoExporter::gifFailedMessage = QStringLiteral("GIF encoding failed.");

namespace {

// NotWritten is work that returned false without throwing. Only the GIF stage can end so, as the
// movie stage returns true or throws.
enum class StageEnd { Written, NotWritten, Cancelled, Failed };

// Shared by the two ways a thread can be refused: the worker itself in started(), and a thread the
// export starts later, caught in outcomeOf().
QString threadRefusedMessage()
{
    return ExportError::outOfMemory(QStringLiteral("Could not start the export's threads")).message();
}

// Runs one stage and sorts how it ended, with the failure's message.
template <typename Work>
std::pair<StageEnd, QString> outcomeOf(Work&& work)
{
    // Turns exceptions into values, because one that left the worker's function would end the
    // process. The first matching handler wins, so the particular types stand before
    // std::exception.
    try {
        return {work() ? StageEnd::Written : StageEnd::NotWritten, QString()};
    } catch (const ExportCancelled&) {
        return {StageEnd::Cancelled, QString()};
    } catch (const ExportFailure& failure) {
        return {StageEnd::Failed, failure.message()};
    } catch (const std::bad_alloc&) {
        return {StageEnd::Failed, QStringLiteral("Not enough memory to export.")};
    } catch (const std::system_error& error) {
        // A thread of the export that could not start: no room for its stack.
        if (error.code() == std::errc::resource_unavailable_try_again)
            return {StageEnd::Failed, threadRefusedMessage()};
        return {StageEnd::Failed, QString::fromLocal8Bit(error.what())};
    } catch (const std::exception& error) {
        return {StageEnd::Failed, QString::fromLocal8Bit(error.what())};
    }
}

// The export's scenes: the editor's look from its composer, or the plain
// recording when the settings carry none.
std::unique_ptr<ExportSceneBuilder> sceneBuilder(const ExportSettings& settings, const ExportRenderSize& size,
                                                 GlCompositor& compositor)
{
    // Without a composer, the codec alone decides whether the background is clear or black.
    if (!settings.composer)
        return std::make_unique<PlainSceneBuilder>(size.canvas, size.video, codecHasAlpha(settings.codec));
    ComposerSceneBuilder::Inputs inputs{*settings.composer, settings.fps, settings.alwaysPointerCursor,
                                        settings.cameraPath, settings.cameraOffset};
    return std::make_unique<ComposerSceneBuilder>(std::move(inputs), compositor);
}

// Starts a worker; false when the system refused the thread (no room for
// its stack, too many threads), which is then gone and never runs.
bool started(QThread* worker)
{
    worker->start();
    // A thread that started is running or, however short its work, finished.
    if (worker->isRunning() || worker->isFinished())
        return true;
    // A thread that did not start sends no finished signal, so the connected deleteLater would not
    // run. The caller must not use the pointer after false.
    delete worker;
    return false;
}

// The GL context is made here on the main thread (X11 surfaces are made
// there) and handed to the worker, which composes every frame with it.
ExportRendererFactory gpuRenderers(const ExportSettings& settings, QThread* worker)
{
    std::shared_ptr<GpuDevice> device = GpuDevice::createOffscreen();
    // A missing device is not reported here: the factory returns a null renderer, which the
    // pipeline meets on the worker.
    if (!device)
        return [](const ExportRenderSize&) { return std::unique_ptr<ExportFrameRenderer>(); };
    // Handed over before the worker starts, while this thread still has the device.
    device->moveToThread(worker);
    // The factory shares ownership of the device, which is why startMovie() empties it on the
    // worker when the run ends.
    return [device, settings](const ExportRenderSize& size) -> std::unique_ptr<ExportFrameRenderer> {
        return GpuFrameRenderer::create(device, size, settings.fps, [&](GlCompositor& compositor) {
            return sceneBuilder(settings, size, compositor);
        });
    };
}

} // namespace

VideoExporter::VideoExporter(QObject* parent) : QObject(parent) {}

VideoExporter::~VideoExporter() = default;

void VideoExporter::setExporting(bool exporting)
{
    if (isExporting_ == exporting)
        return;
    isExporting_ = exporting;
    emit isExportingChanged(exporting);
}

void VideoExporter::setProgress(double progress)
{
    if (progress_ == progress)
        return;
    progress_ = progress;
    emit progressChanged(progress);
}

void VideoExporter::setErrorMessage(std::optional<QString> message)
{
    if (errorMessage_ == message)
        return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void VideoExporter::cancel()
{
    // Only asks the stage to stop. The exporter stays in its exporting state until the worker's
    // result is delivered.
    if (task_)
        task_->cancel();
    if (gifTask_)
        gifTask_->cancel();
}

void VideoExporter::exportMovie(const QString& input, const QString& output, const ExportSettings& settings)
{
    startMovie(input, output, settings, [this](bool written) { emit finished(written); });
}

void VideoExporter::startMovie(const QString& input, const QString& output, const ExportSettings& settings,
                               std::function<void(bool)> done)
{
    const CancelToken cancel;
    task_ = cancel;
    setExporting(true);
    setProgress(0);
    setErrorMessage(std::nullopt);
    QPointer<VideoExporter> self(this);
    // Called on the worker. The call is posted to qApp, which outlives the exporter, and self is
    // looked at only once it runs on the main thread.
    auto progress = [self](double value) {
        QMetaObject::invokeMethod(
            qApp, [self, value] {
                if (self)
                    self->setProgress(value);
            },
            Qt::QueuedConnection);
    };
    auto deliver = [self, done = std::move(done)](StageEnd outcome, const QString& message) {
        if (!self)
            return;
        // The state is settled before done is called, since done may start the GIF stage, which
        // sets a new token and exporting again. A cancelled run sets no message and reports false.
        self->task_.reset();
        if (outcome == StageEnd::Failed)
            self->setErrorMessage(message);
        self->setExporting(false);
        done(outcome == StageEnd::Written);
    };
    // The worker's function needs the factory, and making the factory needs the worker. The shared
    // holder breaks the circle: it is captured empty and filled before the thread starts.
    auto factoryHolder = std::make_shared<ExportRendererFactory>();
    QThread* worker = QThread::create([=] {
        const auto [outcome, message] = outcomeOf([&] {
            // Failure and cancelling leave the pipeline as exceptions, so a plain return counts as
            // written.
            ExportPipeline::run(input, output, settings, *factoryHolder, progress, cancel);
            return true;
        });
        // The GL context belongs to this thread: release it here.
        *factoryHolder = {};
        QMetaObject::invokeMethod(qApp, [deliver, outcome, message] { deliver(outcome, message); },
                                  Qt::QueuedConnection);
    });
    *factoryHolder = rendererSetup_ ? rendererSetup_(settings, worker) : gpuRenderers(settings, worker);
    // Connected before the start, as a short run could finish before a later connection was made.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    RunningExports::add(worker, cancel);
    if (started(worker))
        return;
    // Nothing ran and nothing was written; the failure comes as a finished
    // export's does, after this call.
    *factoryHolder = {};
    QMetaObject::invokeMethod(qApp, [deliver] { deliver(StageEnd::Failed, threadRefusedMessage()); },
                              Qt::QueuedConnection);
}

QString VideoExporter::gifWorkFolder()
{
    // Falls back to the system's temporary folder when there is no private one. Work files left
    // there are not swept by removeLeftovers().
    const QString folder = PrivateFolder::temporary(QStringLiteral("export"));
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

namespace {

// Ties the names exportGif() makes to the pattern removeLeftovers() deletes; the two must stay in
// step.
const QString kGifWorkPrefix = QStringLiteral("ostrel-gif-");

} // namespace

// Deletes every work movie whose name matches, including one still in use, so it has to run while
// no GIF export does.
void VideoExporter::removeLeftovers()
{
    ExportTemporaries::removeLeftovers();
    // Only a private folder of ours holds nothing but our own work files.
    const QString folder = PrivateFolder::temporary(QStringLiteral("export"));
    if (folder.isEmpty())
        return;
    const QDir work(folder);
    for (const QString& name : work.entryList({kGifWorkPrefix + QStringLiteral("*.mp4")}, QDir::Files))
        QFile::remove(work.filePath(name));
}

void VideoExporter::exportGif(const QString& input, const QString& output, const ExportSettings& settings)
{
    // The intermediate movie keeps the look and frame rate of the settings but is H.264 in MP4
    // without sound, which a GIF could not carry.
    ExportSettings movieSettings = settings;
    movieSettings.fileType = ExportFileType::Mp4;
    movieSettings.codec = ExportCodec::H264;
    movieSettings.audioTracks.clear();
    // A new UUID for each export keeps GIF exports that run at the same time out of each other's
    // files.
    const QString movie = QDir(gifWorkFolder()).filePath(
        kGifWorkPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".mp4");
    const int fps = settings.fps;
    QPointer<VideoExporter> self(this);
    startMovie(input, movie, movieSettings, [self, movie, output, fps](bool written) {
        if (!written || !self) {
            QFile::remove(movie);
            if (self)
                emit self->finished(false);
            return;
        }
        self->startGif(movie, output, fps);
    });
}

void VideoExporter::startGif(const QString& movie, const QString& output, int fps)
{
    // A fresh token, kept apart from the movie's, so cancel() reaches whichever stage is running.
    // This stage reports no progress, so the movie's last value stays.
    const CancelToken cancel;
    gifTask_ = cancel;
    setExporting(true);
    QPointer<VideoExporter> self(this);
    auto deliver = [self](StageEnd outcome, const QString& message) {
        if (!self)
            return;
        self->gifTask_.reset();
        // A false return brings no text of its own, hence the fixed message. Cancelling sets none.
        if (outcome == StageEnd::NotWritten)
            self->setErrorMessage(gifFailedMessage);
        else if (outcome == StageEnd::Failed)
            self->setErrorMessage(message);
        self->setExporting(false);
        emit self->finished(outcome == StageEnd::Written);
    };
    QThread* worker = QThread::create([=] {
        const auto [outcome, message] = outcomeOf([&] { return videoToGif(movie, output, fps, cancel); });
        // Reached after failure and cancelling too, because outcomeOf() has caught the exception.
        // It comes before the result is posted, so the work file is dealt with by the time
        // finished is sent.
        QFile::remove(movie);
        QMetaObject::invokeMethod(qApp, [deliver, outcome, message] { deliver(outcome, message); },
                                  Qt::QueuedConnection);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    RunningExports::add(worker, cancel);
    if (started(worker))
        return;
    // The worker that would have removed the movie did not run.
    QFile::remove(movie);
    QMetaObject::invokeMethod(qApp, [deliver] { deliver(StageEnd::Failed, threadRefusedMessage()); },
                              Qt::QueuedConnection);
}

} // namespace ostrel

#include "moc_VideoExporter.cpp"
