/*
 * Puts pictures and sound from two threads into one movie by posting both to a serial queue. The
 * first picture written sets time zero; later pictures are placed relative to it, and sound is
 * held back until it exists. closing_ ends the intake, after which finish() drains the queue and
 * closes the writer. The session must be stopped before this object goes, as its handler keeps a
 * raw pointer to it.
 */
#include "capture/DeviceRecording.h"

namespace ostrel {
namespace {

constexpr int kAudioBitRate = 160000;
// Work waiting for the writer beyond this is dropped (it is far behind).
constexpr std::size_t kMaxQueued = 400;

} // namespace

std::unique_ptr<DeviceRecording> DeviceRecording::create(const QString& moviePath, const media::DeviceInput& input,
                                                         const std::optional<PulseSourceInfo>& pairedAudio,
                                                         QString* error)
{
    media::DeviceMovieWriter::Settings settings;
    settings.width = input.width();
    settings.height = input.height();
    settings.frameRate = input.frameRate();
    // The same order of preference as in start(): own sound first, then the paired source. A
    // paired source is limited to two channels, so one with 6 is encoded as 2; one without a valid
    // rate or channel count gives no sound track.
    if (input.hasAudio())
        settings.audio = media::AudioEncoder::Settings{input.audioSampleRate(), input.audioChannels(), kAudioBitRate};
    else if (pairedAudio && pairedAudio->sampleRate > 0 && pairedAudio->channels > 0)
        settings.audio = media::AudioEncoder::Settings{pairedAudio->sampleRate, std::min(pairedAudio->channels, 2),
                                                       kAudioBitRate};
    std::unique_ptr<DeviceRecording> recording(new DeviceRecording);
    recording->writer_ = media::DeviceMovieWriter::create(moviePath, settings, error);
    if (!recording->writer_)
        return nullptr;
    return recording;
}

DeviceRecording::~DeviceRecording()
{
    finish();
}

QString DeviceRecording::start(DeviceSession& session, std::unique_ptr<media::DeviceInput> input,
                               const std::optional<PulseSourceInfo>& pairedAudio)
{
    const bool ownSound = input->hasAudio();
    session.setFrameHandler([this](const media::DeviceFrame& frame) {
        // Dropping here bounds the memory held by waiting frames when the writer falls behind; the
        // limit counts pictures and sound together.
        if (closing_ || queue_.pending() > kMaxQueued)
            return;
        queue_.post([this, frame] {
            if (frame.isVideo)
                writePicture(frame);
            else
                writeSound(&frame, nullptr, frame.captureNs);
        });
    });
    session.start(std::move(input));
    if (ownSound || !pairedAudio)
        return {};
    QString error;
    audio_ = AudioSource::open(nullptr, pairedAudio->name,
                               [this](media::AudioChunk chunk) {
                                   if (closing_ || queue_.pending() > kMaxQueued)
                                       return;
                                   queue_.post([this, chunk = std::move(chunk)] {
                                       writeSound(nullptr, &chunk, chunk.captureNs);
                                   });
                               },
                               {}, &error);
    return audio_ ? QString() : error;
}

void DeviceRecording::writePicture(const media::DeviceFrame& frame)
{
    std::int64_t zero = 0;
    bool first = false;
    {
        std::lock_guard lock(zeroMutex_);
        first = !zeroNs_;
        if (first)
            zeroNs_ = frame.captureNs;
        zero = *zeroNs_;
    }
    if (first && onFirstPicture)
        onFirstPicture(zero);
    // With a first picture captured at 5,000,000,000 ns, one captured at 5,040,000,000 ns is
    // written at 40,000,000 ns.
    writer_->writeVideo(frame.frame.get(), frame.captureNs - zero);
}

void DeviceRecording::writeSound(const media::DeviceFrame* frame, const media::AudioChunk* chunk,
                                 std::int64_t captureNs)
{
    const std::optional<std::int64_t> zero = zeroNs();
    if (!zero || captureNs < *zero)
        return; // sound from before the first picture
    // Only the first block kept passes a time: captured 10 ms after the first picture, it starts
    // the sound at 10,000,000 ns. Later blocks are handed over without one.
    if (!audioStarted_) {
        audioStarted_ = true;
        writer_->startAudioAt(captureNs - *zero);
    }
    if (frame)
        writer_->writeAudio(frame->frame.get());
    else
        writer_->writeAudio(chunk->samples.data(), chunk->frames(), chunk->sampleRate, chunk->channels);
}

bool DeviceRecording::finish()
{
    // Only the first call does the work; a later one, such as the destructor's, returns false at
    // once whatever the first returned.
    if (closing_.exchange(true))
        return false;
    // The sound source goes before the drain, so that nothing new is queued behind it.
    audio_.reset(); // no more sound arrives
    queue_.drain();
    return writer_->finish();
}

std::optional<std::int64_t> DeviceRecording::zeroNs() const
{
    std::lock_guard lock(zeroMutex_);
    return zeroNs_;
}

QString DeviceRecording::lastError() const
{
    return writer_->lastError();
}

} // namespace ostrel
