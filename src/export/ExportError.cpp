#include "export/ExportError.h"

namespace ostrel {

ExportError ExportError::gpuFailed(QString detail)
{
    ExportError error(Code::GpuFailed);
    error.detail_ = std::move(detail);
    return error;
}

QString ExportError::message() const
{
    switch (code_) {
    case Code::GpuFailed:
        return QStringLiteral("Rendering failed on the GPU (") + detail_
            + QStringLiteral("). Close other tabs or apps using the GPU and try again.");
    case Code::NoVideoTrack:
        return QStringLiteral("The file has no video track.");
    case Code::EmptyTrim:
        return QStringLiteral("The clip range is empty.");
    case Code::WriterFailed:
        return QStringLiteral("Couldn't write the export file.");
    case Code::ReaderFailed:
        return QStringLiteral("Could not read the recording.");
    case Code::OpenGlUnavailable:
        return QStringLiteral("OpenGL is not available.");
    case Code::PixelBufferFailed:
        return QStringLiteral("Couldn't create the pixel buffer.");
    }
    return {};
}

ExportFailure::ExportFailure(const ExportError& error) : ExportFailure(error.message()) {}

ExportFailure::ExportFailure(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

} // namespace ostrel
