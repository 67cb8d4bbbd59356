/*
 * Adapts a VideoExporter to the ExportBackend interface: calls and queries pass straight through,
 * and the exporter's signals are re-emitted as the backend's own. Nothing is cached, so each query
 * reads the exporter's current state.
 */
#include "chrome/ExportBackend.h"

#include "export/VideoExporter.h"

namespace ostrel {

VideoExporterBackend::VideoExporterBackend(VideoExporter& exporter, QObject* parent)
    : ExportBackend(parent)
    , exporter_(exporter)
{
    // Three different changes end in one stateChanged that carries no value, so a listener has to
    // read back whichever of isExporting, progress and errorMessage it needs.
    connect(&exporter_, &VideoExporter::isExportingChanged, this, &ExportBackend::stateChanged);
    connect(&exporter_, &VideoExporter::progressChanged, this, &ExportBackend::stateChanged);
    connect(&exporter_, &VideoExporter::errorMessageChanged, this, &ExportBackend::stateChanged);
    connect(&exporter_, &VideoExporter::finished, this, &ExportBackend::finished);
}

bool VideoExporterBackend::isExporting() const
{
    return exporter_.isExporting();
}

double VideoExporterBackend::progress() const
{
    return exporter_.progress();
}

std::optional<QString> VideoExporterBackend::errorMessage() const
{
    return exporter_.errorMessage();
}

void VideoExporterBackend::exportMovie(const QString& input, const QString& output, const ExportSettings& settings)
{
    exporter_.exportMovie(input, output, settings);
}

void VideoExporterBackend::exportGif(const QString& input, const QString& output, const ExportSettings& settings)
{
    exporter_.exportGif(input, output, settings);
}

void VideoExporterBackend::cancel()
{
    exporter_.cancel();
}

} // namespace ostrel

#include "moc_ExportBackend.cpp"
