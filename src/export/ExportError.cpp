/*
 * Builds the export's errors and turns them into the text the user reads. The factories put the
 * variable part, such as a measured time or a failed step, into detail_; message() joins it with
 * fixed text chosen by the code. ExportFailure takes that finished text when it is made, so
 * whoever catches it gets words and no longer the code.
 */
#include "export/ExportError.h"

#include "platform/media/EmptyStream.h"

namespace ostrel {

ExportError ExportError::gpuFailed(QString detail)
{
    ExportError error(Code::GpuFailed);
    error.detail_ = std::move(detail);
    return error;
}

ExportError ExportError::outputTooShort(double writtenSeconds, double timelineSeconds)
{
    ExportError error(Code::OutputTooShort);
    // Times are rounded to one decimal: 4.26 and 10 give "after 4.3 s of the 10.0 s". The detail
    // is a full sentence because message() appends another to it.
    error.detail_ = QStringLiteral("The export ended after %1 s of the %2 s the timeline lasts.")
                        .arg(writtenSeconds, 0, 'f', 1)
                        .arg(timelineSeconds, 0, 'f', 1);
    return error;
}

ExportError ExportError::clipsPastRecording(double clipsEndSeconds, double recordingSeconds)
{
    ExportError error(Code::ClipsPastRecording);
    error.detail_ = QStringLiteral("The clips run to %1 s, but the recording ends at %2 s.")
                        .arg(clipsEndSeconds, 0, 'f', 1)
                        .arg(recordingSeconds, 0, 'f', 1);
    return error;
}

ExportError ExportError::outOfMemory(const QString& what)
{
    ExportError error(Code::OutOfMemory);
    // Goes in the middle of a sentence in message(), between a colon and a full stop, so it should
    // carry no closing punctuation of its own.
    error.detail_ = what;
    return error;
}

QString ExportError::message() const
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added code without text; the empty string below is reached only by a value outside the
    // cases.
    switch (code_) {
    case Code::GpuFailed:
        return QStringLiteral("Rendering failed on the GPU (") + detail_
            + QStringLiteral("). Close other tabs or apps using the GPU and try again.");
    case Code::NoVideoTrack:
        return QStringLiteral("The file has no video track.");
    case Code::NoPictures:
        return media::noPicturesText();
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
    case Code::EndlessTimeline:
        return QStringLiteral("The video's length can't be worked out: a clip speed, pause or animation length is "
                              "out of range.");
    case Code::OutputTooShort:
        return detail_ + QStringLiteral(" The recording may be shorter than its clips.");
    case Code::ClipsPastRecording:
        return detail_ + QStringLiteral(" Open the project again to fit its clips to the recording.");
    case Code::OutOfMemory:
        return QStringLiteral("Not enough memory to export: ") + detail_
            + QStringLiteral(". Close other apps, or export at a smaller size, and try again.");
    }
    return {};
}

ExportFailure::ExportFailure(const ExportError& error) : ExportFailure(error.message()) {}

// The base class keeps a UTF-8 copy for what(), while message_ keeps the QString for display.
ExportFailure::ExportFailure(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

} // namespace ostrel
