/*
 * Carries an export through its stages, with stage_ as the guard that decides which calls and
 * answers count. exportNow settles the target; start checks disk space, snapshots the editor into
 * settings_ and sends the processing of unmuted audio to a worker; audioPicked puts the result
 * into settings_ and startExporter hands over to the backend. The backend's finished signal leads
 * through exporterFinished to deliver, which ends the run. A GIF, or an export with no unmuted
 * track to include, skips the audio stage. generation_ ties a worker's result to the run that
 * asked for it.
 */
#include "chrome/ExportRun.h"

#include "chrome/ExportBackend.h"
#include "chrome/ExportDelivery.h"
#include "chrome/ExportPlan.h"
#include "chrome/ExportRoom.h"
#include "editor/AudioProfileRenderer.h"
#include "editor/AudioTrack.h"
#include "editor/AudioRenderError.h"
#include "editor/EditorModel.h"
#include "export/VideoExporter.h"
#include "platform/desktop/AppSettings.h"
#include "platform/desktop/PrivateFolder.h"
#include "uikit/Toast.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace ostrel {
namespace {

const QString directoryKey = QStringLiteral("exportDirectory");
const QString successSymbol = QStringLiteral("checkmark.circle.fill");

QString startingFolder()
{
    const QString stored = AppSettings::value(directoryKey).toString();
    if (!stored.isEmpty() && QFileInfo::exists(stored))
        return stored;
    // The desktop's videos folder, made when a fresh account lacks it.
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QDir().mkpath(videos))
        return videos;
    return QDir::homePath();
}

} // namespace

// What the worker hands back: one entry in tracks per source, in the same order, unless it was
// cancelled part way.
struct ExportRun::AudioPick {
    std::vector<ExportAudioTrack> tracks;
    QStringList unprocessed; // titles of the tracks whose processing failed
};

ExportRun::ExportRun(ExportBackend& backend, ExportDelivery& delivery, QObject* parent)
    : QObject(parent)
    , backend_(backend)
    , delivery_(delivery)
{
    connect(&backend_, &ExportBackend::stateChanged, this, &ExportRun::stateChanged);
    connect(&backend_, &ExportBackend::finished, this, &ExportRun::exporterFinished);
}

ExportRun::~ExportRun()
{
    // The worker is not waited for. It holds its own copies of the sources and a share of the
    // flag, so it can outlive the run and stops before its next track.
    if (audioCancel_)
        *audioCancel_ = true;
}

double ExportRun::progress() const
{
    return stage_ == Stage::Exporting ? backend_.progress() : 0.0;
}

std::optional<QString> ExportRun::errorMessage() const
{
    if (error_)
        return error_;
    return backend_.errorMessage();
}

void ExportRun::exportNow(QWidget* dialogParent, const Recording& recording, EditorModel& editor, QSizeF videoSize,
                          const ExportChoices& choices)
{
    if (busy())
        return;
    // After the busy check, so an ignored press stores nothing, and before the file dialog, so the
    // choices stay even when that is dismissed.
    choices.remember();
    error_.reset();
    if (choices.destination == ExportDestination::Clipboard) {
        const QString target = clipboardTarget(recording, choices.container);
        if (target.isEmpty()) {
            fail(QStringLiteral("No private folder could be made for the copied export."));
            return;
        }
        start(recording, editor, videoSize, choices, target);
        return;
    }
    // Busy while the panel is open too, so nothing starts a second run.
    setStage(Stage::ChoosingFile);
    const std::optional<QString> target = delivery_.chooseTarget(
        dialogParent, exportFileName(recording, choices.container), startingFolder(), choices.container);
    if (!target || target->isEmpty()) {
        setStage(Stage::Idle);
        return;
    }
    const QString path = ExportChoices::withSuffix(*target, choices.container);
    // Stored before the export begins, so the next dialog starts from this folder even if this run
    // fails.
    AppSettings::setValue(directoryKey, QFileInfo(path).absolutePath());
    start(recording, editor, videoSize, choices, path);
}

void ExportRun::start(const Recording& recording, EditorModel& editor, QSizeF videoSize,
                      const ExportChoices& choices, const QString& target)
{
    // Checked before the run's fields change. On a shortage, fail also ends the ChoosingFile stage
    // that a file export is in by now.
    if (const std::optional<QString> shortage = ExportRoom::shortage(roomNeeded(editor, choices, videoSize, target))) {
        fail(*shortage);
        return;
    }
    ++generation_;
    input_ = recording.moviePath;
    target_ = target;
    destination_ = choices.destination;
    gif_ = choices.container == ExportContainer::Gif;
    settings_ = makeSettings(editor, choices, videoSize);
    if (gif_) {
        startExporter();
        return;
    }

    std::vector<AudioTrackSource> sources;
    if (choices.includeAudio) {
        for (const AudioTrack& track : editor.audioTracks()) {
            if (!track.muted)
                sources.push_back({track.path, audioTrackTitle(track.kind), track.profile, track.offset, track.volume});
        }
    }
    if (sources.empty()) {
        settings_.audioTracks.clear();
        startExporter();
        return;
    }

    setStage(Stage::RenderingAudio);
    // Shared with the worker, which keeps the flag alive after audioCancel_ is reset or the run is
    // gone.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    audioCancel_ = cancelled;
    const unsigned generation = generation_;
    auto* watcher = new QFutureWatcher<AudioPick>(this);
    // Connected before setFuture so that a quick finish is not missed. deleteLater waits for the
    // event loop, so result() can still be read after it.
    connect(watcher, &QFutureWatcher<AudioPick>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        audioPicked(watcher->result(), generation);
    });
    // One track after another: each render already uses the machine fully.
    watcher->setFuture(QtConcurrent::run([sources, cancelled] {
        AudioPick pick;
        for (const AudioTrackSource& source : sources) {
            if (*cancelled)
                return pick;
            QString path;
            try {
                path = AudioProfileRenderer::renderedPath(source.path, source.profile);
            } catch (const AudioRenderError&) {
                // The track's own sound is better than no export at all.
                path = source.path;
                pick.unprocessed.push_back(source.title);
            }
            pick.tracks.push_back({path, source.offset, source.volume});
        }
        return pick;
    }));
}

std::vector<ExportRoom::Need> ExportRun::roomNeeded(const EditorModel& editor, const ExportChoices& choices,
                                                     QSizeF videoSize, const QString& target)
{
    // A GIF needs the estimate twice. When the target and the work folder share a disk, a 50 MB
    // estimate makes ExportRoom ask for 100 MB there.
    const qint64 estimate = ExportPlan::of(choices, editor, videoSize).estimatedBytes;
    const bool copied = choices.destination == ExportDestination::Clipboard;
    std::vector<ExportRoom::Need> needs{
        {QFileInfo(target).absolutePath(), estimate,
         copied ? QStringLiteral("the temporary folder")
                : QStringLiteral("\u201C%1\u201D").arg(QFileInfo(QFileInfo(target).absolutePath()).fileName())}};
    // A GIF is made from a movie written to the temporary folder first.
    if (choices.container == ExportContainer::Gif)
        needs.push_back({VideoExporter::gifWorkFolder(), estimate, QStringLiteral("the temporary folder")});
    return needs;
}

void ExportRun::audioPicked(const AudioPick& pick, unsigned generation)
{
    // cancel() moves generation_ on, so a result asked for at 1 is dropped at 2. The stage alone
    // would not do: a newer run may be rendering audio by then.
    if (generation != generation_ || stage_ != Stage::RenderingAudio)
        return; // cancelled meanwhile
    audioCancel_.reset();
    settings_.audioTracks = pick.tracks;
    startExporter();
    if (!pick.unprocessed.isEmpty())
        Toast::show(QStringLiteral("%1 exported without its audio processing").arg(pick.unprocessed.join(QStringLiteral(", "))),
                    QStringLiteral("exclamationmark.triangle"));
}

void ExportRun::startExporter()
{
    // Set before the backend is called, since exporterFinished ignores an answer that comes in any
    // other stage.
    setStage(Stage::Exporting);
    if (gif_)
        backend_.exportGif(input_, target_, settings_);
    else
        backend_.exportMovie(input_, target_, settings_);
}

void ExportRun::exporterFinished(bool written)
{
    if (stage_ != Stage::Exporting)
        return;
    // No message is set here; errorMessage() falls back to the backend's, as exportNow cleared
    // error_ at the start.
    if (!written) {
        setStage(Stage::Idle);
        return;
    }
    deliver();
}

void ExportRun::deliver()
{
    // A copy, because the stage is Idle when succeeded goes out and a listener that starts another
    // run would overwrite target_.
    const QString path = target_;
    if (destination_ == ExportDestination::Clipboard) {
        if (!delivery_.copyFile(path)) {
            fail(QStringLiteral("The export could not be put on the clipboard."));
            return;
        }
        setStage(Stage::Idle);
        emit succeeded(path);
        Toast::show(QStringLiteral("Copied to clipboard"), successSymbol);
        return;
    }
    setStage(Stage::Idle);
    emit succeeded(path);
    Toast::show(QStringLiteral("Exported ") + QFileInfo(path).fileName(), successSymbol);
    delivery_.reveal(path);
}

void ExportRun::cancel()
{
    switch (stage_) {
    case Stage::Idle:
    case Stage::ChoosingFile:
        return;
    case Stage::RenderingAudio:
        // The render under way stops at the next track; its result is dropped.
        if (audioCancel_)
            *audioCancel_ = true;
        audioCancel_.reset();
        ++generation_;
        setStage(Stage::Idle);
        break;
    case Stage::Exporting:
        // The exporter answers with finished(false), which ends the stage.
        backend_.cancel();
        break;
    }
    Toast::show(QStringLiteral("Export canceled"), QStringLiteral("xmark.circle.fill"));
}

void ExportRun::dismissError()
{
    if (!error_)
        return;
    error_.reset();
    emit stateChanged();
}

void ExportRun::fail(const QString& message)
{
    error_ = message;
    setStage(Stage::Idle);
    // Emitted here as well because setStage stays silent when the stage is already Idle, as when
    // no clipboard folder could be made; listeners would then miss the new error.
    emit stateChanged();
}

void ExportRun::setStage(Stage stage)
{
    if (stage_ == stage)
        return;
    // Assigned before the signal, so listeners that read stage() or busy() see the new value.
    stage_ = stage;
    emit stateChanged();
}

ExportSettings ExportRun::makeSettings(EditorModel& editor, const ExportChoices& choices, QSizeF videoSize)
{
    editor.clearRubberBand();
    const ExportPlan plan = ExportPlan::of(choices, editor, videoSize);
    ExportSettings settings;
    settings.canvasSize = QSizeF(plan.canvasSize);
    settings.composer = editor.makeComposer(settings.canvasSize, videoSize);
    settings.fps = choices.fps;
    settings.codec = plan.codec;
    settings.fileType = plan.fileType;
    settings.clips = editor.clips();
    settings.dwells = editor.activeDwells();
    if (editor.cameraOn() && !editor.cameraPath.isEmpty())
        settings.cameraPath = editor.cameraPath;
    settings.cameraOffset = editor.cameraOffset;
    if (choices.includeAudio) {
        // These are the tracks' own files. For a movie, start replaces them with the processed
        // ones or clears them; for a GIF they stay as they are.
        for (const AudioTrack& track : editor.audioTracks()) {
            if (!track.muted)
                settings.audioTracks.push_back({track.path, track.offset, track.volume});
        }
    }
    settings.alwaysPointerCursor = editor.alwaysPointerCursor();
    settings.bitrate = plan.videoBitrate;
    return settings;
}

QString ExportRun::clipboardTarget(const Recording& recording, ExportContainer container)
{
    // An empty result means no folder could be made; exportNow turns it into an error instead of
    // writing elsewhere.
    const QString folder = PrivateFolder::temporary(QStringLiteral("Exports"));
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(exportFileName(recording, container));
}

} // namespace ostrel

#include "moc_ExportRun.cpp"
