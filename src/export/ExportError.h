#pragma once
// The export's own failures with the exact texts the user sees, and the two
// exceptions that end an export run: ExportFailure (any failure, ours or a
// library's, carried as its message) and ExportCancelled (the user stopped
// it; never shown as an error).

#include <QString>

#include <stdexcept>

namespace ostrel {

class ExportError {
public:
    enum class Code {
        GpuFailed,
        NoVideoTrack,
        NoPictures, // a recording killed before its first picture reached the disk
        EmptyTrim,
        WriterFailed,
        ReaderFailed,
        OpenGlUnavailable,
        PixelBufferFailed,
        EndlessTimeline,
        OutputTooShort,
        ClipsPastRecording,
        OutOfMemory,
    };

    ExportError(Code code) : code_(code) {}
    static ExportError gpuFailed(QString detail);
    // The movie came out far shorter than the timeline asked for.
    static ExportError outputTooShort(double writtenSeconds, double timelineSeconds);
    // The clips reach far past the end of the recording's picture.
    static ExportError clipsPastRecording(double clipsEndSeconds, double recordingSeconds);
    // Memory ran out (an allocation, a thread's stack, an encoder's buffers)
    // at the step `what` names, in the step's own words.
    static ExportError outOfMemory(const QString& what);

    Code code() const { return code_; }
    const QString& detail() const { return detail_; }
    QString message() const;

    bool operator==(const ExportError&) const = default;

private:
    Code code_;
    QString detail_; // GpuFailed, OutputTooShort, ClipsPastRecording and OutOfMemory only
};

// Thrown by every export stage; message() is what the user sees.
class ExportFailure : public std::runtime_error {
public:
    explicit ExportFailure(const ExportError& error);
    // A library's own failure, shown with its own text.
    explicit ExportFailure(const QString& message);

    const QString& message() const { return message_; }

private:
    QString message_;
};

class ExportCancelled : public std::runtime_error {
public:
    ExportCancelled() : std::runtime_error("export cancelled") {}
};

} // namespace ostrel
