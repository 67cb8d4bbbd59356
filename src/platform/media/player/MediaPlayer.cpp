#include "platform/media/player/MediaPlayer.h"

#include "platform/media/player/PlaybackEngine.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace ostrel::player {
namespace {

// Times this close to the end count as the end.
constexpr double endTolerance = 1e-4;

// How often a player whose sound the audio server dropped asks for it again
// while it plays (each ask costs a connection attempt on this thread, which
// fails at once while no server listens).
constexpr qint64 audioRetryMs = 1000;

}  // namespace

MediaPlayer::MediaPlayer(QObject* parent) : TransportPlayer(parent)
{
    reportTimer_.setTimerType(Qt::PreciseTimer);
    reportTimer_.setInterval(int(std::lround(defaultReportIntervalSeconds * 1000)));
    connect(&reportTimer_, &QTimer::timeout, this, &MediaPlayer::onReportTick);
}

MediaPlayer::~MediaPlayer()
{
    engine_.reset();
}

double MediaPlayer::durationSeconds() const
{
    return item_ ? item_->info().durationSeconds : 0;
}

void MediaPlayer::replaceItem(MediaItemPtr item)
{
    if (item == item_)
        return;
    if (item_ && engine_)
        item_->setResumeSeconds(currentTimeSeconds());
    supersedePendingSeek();
    engine_.reset();
    ++engineSerial_;
    item_ = std::move(item);
    buildEngine();
    emit itemChanged();
}

void MediaPlayer::buildEngine()
{
    audible_ = false;
    audioLost_ = false;
    errorMessage_.clear();
    if (!item_) {
        updateReportTimer();
        return;
    }
    const uint64_t serial = engineSerial_;
    PlaybackEngine::Callbacks callbacks;
    callbacks.seekDone = [this, serial](uint64_t ticket) {
        QMetaObject::invokeMethod(
            this, [this, serial, ticket] { finishSeek(serial, ticket); }, Qt::QueuedConnection);
    };
    callbacks.audioDrained = [this, serial] {
        QMetaObject::invokeMethod(
            this, [this, serial] { onAudioDrained(serial); }, Qt::QueuedConnection);
    };
    callbacks.damaged = [this, serial](int ffmpegError) {
        QMetaObject::invokeMethod(
            this, [this, serial, ffmpegError] { reportDamage(serial, ffmpegError); },
            Qt::QueuedConnection);
    };
    callbacks.frameAdded = [this, serial] {
        if (frameNoticeQueued_.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                frameNoticeQueued_ = false;
                if (serial == engineSerial_)
                    emit frameDecoded();
            },
            Qt::QueuedConnection);
    };
    engine_ = std::make_unique<PlaybackEngine>(*item_, std::move(callbacks));
    // Damage known from the probe is told at once, not first where it lies.
    if (const int damage = item_->info().audioDamage ? item_->info().audioDamage : item_->info().dataLoss)
        QMetaObject::invokeMethod(
            this, [this, serial, damage] { reportDamage(serial, damage); }, Qt::QueuedConnection);
    updateAudio();
    // An item put in while no audio server answers is heard once one does.
    audioLost_ = soundMissing();
    audioRetry_.start();
    // Decoders come back exactly where the item left off.
    seek(item_->resumeSeconds());
}

void MediaPlayer::updateAudio()
{
    if (!engine_)
        return;
    // A muted movie's sound is not decoded; a muted audio file keeps
    // playing silently so that its clock stays the audio's.
    const bool silentVideo = muted_ && item_->info().hasVideo;
    audible_ = engine_->setAudioEnabled(!silentVideo, muted_ ? 0.0f : volume_);
    engine_->setVolume(muted_ ? 0.0f : volume_);
}

void MediaPlayer::setRate(float rate)
{
    rate = std::max(rate, 0.0f);
    if (!std::isfinite(rate) || (rate == rate_ && !program_))
        return;
    const double seconds = currentTimeSeconds();
    const bool starting = rate_ == 0;
    rate_ = rate;
    program_.reset();
    if (starting)
        restoreAudioIfLost();
    if (engine_ && !pending_) {
        if (rate_ == 0)
            engine_->hold(seconds);
        else
            runEngine(seconds);
    }
    announceRate();
}

void MediaPlayer::playProgram(PlaybackProgram program)
{
    const double seconds = currentTimeSeconds();
    rate_ = float(firstRate(program));
    program_ = std::move(program);
    restoreAudioIfLost();
    if (engine_ && !pending_)
        runEngine(seconds);
    announceRate();
}

void MediaPlayer::runEngine(double seconds)
{
    if (program_)
        engine_->run(*program_);
    else
        engine_->run(seconds, rate_);
}

void MediaPlayer::announceRate()
{
    updateReportTimer();
    emit rateChanged(rate_);
    // The report of a start or a stop reaches the observers after this call
    // has returned: a transport pausing its players must not hear the time
    // while it still counts itself as playing, or it would start them again.
    const uint64_t serial = engineSerial_;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (serial == engineSerial_ && !pending_)
                report(currentTimeSeconds());
        },
        Qt::QueuedConnection);
}

void MediaPlayer::preroll(float)
{
    if (engine_)
        engine_->wakeDecoder();
}

void MediaPlayer::seek(double seconds, SeekCompletion completion)
{
    // A seek that replaces one still running is part of a run (a scrub
    // drag): it shows a nearby picture at once, the exact one when it ends.
    const bool inARun = pending_.has_value();
    supersedePendingSeek();
    program_.reset();
    if (!engine_) {
        if (completion)
            QMetaObject::invokeMethod(
                this, [completion] { completion(false); }, Qt::QueuedConnection);
        return;
    }
    if (!std::isfinite(seconds))
        seconds = 0;
    seconds = std::clamp(seconds, 0.0, durationSeconds());
    const uint64_t ticket = ++nextTicket_;
    pending_ = PendingSeek{seconds, ticket, std::move(completion)};
    engine_->hold(seconds);
    if (!engine_->seekVideo(seconds, ticket, inARun)) {
        const uint64_t serial = engineSerial_;
        QMetaObject::invokeMethod(
            this, [this, serial, ticket] { finishSeek(serial, ticket); }, Qt::QueuedConnection);
    }
}

void MediaPlayer::jump(double seconds, SeekCompletion completion)
{
    seek(seconds, std::move(completion));
    if (pending_)
        pending_->askedAt = std::chrono::steady_clock::now();
}

void MediaPlayer::supersedePendingSeek()
{
    if (!pending_)
        return;
    if (auto completion = std::move(pending_->completion))
        QMetaObject::invokeMethod(this, [completion] { completion(false); }, Qt::QueuedConnection);
    pending_.reset();
}

void MediaPlayer::finishSeek(uint64_t engineSerial, uint64_t ticket)
{
    if (engineSerial != engineSerial_ || !pending_ || pending_->ticket != ticket)
        return;
    PendingSeek done = std::move(*pending_);
    pending_.reset();
    const double seconds = done.askedAt && rate_ != 0 ? landingSeconds(done) : done.seconds;
    if (rate_ != 0)
        runEngine(seconds);
    report(seconds);
    if (done.completion)
        done.completion(true);
}

double MediaPlayer::currentTimeSeconds() const
{
    if (!item_)
        return 0;
    if (!engine_)
        return item_->resumeSeconds();
    if (pending_ && pending_->askedAt && rate_ != 0)
        return landingSeconds(*pending_);
    return std::clamp(engine_->now(), 0.0, durationSeconds());
}

// A jump's time runs on while it is on its way, as it will when it lands.
double MediaPlayer::landingSeconds(const PendingSeek& jump) const
{
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - *jump.askedAt).count();
    return std::min(durationSeconds(), jump.seconds + waited * rate_);
}

void MediaPlayer::setMuted(bool muted)
{
    if (muted == muted_)
        return;
    muted_ = muted;
    updateAudio();
}

void MediaPlayer::setVolume(float volume)
{
    if (std::isnan(volume))
        return;
    volume_ = std::clamp(volume, 0.0f, maximumVolume);
    if (engine_)
        engine_->setVolume(muted_ ? 0.0f : volume_);
}

void MediaPlayer::setReportInterval(double seconds)
{
    reportTimer_.setInterval(std::max(1, int(std::lround(seconds * 1000))));
}

VideoFrame MediaPlayer::frameAt(double seconds) const
{
    return engine_ ? engine_->frameAt(seconds) : VideoFrame();
}

uint64_t MediaPlayer::decodedFrames() const
{
    return engine_ ? engine_->decodedFrames() : 0;
}

void MediaPlayer::updateReportTimer()
{
    if (rate_ != 0 && engine_)
        reportTimer_.start();
    else
        reportTimer_.stop();
}

void MediaPlayer::onReportTick()
{
    if (!engine_ || rate_ == 0)
        return;
    if (engine_->audioFailed()) {
        // The audio server went away: carry on silently on the system clock,
        // and ask for the sound again now and then until the server is back.
        engine_->setAudioEnabled(false, 0);
        audible_ = false;
        audioLost_ = true;
        audioRetry_.start();
    } else if (audioLost_ && audioRetry_.hasExpired(audioRetryMs)) {
        // The run takes its sound back where it is, a program's in the
        // middle of what is left of it.
        restoreAudio();
    }
    const double seconds = engine_->now();
    // A program goes on silent past the item's end, its time standing there.
    if (!pending_ && !program_ && seconds >= durationSeconds() - endTolerance) {
        reachEnd();
        return;
    }
    report(currentTimeSeconds());
}

// At a start: a server that went away (while paused, or before) and is back
// gives the sound again; a broken output would play nothing.
void MediaPlayer::restoreAudioIfLost()
{
    if (engine_ && (audioLost_ || engine_->outputBroken()))
        restoreAudio();
}

// The sound comes back where the clock is; it stays lost while no server
// answers.
void MediaPlayer::restoreAudio()
{
    audioRetry_.start();
    engine_->setAudioEnabled(false, 0); // a broken output goes first
    updateAudio();
    audioLost_ = soundMissing();
}

bool MediaPlayer::soundMissing() const
{
    return !audible_ && item_ && item_->info().hasAudio && !(muted_ && item_->info().hasVideo);
}

void MediaPlayer::onAudioDrained(uint64_t engineSerial)
{
    if (engineSerial == engineSerial_ && rate_ != 0 && !pending_)
        reachEnd();
}

void MediaPlayer::reachEnd()
{
    const double end = durationSeconds();
    rate_ = 0;
    program_.reset();
    engine_->hold(end);
    updateReportTimer();
    report(end);
    emit rateChanged(rate_);
    emit playedToEnd();
}

void MediaPlayer::reportDamage(uint64_t engineSerial, int ffmpegError)
{
    if (engineSerial != engineSerial_ || !errorMessage_.isEmpty())
        return;
    errorMessage_ = message(PlayerError::damaged, ffmpegError);
    emit errorOccurred(errorMessage_);
}

void MediaPlayer::report(double seconds)
{
    emit timeReported(seconds);
}

}  // namespace ostrel::player

#include "moc_MediaPlayer.cpp"
