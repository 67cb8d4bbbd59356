#include "canvas/PlaybackTransport.h"

#include "editor/EditorModel.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

bool animates(CardAnimationType type)
{
    return type != CardAnimationType::None;
}

} // namespace

PlaybackTransport::PlaybackTransport(EditorModel& editor, player::TransportPlayer& main, TaskClock& clock,
                                     QObject* parent)
    : QObject(parent)
    , editor_(editor)
    , main_(main)
    , clock_(clock)
    , companions_(editor, main, clock, [this] { return current_; }, [this](double t) { return editFrom(t); })
{
    lastEnterHoldLen_ = enterHoldLen();
    lastExitHoldLen_ = exitHoldLen();
    for (auto signal : {&EditorModel::enterHoldChanged, &EditorModel::enterAnimationChanged,
                        &EditorModel::enterDurationChanged, &EditorModel::exitHoldChanged,
                        &EditorModel::exitAnimationChanged, &EditorModel::exitDurationChanged})
        connect(&editor_, signal, this, &PlaybackTransport::holdLengthsMaybeChanged);
}

PlaybackTransport::~PlaybackTransport()
{
    cancelTask(holdTask_);
    cancelTask(dwellTask_);
}

float PlaybackTransport::speedAt(double t) const
{
    return playableSpeed(editor_.clipSpeed(t));
}

float PlaybackTransport::playableSpeed(double stored)
{
    // A stored speed of 0 or less (a damaged or hand-edited file) would stall
    // the player while the tab shows it playing.
    return static_cast<float>(std::isfinite(stored) ? std::max(minimumSpeed, stored) : 1.0);
}

CompanionEdit PlaybackTransport::editFrom(double t) const
{
    CompanionEdit edit;
    edit.clips = editor_.clips();
    for (const Dwell& d : editor_.activeDwells())
        if (!passedDwellIDs_.contains(d.id) && t - d.time < pauseCatchSeconds)
            edit.pauses.push_back(d);
    // The rate the players get, in single precision as the picture's.
    edit.speed = [](const Clip& clip) { return double(playableSpeed(clip.speed.value_or(1))); };
    return edit;
}

bool PlaybackTransport::pictureRuns() const
{
    return isPlaying_ && phase_ == TransportPhase::Following && !main_.isSeeking() && main_.rate() != 0;
}

// ---- Transport

void PlaybackTransport::installObserver()
{
    if (!observer_)
        observer_ = connect(&main_, &player::TransportPlayer::timeReported, this, &PlaybackTransport::tick);
}

void PlaybackTransport::removeObserver()
{
    disconnect(observer_);
    observer_ = {};
}

void PlaybackTransport::setCurrent(double t)
{
    current_ = t;
    notify();
}

void PlaybackTransport::setLoopPlayback(bool on)
{
    loopPlayback_ = on;
    notify();
}

void PlaybackTransport::seekMain(double t, std::function<void()> then)
{
    if (!then) {
        main_.seek(t);
        return;
    }
    // The work runs whether or not the seek landed.
    QPointer<PlaybackTransport> self = this;
    main_.seek(t, [self, then = std::move(then)](bool) {
        if (self)
            then();
    });
}

void PlaybackTransport::seek(double t)
{
    cancelDwellOnSeek();
    // Playing on from there, the sound waits for the picture to land there
    // and starts with it (a tick then hands it the edit from there).
    if (isPlaying_)
        companions_.pause();
    syncCompanions(t);
    cancelTask(holdTask_);
    endHoldPhase();
    applyHoldOverride();
    current_ = editor_.clampToClips(t);
    seekMain(current_);
    notify();
}

void PlaybackTransport::pauseAll()
{
    main_.pause();
    companions_.pause();
}

void PlaybackTransport::playAll(float rate)
{
    main_.setRate(rate);
    // A seek of the picture still on its way (a start right after a click,
    // or from the end) holds the main player's time: started now, the
    // companions would run ahead and be sought back, a gap in the sound.
    // They start with the picture, on the report of its landing.
    if (main_.isSeeking())
        return;
    companions_.play(current_, rate);
}

bool PlaybackTransport::introHolds() const
{
    return editor_.enterHold() && animates(editor_.enterAnimation());
}

bool PlaybackTransport::outroHolds() const
{
    return editor_.exitHold() && animates(editor_.exitAnimation());
}

void PlaybackTransport::togglePlay()
{
    if (isPlaying_) {
        cancelHold();
        cancelDwell();
        pauseAll();
        isPlaying_ = false;
        // A jump still on its way lands on a stopped transport: it starts nothing.
        if (phase_ == TransportPhase::Jumping)
            phase_ = TransportPhase::Following;
        notify();
        return;
    }
    if (beforeStart_)
        beforeStart_();
    // The timeline previews the frame under the pointer only while stopped,
    // and ends it when the pointer leaves; playback started with the pointer
    // still there (Space after a click) plays from the playhead, which then
    // follows the picture.
    if (phase_ == TransportPhase::PreviewingCut)
        endPreview();

    const std::vector<Dwell> active = editor_.activeDwells();
    if (dwellPark_) {
        const auto parked = std::find_if(active.begin(), active.end(),
                                         [this](const Dwell& d) { return d.id == dwellPark_->id; });
        if (parked != active.end()) {
            passedDwellIDs_.clear();
            for (const Dwell& d : active)
                if (d.time < parked->time)
                    passedDwellIDs_.insert(d.id);
            passedDwellIDs_.insert(parked->id);
            isPlaying_ = true;
            const Dwell dwell = *parked;
            const double rest = std::max(0.0, dwell.duration - dwellPark_->seconds);
            runDwell(dwell, dwellPark_->seconds);
            // The sound goes on silent for the rest of the pause, then plays.
            companions_.playTracks(dwell.time, rest);
            notify();
            return;
        }
    }

    passedDwellIDs_.clear();
    for (const Dwell& d : active)
        if (d.time < current_ - pauseBehindStartSeconds)
            passedDwellIDs_.insert(d.id);

    const double trimStart = editor_.trimStart();
    const double trimEnd = editor_.trimEnd();
    if (trimStart > current_ || current_ >= trimEnd - trimEdgeSeconds)
        seek(trimStart);

    const bool fromLead = current_ <= trimStart + trimEdgeSeconds || holdOffset_ < 0;
    // The playhead leaves the lead or the tail: the intro's and the outro's
    // progress go back to what the picture shows while playing (a replay
    // after the outro would otherwise keep the card faded out).
    holdOffset_ = 0;
    applyHoldOverride();
    if (fromLead && introHolds()) {
        seek(trimStart);
        isPlaying_ = true;
        main_.preroll(speedAt(trimStart));
        startEnterHold();
        // The sound waits out the intro silent and starts with the picture.
        companions_.playTracks(trimStart, enterHoldLen());
        notify();
        return;
    }
    playAll(speedAt(current_));
    isPlaying_ = true;
    notify();
}

// The intro from the very start of the lead; the video, prerolled at the
// trim start, starts when it ends.
void PlaybackTransport::startEnterHold()
{
    runHold(editor_.enterDuration(), 0, 1, -enterHoldLen(), 0, [this] { enterHoldCompleted(); });
}

void PlaybackTransport::enterHoldCompleted()
{
    holdOffset_ = 0;
    showCardProgress(std::nullopt, std::nullopt);
    main_.setRate(speedAt(editor_.trimStart()));
    notify();
}

void PlaybackTransport::tick(double t)
{
    if (phase_ != TransportPhase::PreviewingCut)
        current_ = editor_.clampToClips(t);
    if (!isPlaying_) {
        companions_.pauseMoving();
        notify();
        return;
    }
    companions_.followCamera(t);
    const std::vector<Dwell> active = editor_.activeDwells();
    clearFinishedPark(t, active);
    // A pause and the intro hold the video: a tick (a jump report among
    // them) must not give it a rate before their own ends do.
    const bool videoHeld = phase_ == TransportPhase::Dwelling || phase_ == TransportPhase::EnterHold;
    if (!videoHeld && !startDueDwell(t, active)) {
        if (t < editor_.trimEnd())
            playThroughClips(t);
        else
            reachTrimEnd();
    }
    // After this tick's decisions: a picture that has just begun a pause or
    // a jump is where the sound already is, not where it was reported.
    if (isPlaying_) {
        if (const std::optional<double> sound = companions_.followTracks(t, pictureRuns()))
            catchUpWithTheSound(*sound);
    }
    notify();
}

// A park left at the end of a finished pause (or by the timeline) is
// forgotten once playback has moved past its pause.
void PlaybackTransport::clearFinishedPark(double t, const std::vector<Dwell>& active)
{
    if (!dwellPark_ || phase_ == TransportPhase::Dwelling)
        return;
    const auto parked =
        std::find_if(active.begin(), active.end(), [this](const Dwell& d) { return d.id == dwellPark_->id; });
    const double limit = (parked != active.end() ? parked->time : 0) + pauseLeaveSeconds;
    if (t > limit)
        dwellPark_.reset();
}

// The first pause of this pass that playback has just reached starts.
bool PlaybackTransport::startDueDwell(double t, const std::vector<Dwell>& active)
{
    if (dwellPark_)
        return false;
    for (const Dwell& d : active) {
        if (passedDwellIDs_.contains(d.id))
            continue;
        if (d.time <= t && t - d.time < pauseCatchSeconds) {
            passedDwellIDs_.insert(d.id);
            // The tick comes a while after the picture passed the pause's
            // time, when the sound has already been silent that long: the
            // pause counts from there, so that both go on together.
            const float rate = main_.rate();
            runDwell(d, rate > 0 ? std::min(d.duration, (t - d.time) / rate) : 0);
            return true;
        }
    }
    return false;
}

// Inside the trim: over a gap to the next clip, else at the clip's speed.
// A tick comes a while after the picture passed a clip's edge (a tick
// interval, more on a busy main thread): the picture goes on where it would
// be had it turned at the edge itself, as the sound, which turned there
// ahead, is.
void PlaybackTransport::playThroughClips(double t)
{
    if (phase_ != TransportPhase::Following)
        return;
    const float before = main_.rate();
    const std::vector<Clip>& clips = editor_.clips();
    if (const std::optional<double> next = editor_.nextClipStart(t)) {
        // Wall seconds since the picture passed the end of the clip before.
        std::optional<double> passedEnd;
        for (const Clip& clip : clips)
            if (clip.end <= t)
                passedEnd = std::max(passedEnd.value_or(clip.end), clip.end);
        const double late = passedEnd && before > 0 ? (t - *passedEnd) / before : 0;
        const auto landing = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.start == *next; });
        if (landing != clips.end())
            jumpInto(*landing, *next + late * speedAt(*next));
        return;
    }
    const float speed = speedAt(t);
    if (std::abs(before - speed) <= sameRate)
        return;
    const auto clip = std::find_if(clips.begin(), clips.end(), [t](const Clip& c) { return c.start <= t && t <= c.end; });
    if (clip != clips.end() && before > 0) {
        const double turned = clip->start + (t - clip->start) / before * speed;
        if (std::abs(turned - t) / speed > lateJoinSeconds) {
            jumpInto(*clip, turned);
            return;
        }
    }
    main_.setRate(speed);
}

// The picture lags the sound (a pause or a hold that ended late while the
// main thread was busy): it goes where the sound is.
void PlaybackTransport::catchUpWithTheSound(double sound)
{
    const std::vector<Clip>& clips = editor_.clips();
    const auto clip =
        std::find_if(clips.begin(), clips.end(), [sound](const Clip& c) { return c.start <= sound && sound < c.end; });
    if (clip != clips.end())
        jumpInto(*clip, sound);
}

// Lands the picture at `target` inside `clip`, playing on at its speed.
void PlaybackTransport::jumpInto(const Clip& clip, double target)
{
    target = std::clamp(target, clip.start, clip.end);
    phase_ = TransportPhase::Jumping;
    current_ = target;
    // The picture lands on the time the sound, which crossed the gap on its
    // own, has reached meanwhile.
    QPointer<PlaybackTransport> self = this;
    main_.jump(target, [self, target](bool) {
        if (!self || self->phase_ != TransportPhase::Jumping)
            return;
        self->phase_ = TransportPhase::Following;
        self->main_.setRate(self->speedAt(target));
    });
    main_.setRate(speedAt(target));
}

// At or past the trim end: the outro, another pass, or the stop.
void PlaybackTransport::reachTrimEnd()
{
    // A stale report from the end while a jump back is pending, or during
    // the outro, decides nothing: it would start a second outro.
    if (phase_ != TransportPhase::Following)
        return;
    if (outroHolds()) {
        main_.pause();
        runHold(editor_.exitDuration(), 1, 0, 0, exitHoldLen(), [this] { exitHoldCompleted(); });
        return;
    }
    if (loopPlayback_) {
        startNextPass(false);
        return;
    }
    pauseAll();
    isPlaying_ = false;
    seek(editor_.trimEnd());
}

void PlaybackTransport::exitHoldCompleted()
{
    if (!loopPlayback_) {
        isPlaying_ = false;
        notify();
        return;
    }
    startNextPass(true);
    notify();
}

// Back to the trim start for another pass: the passed pauses are
// forgotten and, when the intro holds the video, the playhead waits at the
// start of the lead. The seek's landing starts the pass, reading the hold
// settings again, so a change made meanwhile (during the outro) counts.
void PlaybackTransport::startNextPass(bool afterOutro)
{
    const bool staged = introHolds();
    holdOffset_ = staged ? -enterHoldLen() : 0;
    showCardProgress(staged ? std::optional<double>(0.0) : std::nullopt, std::nullopt);
    passedDwellIDs_.clear();
    dwellPark_.reset();
    const double trimStart = editor_.trimStart();
    current_ = trimStart;
    // Until the seek back has landed, ticks (the jump's own report among
    // them) decide nothing, and the video stands still under an intro.
    phase_ = TransportPhase::Jumping;
    if (staged || afterOutro)
        main_.pause();
    // The sound stops with the end of the pass and starts again with the
    // picture.
    companions_.pause();
    syncCompanions(trimStart);
    seekMain(trimStart, [this, trimStart] {
        // Stopped meanwhile: the video stays where the seek put it.
        if (phase_ != TransportPhase::Jumping)
            return;
        phase_ = TransportPhase::Following;
        const float speed = speedAt(trimStart);
        companions_.playTracks(trimStart, introHolds() ? enterHoldLen() : 0);
        if (introHolds()) {
            main_.preroll(speed);
            startEnterHold();
        } else {
            holdOffset_ = 0;
            applyHoldOverride();
            main_.setRate(speed);
        }
        notify();
    });
}

void PlaybackTransport::previewFrame(std::optional<double> t)
{
    // The playing movie is the preview: a frame shown meanwhile would move it.
    if (isPlaying_)
        return;
    if (t) {
        phase_ = TransportPhase::PreviewingCut;
        main_.seek(*t);
    } else {
        if (phase_ == TransportPhase::PreviewingCut)
            phase_ = TransportPhase::Following;
        main_.seek(current_);
    }
    notify();
}

void PlaybackTransport::endPreview()
{
    phase_ = TransportPhase::Following;
    main_.seek(current_);
}

void PlaybackTransport::endCutPreview()
{
    if (phase_ != TransportPhase::PreviewingCut)
        return;
    endPreview();
    notify();
}

// ---- Holds and pauses

double PlaybackTransport::enterHoldLen() const
{
    return editor_.enterHold() && animates(editor_.enterAnimation()) ? editor_.enterDuration() : 0;
}

double PlaybackTransport::exitHoldLen() const
{
    return editor_.exitHold() && animates(editor_.exitAnimation()) ? editor_.exitDuration() : 0;
}

void PlaybackTransport::setHoldOffset(double offset)
{
    holdOffset_ = offset;
    if (!holdTask_)
        applyHoldOverride();
    notify();
}

void PlaybackTransport::applyHoldOverride()
{
    const double h = holdOffset_;
    const double enterLen = enterHoldLen();
    const double exitLen = exitHoldLen();
    if (h < -onClipsOffsetSeconds && enterLen > shortestCardHoldSeconds)
        showCardProgress(std::clamp((enterLen + h) / enterLen, 0.0, 1.0), std::nullopt);
    else if (h > onClipsOffsetSeconds && exitLen > shortestCardHoldSeconds)
        showCardProgress(std::nullopt, std::clamp(1 - h / exitLen, 0.0, 1.0));
    else
        showCardProgress(std::nullopt, std::nullopt);
}

// The transport is the one writer of the model's two overrides; the
// preview and the export read them through the model's composer.
void PlaybackTransport::showCardProgress(std::optional<double> enter, std::optional<double> exit)
{
    editor_.setCardProgressOverride(enter, exit);
}

void PlaybackTransport::showHoldProgress(bool enter, double progress)
{
    if (enter)
        showCardProgress(progress, std::nullopt);
    else
        showCardProgress(std::nullopt, progress);
}

void PlaybackTransport::clampHoldOffset()
{
    double h = holdOffset_ <= -enterHoldLen() ? -enterHoldLen() : holdOffset_;
    h = std::min(exitHoldLen(), h);
    if (h != holdOffset_)
        holdOffset_ = h;
    if (!holdTask_)
        applyHoldOverride();
    notify();
}

void PlaybackTransport::holdLengthsMaybeChanged()
{
    const double enterLen = enterHoldLen();
    const double exitLen = exitHoldLen();
    if (enterLen == lastEnterHoldLen_ && exitLen == lastExitHoldLen_)
        return;
    lastEnterHoldLen_ = enterLen;
    lastExitHoldLen_ = exitLen;
    clampHoldOffset();
}

void PlaybackTransport::runHold(double duration, double from, double to, double offsetFrom, double offsetTo,
                                std::function<void()> completion)
{
    const bool enter = offsetFrom < 0 || offsetTo < 0;
    cancelTask(holdTask_);
    phase_ = enter ? TransportPhase::EnterHold : TransportPhase::ExitHold;
    showHoldProgress(enter, from);
    holdOffset_ = offsetFrom;

    const double start = clock_.now();
    // A hold this short still ends with its completion.
    const double span = duration <= shortestHoldSeconds ? shortestHoldSeconds : duration;
    holdTask_ = clock_.repeat(stepIntervalMs, [this, start, span, from, to, offsetFrom, offsetTo, enter,
                                               completion = std::move(completion)] {
        const double p = std::min(1.0, (clock_.now() - start) / span);
        showHoldProgress(enter, p >= 1 ? to : from + (to - from) * p);
        holdOffset_ = offsetFrom + (offsetTo - offsetFrom) * p;
        notify();
        if (p < 1)
            return true;
        endHoldPhase();
        if (completion)
            completion();
        return false;
    });
}

void PlaybackTransport::cancelHold()
{
    cancelTask(holdTask_);
    endHoldPhase();
    applyHoldOverride();
    notify();
}

void PlaybackTransport::endHoldPhase()
{
    if (phase_ == TransportPhase::EnterHold || phase_ == TransportPhase::ExitHold)
        phase_ = TransportPhase::Following;
}

void PlaybackTransport::runDwell(const Dwell& dwell, double from)
{
    cancelTask(dwellTask_);
    phase_ = TransportPhase::Dwelling;
    main_.pause();
    main_.seek(dwell.time);
    main_.preroll(speedAt(dwell.time));
    current_ = dwell.time;
    dwellPark_ = DwellPark{dwell.id, from};

    const double start = clock_.now();
    const double span = std::max(shortestPauseSeconds, dwell.duration - from);
    const Dwell d = dwell;
    dwellTask_ = clock_.repeat(stepIntervalMs, [this, start, span, from, d] {
        const double f = std::min(1.0, (clock_.now() - start) / span);
        dwellPark_ = DwellPark{d.id, from + span * f};
        if (f < 1) {
            notify();
            return true;
        }
        dwellPark_ = DwellPark{d.id, d.duration};
        dwellTask_.reset();
        phase_ = TransportPhase::Following;
        if (isPlaying_)
            main_.setRate(speedAt(d.time));
        else
            dwellPark_.reset();
        notify();
        return false;
    });
    notify();
}

void PlaybackTransport::cancelDwell()
{
    cancelTask(dwellTask_);
    if (phase_ == TransportPhase::Dwelling)
        phase_ = TransportPhase::Following;
    dwellPark_.reset();
    notify();
}

void PlaybackTransport::cancelDwellOnSeek()
{
    if (!dwellTask_)
        return;
    cancelTask(dwellTask_);
    if (phase_ == TransportPhase::Dwelling)
        phase_ = TransportPhase::Following;
    if (isPlaying_)
        dwellPark_.reset();
}

void PlaybackTransport::setDwellPark(std::optional<DwellPark> park)
{
    dwellPark_ = park;
    notify();
}

// ---- Parking

void PlaybackTransport::parkDecoders()
{
    companions_.parkDecoders(isPlaying_);
}

void PlaybackTransport::unparkDecoders()
{
    companions_.unparkDecoders();
}

void PlaybackTransport::scheduleParking()
{
    companions_.scheduleParking([this] { return isPlaying_; });
}

void PlaybackTransport::setActive(bool active)
{
    const bool changed = active != active_;
    active_ = active;
    if (!changed) {
        if (!active && !companions_.hasParkTask())
            scheduleParking();
        return;
    }
    if (!active && isPlaying_)
        togglePlay();
    companions_.cancelParking();
    if (active)
        unparkDecoders();
    else
        scheduleParking();
}

void PlaybackTransport::teardown()
{
    companions_.cancelParking();
    cancelHold();
    main_.pause();
    removeObserver();
}

} // namespace ostrel

#include "moc_PlaybackTransport.cpp"
