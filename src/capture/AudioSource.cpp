/*
 * Opens a record stream on the audio server and turns its raw samples into AudioChunks for the
 * caller's handler. openSystemAudio() looks up the default output's monitor and hands over to
 * open(), which finds the source, fixes the format and opens the stream. A step that fails ends in
 * nullptr.
 */
#include "capture/AudioSource.h"

namespace ostrel {

QString audioClientName()
{
    return QStringLiteral("Ostrel");
}

std::unique_ptr<AudioSource> AudioSource::open(std::shared_ptr<PulseConnection> connection, const QString& sourceName,
                                               ChunkHandler onChunk, FailureHandler onFailure, QString* error)
{
    if (!connection)
        connection = PulseConnection::open(audioClientName(), error);
    if (!connection)
        return nullptr;
    const std::optional<PulseSourceInfo> info = connection->source(sourceName);
    if (!info) {
        if (error)
            *error = QStringLiteral("The audio device \"%1\" is not available.").arg(sourceName);
        return nullptr;
    }
    // The format is fixed before the stream opens: its first data may arrive
    // before open() returns.
    const PulseRecordStream::Format format{info->sampleRate, info->channels};
    std::unique_ptr<AudioSource> source(new AudioSource);
    source->connection_ = connection;
    // Carries its own copy of the format instead of asking the source, whose stream_ is not set
    // yet when the first data may come.
    auto onData = [onChunk = std::move(onChunk), format](const float* samples, std::size_t frames,
                                                         std::int64_t firstFrameNs) {
        media::AudioChunk chunk;
        chunk.sampleRate = format.sampleRate;
        chunk.channels = format.channels;
        chunk.captureNs = firstFrameNs;
        // A frame holds one sample per channel: 480 stereo frames are 960 floats. The chunk gets
        // its own copy, which the handler can move on to a queue.
        chunk.samples.assign(samples, samples + frames * std::size_t(format.channels));
        if (onChunk)
            onChunk(std::move(chunk));
    };
    source->stream_ = PulseRecordStream::open(connection, sourceName, format, std::move(onData), std::move(onFailure), error);
    // No source is handed out without a stream; format() reads stream_ directly and relies on
    // this.
    if (!source->stream_)
        return nullptr;
    return source;
}

std::unique_ptr<AudioSource> AudioSource::openSystemAudio(std::shared_ptr<PulseConnection> connection,
                                                          ChunkHandler onChunk, FailureHandler onFailure,
                                                          QString* error)
{
    if (!connection)
        connection = PulseConnection::open(audioClientName(), error);
    if (!connection)
        return nullptr;
    const QString monitor = connection->defaultSinkMonitor();
    if (monitor.isEmpty()) {
        if (error)
            *error = QStringLiteral("The system audio is not available: there is no output device.");
        return nullptr;
    }
    return open(connection, monitor, std::move(onChunk), std::move(onFailure), error);
}

AudioSource::~AudioSource()
{
    stream_.reset(); // no handler runs after this
}

} // namespace ostrel
