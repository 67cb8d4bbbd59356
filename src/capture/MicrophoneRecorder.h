#pragma once
// The capture flow's one microphone: the audio server's sources that are not
// monitors, the choice remembered under "audioDeviceID", and during a
// recording its AudioWriter writing "<base> audio.m4a" beside the screen
// movie, noting the date of the file's first sample.
//
// Threads: main thread (see CompanionRecorder). Chunks travel from the audio
// connection's thread to the serial capture queue "ostrel.audio.capture",
// where all writer work runs.
// Failure: with no audio server the device list is empty and lastError()
// says why; a microphone that cannot be opened, or goes away while armed,
// sets lastError() too, and so does a file that cannot be made or written (a
// full disk). Nothing crashes and what was written stays readable.
// An audio server that restarts is followed: once it is back the list is
// read again and an armed microphone opens again (a recording under way
// keeps what it had).

#include "capture/AudioSource.h"
#include "capture/AudioWriter.h"
#include "capture/CompanionRecorder.h"
#include "capture/SerialQueue.h"

#include <memory>

namespace ostrel {

class MicrophoneRecorder : public CompanionRecorder {
    Q_OBJECT
public:
    // The audio server's microphones; sound needs no permission here.
    static Backend systemBackend();

    explicit MicrophoneRecorder(Backend backend = systemBackend(), QObject* parent = nullptr);
    ~MicrophoneRecorder() override;

    bool isSessionRunning() const { return isSessionRunning_; }
    const QString& lastError() const { return lastError_; }

    void arm() override;
    void disarm() override;

signals:
    void lastErrorChanged();

protected:
    void postPendingPath(const QString& path) override;
    void postEndRecording(std::function<void(bool finished)> completion,
                          std::optional<std::int64_t> keepUntilNs) override;

private:
    void setLastError(const QString& message);
    void watchDevices();
    bool ensureConnection(QString* error);
    void serverChanged();

    bool isSessionRunning_ = false;
    bool sourceFailed_ = false; // the armed source's stream broke (server or device gone)
    QString writerError_;       // the writer's message while it is lastError
    std::uint64_t endingTicket_ = 0; // the last end handed to the writer
    std::uint64_t ending_ = 0;       // the end still waiting for the source, 0 when none
    QString lastError_;
    std::shared_ptr<PulseConnection> connection_; // for change notifications
    AudioWriter writer_;                                             // capture queue only
    SerialQueue captureQueue_{QStringLiteral("ostrel.audio.capture")}; // after the writer
    std::unique_ptr<AudioSource> source_;                            // after the queue: stops first
};

// The audio server's microphones (monitors left out), or an empty list and
// the reason when there is no server.
media::DeviceList listMicrophones(QString* error);

} // namespace ostrel
