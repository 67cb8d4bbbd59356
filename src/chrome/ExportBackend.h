#pragma once
// What the export run needs of an exporter: start a movie or GIF export,
// cancel it, and its published state. VideoExporterBackend puts the real
// exporter behind it; tests put a scripted one. Main thread only.

#include "export/ExportSettings.h"

#include <QObject>
#include <QString>

#include <optional>

namespace ostrel {

class VideoExporter;

class ExportBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isExporting() const = 0;
    virtual double progress() const = 0;
    // The last export's error; cleared when an export starts.
    virtual std::optional<QString> errorMessage() const = 0;
    // Each start is followed by exactly one finished(); false when cancelled
    // or failed.
    virtual void exportMovie(const QString& input, const QString& output, const ExportSettings& settings) = 0;
    virtual void exportGif(const QString& input, const QString& output, const ExportSettings& settings) = 0;
    virtual void cancel() = 0;

signals:
    // isExporting, progress or errorMessage changed.
    void stateChanged();
    void finished(bool written);
};

// The tab's real exporter; not owned, and must outlive this.
class VideoExporterBackend : public ExportBackend {
    Q_OBJECT

public:
    explicit VideoExporterBackend(VideoExporter& exporter, QObject* parent = nullptr);

    bool isExporting() const override;
    double progress() const override;
    std::optional<QString> errorMessage() const override;
    void exportMovie(const QString& input, const QString& output, const ExportSettings& settings) override;
    void exportGif(const QString& input, const QString& output, const ExportSettings& settings) override;
    void cancel() override;

private:
    VideoExporter& exporter_;
};

} // namespace ostrel
