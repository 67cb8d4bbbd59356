#pragma once
// Sound from the audio server as AudioChunks: a microphone (a source that is
// not a monitor) or the system audio (the default sink's monitor, what the
// speakers play). The chunks' times come from PulseRecordStream: the first
// sample's capture time less the stream's latency, then sample counts.
//
// Threads: the handlers run on the audio connection's thread; they must only
// copy or queue (e.g. SystemAudioWriter::append). After the destructor
// returns no handler runs.
// Failure: open() returns nullptr with a message (no server: "The audio
// server is not available: ..."); a source that goes away later calls the
// failure handler once.

#include "platform/media/AudioChunk.h"
#include "platform/pulse/PulseConnection.h"
#include "platform/pulse/PulseRecordStream.h"

#include <QString>

#include <functional>
#include <memory>

namespace ostrel {

class AudioSource {
public:
    using ChunkHandler = std::function<void(media::AudioChunk chunk)>;
    using FailureHandler = std::function<void(const QString& message)>;

    // connection may be null: a connection of its own is made.
    static std::unique_ptr<AudioSource> open(std::shared_ptr<PulseConnection> connection, const QString& sourceName,
                                             ChunkHandler onChunk, FailureHandler onFailure, QString* error);
    static std::unique_ptr<AudioSource> openSystemAudio(std::shared_ptr<PulseConnection> connection,
                                                        ChunkHandler onChunk, FailureHandler onFailure,
                                                        QString* error);
    ~AudioSource();

    PulseRecordStream::Format format() const { return stream_->format(); }

private:
    AudioSource() = default;
    std::shared_ptr<PulseConnection> connection_;
    std::unique_ptr<PulseRecordStream> stream_;
};

// The client name we show the audio server.
QString audioClientName();

} // namespace ostrel
