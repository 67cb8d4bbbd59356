#pragma once
// The front end of exporting, one per editor tab: starts a movie export
// (MP4 or MOV) or a GIF export (a temporary H.264 movie, then the GIF), and
// publishes isExporting, progress and errorMessage to the export sheet.
// Cancelling is no failure: it shows no message, and the destination keeps
// whatever file it had (an existing file is replaced only by a complete
// export). Every other failure ends with its message in errorMessage.
//
// Thread: every member on the main thread. The work runs on a worker thread
// of its own (which also owns the export's GL context); progress and results
// come back by queued calls. A second export while one runs replaces the
// handles of the first, as the sheet never starts two; destroying the
// exporter leaves a running export to finish on its own. Every worker is
// entered in RunningExports, which the application cancels and waits for
// before it ends.

#include "export/CancelToken.h"
#include "export/ExportFrameRenderer.h"
#include "export/ExportSettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QThread;

namespace ostrel {

class VideoExporter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    // Runs on the main thread when an export starts, with the worker thread
    // (not yet started) the renderer will live on; returns the factory the
    // worker calls. The default sets up the GPU compositor.
    using RendererSetup = std::function<ExportRendererFactory(const ExportSettings&, QThread* worker)>;

    explicit VideoExporter(QObject* parent = nullptr);
    ~VideoExporter() override;

    bool isExporting() const { return isExporting_; }
    double progress() const { return progress_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

    void setRendererSetup(RendererSetup setup) { rendererSetup_ = std::move(setup); }

    // Start an export; finished(bool) follows with true when the file was written.
    void exportMovie(const QString& input, const QString& output, const ExportSettings& settings);
    void exportGif(const QString& input, const QString& output, const ExportSettings& settings);
    // Cancels the running stage (the movie task or the GIF task).
    void cancel();

    static const QString gifFailedMessage; // "GIF encoding failed."
    // Where a GIF export writes its intermediate movie: a private temporary
    // folder, else the system's temporary folder.
    static QString gifWorkFolder();
    // What exports that died with the app left (a kill by the kernel): their
    // temporaries beside the destinations, and the GIF exports' intermediate
    // movies. Call at start, before any export.
    static void removeLeftovers();

signals:
    void isExportingChanged(bool exporting);
    void progressChanged(double progress);
    void errorMessageChanged();
    void finished(bool written);

private:
    void startMovie(const QString& input, const QString& output, const ExportSettings& settings,
                    std::function<void(bool)> done);
    void startGif(const QString& movie, const QString& output, int fps);
    void setExporting(bool exporting);
    void setProgress(double progress);
    void setErrorMessage(std::optional<QString> message);

    bool isExporting_ = false;
    double progress_ = 0;
    std::optional<QString> errorMessage_;
    std::optional<CancelToken> task_;    // the running movie export
    std::optional<CancelToken> gifTask_; // the running GIF encoding
    RendererSetup rendererSetup_;
};

} // namespace ostrel
