#pragma once
// The export sheet's Export action and everything after it: remembers the
// choices, asks for the file (or uses a private temporary one for the
// clipboard), takes a value snapshot of the editor, renders the processed
// audio the export needs, runs the exporter and, on success, reveals the
// file or puts it on the clipboard and says so in a toast.
//
// One run per editor tab, owned beside the tab's exporter, so closing the
// sheet does not stop an export. It is busy from the moment Export is
// pressed until the export ends: a second press does nothing, and cancel()
// stops whichever stage is running, the audio rendering included. A track
// whose processed sound cannot be rendered is exported with its unprocessed
// sound, and a toast says so.
//
// Main thread only. Audio renders run one after another on a worker thread;
// their result comes back by a queued call and is dropped when the run was
// cancelled meanwhile.

#include "chrome/ExportChoices.h"
#include "chrome/ExportRoom.h"
#include "export/ExportSettings.h"
#include "model/AudioProfile.h"
#include "storage/Recording.h"

#include <QObject>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace ostrel {

class EditorModel;
class ExportBackend;
class ExportDelivery;

class ExportRun : public QObject {
    Q_OBJECT

public:
    enum class Stage { Idle, ChoosingFile, RenderingAudio, Exporting };

    // Neither is owned; both must outlive the run.
    ExportRun(ExportBackend& backend, ExportDelivery& delivery, QObject* parent = nullptr);
    ~ExportRun() override;

    Stage stage() const { return stage_; }
    bool busy() const { return stage_ != Stage::Idle; }
    // The exporter's progress while it runs, else 0.
    double progress() const;
    // The run's own failure (audio, clipboard), else the exporter's.
    std::optional<QString> errorMessage() const;
    // Forgets the run's own failure (the exporter's stays until its next run).
    void dismissError();

    // The Export button: remembers the choices, then exports to a file the
    // user picks or to the clipboard. Does nothing while busy.
    void exportNow(QWidget* dialogParent, const Recording& recording, EditorModel& editor, QSizeF videoSize,
                   const ExportChoices& choices);
    // Stops the running stage; the destination keeps what it had.
    void cancel();

    // The exporter's input for these choices, taken from the editor now.
    static ExportSettings makeSettings(EditorModel& editor, const ExportChoices& choices, QSizeF videoSize);
    // Where a clipboard export is written: a private per-user folder.
    static QString clipboardTarget(const Recording& recording, ExportContainer container);

signals:
    void stateChanged();
    // The file was written and delivered; the sheet closes.
    void succeeded(const QString& path);

private:
    struct AudioTrackSource {
        QString path;
        QString title;
        AudioProfile profile = AudioProfile::Original;
        double offset = 0;
        double volume = 1;
    };
    struct AudioPick;

    void start(const Recording& recording, EditorModel& editor, QSizeF videoSize, const ExportChoices& choices,
               const QString& target);
    // The room the estimate asks for: at the target, and in the temporary
    // folder for a GIF.
    static std::vector<ExportRoom::Need> roomNeeded(const EditorModel& editor, const ExportChoices& choices,
                                                    QSizeF videoSize, const QString& target);
    void startExporter();
    void audioPicked(const AudioPick& pick, unsigned generation);
    void exporterFinished(bool written);
    void deliver();
    void fail(const QString& message);
    void setStage(Stage stage);

    ExportBackend& backend_;
    ExportDelivery& delivery_;
    Stage stage_ = Stage::Idle;
    std::optional<QString> error_;
    unsigned generation_ = 0; // moves on with each start and cancel
    std::shared_ptr<std::atomic_bool> audioCancel_;

    // The run under way.
    QString input_;
    QString target_;
    ExportDestination destination_ = ExportDestination::File;
    bool gif_ = false;
    ExportSettings settings_;
};

} // namespace ostrel
