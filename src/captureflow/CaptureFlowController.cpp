/*
 * Runs a capture session as a state machine over phase_, with ports doing the actual work. begin()
 * opens the bar; an armed selection or the device row leads to start(), which previews the target,
 * counts down if asked and calls beginCapture(). Stopping, discarding and restarting are chains of
 * callbacks: camera first, then microphone, then movie recorder, each step begun in the answer of
 * the one before. A wish that cannot be met while a recorder call is pending, such as a stop
 * during a restart, is noted in phase_ and met when the recorder answers.
 */
#include "captureflow/CaptureFlowController.h"

#include "uikit/KitClock.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

#include <memory>
#include <utility>

namespace ostrel {

namespace {

QString companionPath(const QString& moviePath, const QString& suffix)
{
    const QFileInfo movie(moviePath);
    return movie.dir().filePath(movie.completeBaseName() + suffix);
}

// "<what> stopped recording. <reason> <kept>", the reason as a sentence.
QString companionEnded(const QString& what, const QString& reason, const QString& kept)
{
    QString text = what + QStringLiteral(" stopped recording.");
    QString why = reason.trimmed();
    if (!why.isEmpty()) {
        if (!why.endsWith(QLatin1Char('.')))
            why += QLatin1Char('.');
        text += QLatin1Char(' ') + why;
    }
    return text + QLatin1Char(' ') + kept;
}

double offsetSeconds(const std::optional<QDateTime>& companionStart, const std::optional<QDateTime>& movieStart)
{
    if (!companionStart || !movieStart)
        return 0;
    return double(movieStart->msecsTo(*companionStart)) / 1000.0;
}

} // namespace

CaptureFlowController::CaptureFlowController(Parts parts, QObject* parent)
    : QObject(parent)
    , parts_(std::move(parts))
{
    // The ports outlive the controller, so what they hold is a weak pointer, checked on each call.
    // Screen and device recorder get the same handlers, so the rest of the flow need not care
    // which one is recording.
    QPointer<CaptureFlowController> self(this);
    auto finished = [self](const QString& moviePath) {
        if (self)
            self->movieFinished(moviePath);
    };
    parts_.screen->onFinish = finished;
    parts_.device->onFinish = finished;
    auto endedItself = [self](const QString& reason) {
        if (self)
            self->movieEndedItself(reason);
    };
    parts_.screen->onEndedItself = endedItself;
    parts_.device->onEndedItself = endedItself;
    auto notice = [self](const QString& text) {
        if (self)
            self->tell(text);
    };
    parts_.screen->onNotice = notice;
    parts_.device->onNotice = notice;
    parts_.camera->onEndedItself = [self](const QString& reason) {
        if (self)
            self->tell(companionEnded(QStringLiteral("The camera"), reason,
                                      QStringLiteral("Its picture until then is kept.")));
    };
    parts_.microphone->onEndedItself = [self](const QString& reason) {
        if (self)
            self->tell(companionEnded(QStringLiteral("The microphone"), reason,
                                      QStringLiteral("Its sound until then is kept.")));
    };
}

CaptureFlowController::~CaptureFlowController()
{
    removeModeShortcuts();
    parts_.stopKey->release();
    parts_.escapeWatch->stop();
    parts_.screen->onFinish = {};
    parts_.device->onFinish = {};
    for (RecorderPort* port : std::initializer_list<RecorderPort*>{parts_.screen, parts_.device, parts_.camera,
                                                                    parts_.microphone})
        port->onEndedItself = {};
    parts_.screen->onNotice = {};
    parts_.device->onNotice = {};
}

void CaptureFlowController::setSystemAudioEnabled(bool enabled)
{
    if (systemAudioEnabled_ == enabled)
        return;
    systemAudioEnabled_ = enabled;
    emit changed();
}

bool CaptureFlowController::checkPermission()
{
    // Without a screenCaptureAllowed callback nothing counts as missing. changed() goes out only
    // when the answer flips, so arm() can ask each time without needless signals.
    const bool missing = parts_.screenCaptureAllowed ? !parts_.screenCaptureAllowed() : false;
    if (missing != permissionMissing_) {
        permissionMissing_ = missing;
        emit changed();
    }
    return !missing;
}

void CaptureFlowController::begin()
{
    if (primePermissions) {
        QPointer<CaptureFlowController> self(this);
        // True means that the permission step takes over and continues with begin() later, so
        // nothing further may be set up now. False goes straight on.
        if (primePermissions([self] {
                if (self)
                    self->begin();
            }))
            return;
    }
    // What went wrong last time (a failed start, a full disk since freed)
    // is no news now: a problem that remains shows again when it strikes.
    parts_.screen->clearLastError();
    parts_.device->clearLastError();
    recordingNotices_.clear();
    checkPermission();
    // Before our windows come up and take the focus.
    if (parts_.frontProgram) {
        if (const uint32_t front = parts_.frontProgram())
            previousProgram_ = front;
    }
    if (hideEditor)
        hideEditor();
    showCaptureBar(true);
    installModeShortcuts();
    parts_.camera->refreshDevices();
    if (parts_.camera->hasSelection())
        parts_.camera->arm();
    parts_.microphone->refreshDevices();
    if (parts_.microphone->hasSelection())
        parts_.microphone->arm();
}

void CaptureFlowController::showCaptureBar(bool activate)
{
    if (bar_)
        bar_->show(activate);
    if (parts_.refreshDisplays)
        parts_.refreshDisplays();
}

void CaptureFlowController::hideCaptureBar()
{
    removeModeShortcuts();
    if (bar_)
        bar_->hide();
}

void CaptureFlowController::installModeShortcuts()
{
    // begin() may run again while the bar is up; the flag keeps installing and removing paired.
    // The filter sits on the application so that the digits work whichever of our windows has the
    // focus.
    if (modeShortcutsInstalled_)
        return;
    modeShortcutsInstalled_ = true;
    if (qApp)
        qApp->installEventFilter(this);
}

void CaptureFlowController::removeModeShortcuts()
{
    if (!modeShortcutsInstalled_)
        return;
    modeShortcutsInstalled_ = false;
    if (qApp)
        qApp->removeEventFilter(this);
}

bool CaptureFlowController::eventFilter(QObject* watched, QEvent* event)
{
    // Only the window that receives the key, not every widget it passes.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleModeShortcut(key->key(), key->modifiers()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

bool CaptureFlowController::handleModeShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    if (phase_ != CapturePhase::Idle)
        return false;
    // Exactly Ctrl: the Linux form of Command. Keypad digits count as digits.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    // The digit keys have consecutive codes, so Ctrl+3 gives index 2 of allCaptureModes. This
    // check keeps the index between 0 and 3.
    if (key < Qt::Key_1 || key > Qt::Key_4)
        return false;
    toggleMode(allCaptureModes[std::size_t(key - Qt::Key_1)]);
    return true;
}

void CaptureFlowController::toggleMode(CaptureMode mode)
{
    // Asking for the armed mode a second time disarms it. The raised generation makes a window
    // list still being fetched arrive too late to open an overlay.
    if (armedMode_ != mode) {
        arm(mode);
        return;
    }
    armedMode_.reset();
    ++armGeneration_;
    parts_.selection->cleanup();
    emit changed();
}

void CaptureFlowController::arm(CaptureMode mode)
{
    if (!checkPermission())
        return;
    mode_ = mode;
    armedMode_ = mode;
    const uint64_t generation = ++armGeneration_;
    emit changed();

    QPointer<CaptureFlowController> self(this);
    auto completion = [self](std::optional<CaptureTarget> target) {
        if (self)
            self->selectionFinished(std::move(target));
    };
    switch (mode) {
    case CaptureMode::FullScreen:
        parts_.selection->begin(SelectionMode::Display, {}, completion);
        break;
    case CaptureMode::Region:
        parts_.selection->begin(SelectionMode::Region, {}, completion);
        break;
    case CaptureMode::Window:
        // Switching modes closes the overlay of the previous one at once; the
        // window overlay opens once the list is in, and only if window mode is
        // still the one armed by this very call.
        parts_.selection->cleanup();
        // The list comes later. Say window mode is armed as generation 4 and then switched off,
        // which makes it 5: the list of call 4 finds the mismatch and is dropped. Arming window
        // mode again gives 6, so the mode alone would not tell the two calls apart.
        parts_.selection->fetchWindows([self, generation, completion](std::vector<PickableWindow> windows) {
            if (!self || self->armGeneration_ != generation || self->armedMode_ != CaptureMode::Window)
                return;
            self->parts_.selection->begin(SelectionMode::Window, windows, completion);
        });
        break;
    case CaptureMode::Device:
        parts_.selection->cleanup();
        // No overlay takes the keyboard in this mode: the bar does, so that
        // Return reaches its Record button.
        if (bar_ && bar_->isShown())
            bar_->show(true);
        break;
    }
}

void CaptureFlowController::confirmSelection()
{
    if (armedMode_ && *armedMode_ != CaptureMode::Device && phase_ == CapturePhase::Idle)
        parts_.selection->confirm();
}

void CaptureFlowController::selectionFinished(std::optional<CaptureTarget> target)
{
    // Disarmed before start(), whatever the answer. Without a target the overlay goes; with one it
    // is left up, as enterPreview() turns it into the recording frame or removes it.
    armedMode_.reset();
    ++armGeneration_;
    if (!target) {
        parts_.selection->cleanup();
        emit changed();
        return;
    }
    emit changed();
    start(*target);
}

void CaptureFlowController::cancel()
{
    teardownCountdown();
    armedMode_.reset();
    ++armGeneration_;
    parts_.selection->cleanup();
    parts_.camera->disarm();
    parts_.microphone->disarm();
    hideCaptureBar();
    emit changed();
    if (showEditorIfAvailable)
        showEditorIfAvailable();
}

void CaptureFlowController::start(const CaptureTarget& target)
{
    if (phase_ != CapturePhase::Idle)
        return;
    // The device row's "Record" starts directly; nothing stays armed.
    if (armedMode_) {
        armedMode_.reset();
        ++armGeneration_;
    }
    // Done before the countdown, so that the frame, the raised window or the returned focus is in
    // place while the seconds run.
    enterPreview(target);
    const int seconds = countdownSeconds();
    if (seconds < 1) {
        beginCapture(target);
        return;
    }
    countdownTarget_ = target;
    countdownTotal_ = seconds;
    countdownRemaining_ = seconds;
    phase_ = CapturePhase::CountingDown;
    QPointer<CaptureFlowController> self(this);
    parts_.escapeWatch->watch([self](uint32_t pressTime) {
        // countdownTarget_ is set only while a countdown runs, so a press that arrives after it is
        // ignored. The time is stored before cancelling, so that escapeEndedCountdown() already
        // answers true for this press when changed() goes out.
        if (self && self->countdownTarget_) {
            self->countdownEscapeTime_ = pressTime;
            self->cancelCountdown();
        }
    });
    countdownTimer_ = parts_.clock->every(1000, [self] {
        if (self)
            self->tickCountdown();
    });
    emit changed();
}

void CaptureFlowController::cancelCountdown()
{
    teardownCountdown();
    parts_.selection->cleanup();
    armedMode_.reset();
    ++armGeneration_;
    // Back in set-up the bar has the keyboard as when it opened, so the next
    // Escape reaches its close button; the recorded window had taken it.
    if (bar_ && bar_->isShown())
        bar_->show(true);
    emit changed();
}

void CaptureFlowController::tickCountdown()
{
    if (!countdownRemaining_)
        return;
    // A countdown of 3 shows 3, 2 and 1: two ticks lower the number and the third starts the
    // capture.
    if (*countdownRemaining_ > 1) {
        --*countdownRemaining_;
        emit changed();
        return;
    }
    const std::optional<CaptureTarget> target = countdownTarget_;
    countdownTimer_.reset();
    parts_.escapeWatch->stop();
    countdownTarget_.reset();
    // countdownRemaining keeps its 1 until the recorder has answered.
    if (target)
        beginCapture(*target);
}

void CaptureFlowController::teardownCountdown()
{
    countdownTimer_.reset();
    parts_.escapeWatch->stop();
    // changed() is sent only if a countdown was really there, which lets cancel() and discard()
    // call this without checking first.
    bool had = countdownRemaining_.has_value();
    countdownRemaining_.reset();
    countdownTarget_.reset();
    if (phase_ == CapturePhase::CountingDown) {
        phase_ = CapturePhase::Idle;
        had = true;
    }
    if (had)
        emit changed();
}

void CaptureFlowController::enterPreview(const CaptureTarget& target)
{
    // A device target matches no branch: it has neither an overlay nor a window to bring forward.
    if (std::holds_alternative<CaptureTarget::Region>(target.value)) {
        parts_.selection->enterRecordingMode();
    } else if (const auto* window = std::get_if<CaptureTarget::Window>(&target.value)) {
        parts_.selection->frameWindow(window->windowID);
        parts_.selection->enterRecordingMode();
        if (parts_.raiseWindow)
            parts_.raiseWindow(window->windowID);
    } else if (std::holds_alternative<CaptureTarget::FullScreen>(target.value)) {
        // The overlay goes and the program the user came from gets the focus
        // back, rather than whichever of our windows the manager picks next.
        parts_.selection->cleanup();
        if (previousProgram_ && parts_.activateProgram)
            parts_.activateProgram(previousProgram_);
    }
}

MovieRecorderPort& CaptureFlowController::movieRecorder() const
{
    // Depends on currentTarget_, so beginCapture() must set that before asking. The target is not
    // cleared when a recording ends; without one the answer is the screen recorder.
    if (currentTarget_ && std::holds_alternative<CaptureTarget::Device>(currentTarget_->value))
        return *parts_.device;
    return *parts_.screen;
}

void CaptureFlowController::beginCapture(const CaptureTarget& target)
{
    currentTarget_ = target;
    // Frozen for this recording: the switch may be changed while it runs, and a restart must use
    // the same setting as the first start.
    recordingSystemAudio_ = systemAudioEnabled_;
    recordingNotices_.clear();
    setPhase(CapturePhase::Starting);
    QPointer<CaptureFlowController> self(this);
    movieRecorder().start(target, recordingSystemAudio_, [self](std::optional<QString> moviePath) {
        if (!self)
            return;
        // Read before setPhase() overwrites it: stopForExit() may have turned Starting into
        // StartingThenStop while the recorder was getting ready.
        const bool stopNow = self->phase_ == CapturePhase::StartingThenStop;
        if (!moviePath) {
            // A failed start leads back to set-up, even if a stop was waiting. phase_ is written
            // without a signal here; captureFailed() sends changed() once the countdown and
            // overlay are cleared, and a waiting stopForExit() then finds the flow idle.
            self->phase_ = CapturePhase::Idle;
            self->captureFailed();
            return;
        }
        self->setPhase(CapturePhase::Recording);
        self->countdownRemaining_.reset();
        self->startCompanions(*moviePath);
        self->showCaptureBar(false);
        self->startStatus();
        emit self->changed();
        // Only now are the movie and its companions under way and can be
        // stopped whole.
        if (stopNow && self)
            self->stop();
    });
}

void CaptureFlowController::captureFailed()
{
    countdownRemaining_.reset();
    parts_.selection->cleanup();
    showCaptureBar(true);
    emit changed();
}

void CaptureFlowController::startCompanions(const QString& moviePath)
{
    if (parts_.camera->hasSelection())
        parts_.camera->startRecording(companionPath(moviePath, QStringLiteral(" camera.mov")));
    if (parts_.microphone->hasSelection())
        parts_.microphone->startRecording(companionPath(moviePath, QStringLiteral(" audio.m4a")));
}

QString CaptureFlowController::formatElapsed(qint64 seconds)
{
    // 75 gives "1:15", 5 gives "0:05" and 3600 gives "60:00", as there is no hour part. A negative
    // value, possible when the wall clock is set back, counts as 0.
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void CaptureFlowController::startStatus()
{
    startDate_ = parts_.now();
    QPointer<CaptureFlowController> self(this);
    if (parts_.status) {
        parts_.status->show([self] {
            if (self)
                self->stop();
        });
    }
    // Run without waiting for the timer: the first tick is a second away, and elapsedText_ may
    // still hold the time of the recording before.
    updateStatusTitle();
    statusTimer_ = parts_.clock->every(1000, [self] {
        if (self)
            self->updateStatusTitle();
    });
}

void CaptureFlowController::updateStatusTitle()
{
    if (!startDate_)
        return;
    // Worked out from the start time rather than by counting ticks, so late ticks do not add up to
    // an error.
    const QString text = formatElapsed(startDate_->secsTo(parts_.now()));
    if (parts_.status)
        parts_.status->setElapsed(text);
    if (text != elapsedText_) {
        elapsedText_ = text;
        emit changed();
    }
}

void CaptureFlowController::stopStatus()
{
    statusTimer_.reset();
    if (parts_.status)
        parts_.status->hide();
    startDate_.reset();
}

void CaptureFlowController::setPhase(CapturePhase phase)
{
    if (phase_ == phase)
        return;
    // The stop key is grabbed or released only when the answer of isRecordingPhase() changes.
    // Moves between two phases on the same side only send changed(), so the key is not grabbed
    // twice.
    const bool wasRecording = isRecordingPhase(phase_);
    phase_ = phase;
    const bool recording = isRecordingPhase(phase);
    if (recording == wasRecording) {
        emit changed();
        return;
    }
    if (recording) {
        QPointer<CaptureFlowController> self(this);
        parts_.stopKey->grab([self] {
            if (!self)
                return;
            // Released before stopping so that a second press does nothing.
            self->parts_.stopKey->release();
            self->stop();
        });
    } else {
        parts_.stopKey->release();
    }
    emit changed();
}

void CaptureFlowController::movieFinished(const QString& moviePath)
{
    emit handedOff(moviePath);
    if (openEditor)
        openEditor(moviePath);
}

void CaptureFlowController::programActivated(uint32_t window)
{
    // A 0 means our own window or none came forward, which must not replace the program to return
    // to. Once a countdown or recording has begun the choice is fixed.
    if (!window || !bar_ || !bar_->isShown() || phase_ != CapturePhase::Idle)
        return;
    previousProgram_ = window;
}

void CaptureFlowController::movieEndedItself(const QString& reason)
{
    // Only a recording under way, once; a start that fails tells through
    // its bar.
    if (!isRecording() || isStopping())
        return;
    emit recordingProblem(reason);
    stop();
}

void CaptureFlowController::tell(const QString& notice)
{
    // From the start on (a system-audio track may fail as the movie starts);
    // a stop ends the companions on purpose, what they say then is no news.
    const bool underWay = phase_ != CapturePhase::Idle && phase_ != CapturePhase::CountingDown && !isStopping();
    // The same sentence is kept once, so a recorder that repeats itself does not fill the list.
    if (!underWay || notice.isEmpty() || recordingNotices_.contains(notice))
        return;
    recordingNotices_.append(notice);
    emit changed();
}

void CaptureFlowController::stopForExit(std::function<void()> stopped)
{
    const auto busy = [this] { return phase_ != CapturePhase::Idle && phase_ != CapturePhase::CountingDown; };
    if (!busy()) {
        stopped();
        return;
    }
    // The lambda must disconnect itself, yet the connection exists only after connect() returns;
    // the shared pointer gives it a place both can reach.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &CaptureFlowController::changed, this,
                          [connection, busy, stopped = std::move(stopped)] {
                              // changed() goes out for many reasons, such as each elapsed second;
                              // only one that finds the flow at rest counts.
                              if (busy())
                                  return;
                              const std::function<void()> done = stopped;
                              QObject::disconnect(*connection);
                              done();
                          });
    // stop() ignores a recording that is still starting, so the wish is left in phase_ for
    // beginCapture()'s callback. A restart is covered by stop() itself, and a stop already running
    // just goes on.
    if (phase_ == CapturePhase::Starting)
        phase_ = CapturePhase::StartingThenStop;
    else
        stop();
}

void CaptureFlowController::stop()
{
    // The restart's recorder calls are left to finish; its callback reads this phase and calls
    // stop() again once the new movie runs.
    if (phase_ == CapturePhase::Restarting) {
        phase_ = CapturePhase::RestartingThenStop;
        return;
    }
    if (phase_ != CapturePhase::Recording)
        return;
    setPhase(CapturePhase::Stopping);

    // Carries what the steps share. The callbacks hold it jointly, so it lives until the last is
    // gone. The recorder and the movie's start time are taken now, before anything is stopped,
    // because the offsets of both companions are measured against that start.
    struct StopRun {
        QPointer<CaptureFlowController> self;
        MovieRecorderPort* recorder = nullptr;
        std::optional<QDateTime> movieStart;
        CompanionHandOff companions;
    };
    auto run = std::make_shared<StopRun>();
    run->self = this;
    run->recorder = &movieRecorder();
    run->movieStart = run->recorder->captureStartDate();

    // The last step, as the recorder must be given the companions' names and offsets when it
    // stops. The false keeps the movie; discard() passes true to throw it away.
    auto finishRecorder = [run] {
        if (!run->self)
            return;
        CaptureFlowController* self = run->self;
        self->parts_.microphone->disarm();
        self->parts_.camera->disarm();
        run->recorder->stop(false, run->companions, [run] {
            if (run->self)
                run->self->finishStop();
        });
    };
    auto stopMicrophone = [run, finishRecorder] {
        if (!run->self)
            return;
        CompanionPort* microphone = run->self->parts_.microphone;
        if (!microphone->isRecording()) {
            finishRecorder();
            return;
        }
        microphone->stopRecording([run, finishRecorder](std::optional<QString> kept, std::optional<QDateTime> first) {
            // Without a kept file the audio fields are left alone, yet the chain goes on: a lost
            // companion must not hold up the movie.
            if (kept) {
                run->companions.audioFile = QFileInfo(*kept).fileName();
                run->companions.audioOffset = offsetSeconds(first, run->movieStart);
            }
            finishRecorder();
        });
    };
    // The chain starts here and runs camera, microphone, recorder. The lambdas above stand in
    // reverse order because each calls the next step.
    CompanionPort* camera = parts_.camera;
    if (!camera->isRecording()) {
        stopMicrophone();
        return;
    }
    camera->stopRecording([run, stopMicrophone](std::optional<QString> kept, std::optional<QDateTime> first) {
        if (kept) {
            run->companions.cameraFile = QFileInfo(*kept).fileName();
            run->companions.cameraOffset = offsetSeconds(first, run->movieStart);
        }
        stopMicrophone();
    });
}

void CaptureFlowController::discard(std::function<void()> done)
{
    // For a countdown this is the whole job: phase_ is Idle afterwards and done runs below.
    teardownCountdown();
    if (phase_ == CapturePhase::Restarting || phase_ == CapturePhase::RestartingThenStop
        || phase_ == CapturePhase::RestartingThenDiscard) {
        // The restart's recorder calls are under way; stopping the recorder
        // beside them would let its start go ahead afterwards. The restart
        // throws away what it ends with instead.
        discardsWaiting_.push_back(std::move(done));
        // Replaces a stop that was waiting, so the wish to throw away wins. Several discards may
        // queue up and are told together.
        setPhase(CapturePhase::RestartingThenDiscard);
        return;
    }
    if (!isRecording() || isStopping()) {
        if (done)
            done();
        return;
    }
    setPhase(CapturePhase::Stopping);
    QPointer<CaptureFlowController> self(this);
    MovieRecorderPort* recorder = &movieRecorder();
    parts_.camera->discardRecording([self, recorder, done] {
        if (!self)
            return;
        self->parts_.microphone->discardRecording([self, recorder, done] {
            if (!self)
                return;
            self->parts_.microphone->disarm();
            self->parts_.camera->disarm();
            recorder->stop(true, {}, [self, done] {
                if (self)
                    self->finishStop();
                if (done)
                    done();
            });
        });
    });
}

void CaptureFlowController::finishStop()
{
    // Idle comes last: changed() then finds status, overlay and bar already gone, which matters to
    // a waiting stopForExit().
    stopStatus();
    parts_.selection->cleanup();
    hideCaptureBar();
    setPhase(CapturePhase::Idle);
}

void CaptureFlowController::endDiscardedRestart(bool newMovieRuns)
{
    QPointer<CaptureFlowController> self(this);
    auto finish = [self] {
        if (!self)
            return;
        self->parts_.microphone->disarm();
        self->parts_.camera->disarm();
        self->finishStop();
        // The list is emptied before the callbacks run, so one that asks for another discard does
        // not alter the list being walked through, and none is told twice.
        const std::vector<std::function<void()>> waiting = std::exchange(self->discardsWaiting_, {});
        for (const std::function<void()>& done : waiting) {
            if (done)
                done();
        }
    };
    // False when the new movie was not started or failed to start: there is nothing left to stop.
    if (!newMovieRuns) {
        finish();
        return;
    }
    movieRecorder().stop(true, {}, finish);
}

void CaptureFlowController::restart()
{
    if (!currentTarget_ || phase_ != CapturePhase::Recording)
        return;
    recordingNotices_.clear();
    setPhase(CapturePhase::Restarting);
    const CaptureTarget target = *currentTarget_;
    QPointer<CaptureFlowController> self(this);

    auto done = [self](std::optional<QString> moviePath) {
        if (!self)
            return;
        if (self->phase_ == CapturePhase::RestartingThenDiscard) {
            self->endDiscardedRestart(moviePath.has_value());
            return;
        }
        if (self->phase_ != CapturePhase::Restarting && self->phase_ != CapturePhase::RestartingThenStop)
            return;
        // Read before setPhase() replaces it. The stop itself waits until the new companions have
        // been started, so that it ends them too.
        const bool stopNow = self->phase_ == CapturePhase::RestartingThenStop;
        if (!moviePath) {
            self->stopStatus();
            self->parts_.selection->cleanup();
            self->setPhase(CapturePhase::Idle);
            self->showCaptureBar(true);
            emit self->changed();
            return;
        }
        self->setPhase(CapturePhase::Recording);
        // The elapsed time counts from the new movie. The status timer kept running through the
        // restart, so only the start date changes.
        self->startDate_ = self->parts_.now();
        self->updateStatusTitle();
        self->startCompanions(*moviePath);
        emit self->changed();
        if (stopNow)
            self->stop();
    };
    auto restartMovie = [self, target, done] {
        if (!self)
            return;
        MovieRecorderPort& recorder = self->movieRecorder();
        // The old movie is thrown away and the new one started only in the answer, so the recorder
        // is not asked to start while still stopping. The reference stays valid because the ports
        // outlive the controller.
        recorder.stop(true, {}, [self, target, done, &recorder] {
            if (!self)
                return;
            // A recording being discarded is not started again.
            if (self->phase_ == CapturePhase::RestartingThenDiscard) {
                self->endDiscardedRestart(false);
                return;
            }
            recorder.start(target, self->recordingSystemAudio_, done);
        });
    };
    // The old companions go first, since their files belong to the movie being thrown away;
    // startCompanions() makes new ones beside the new movie.
    parts_.camera->discardRecording([self, restartMovie] {
        if (!self)
            return;
        self->parts_.microphone->discardRecording(restartMovie);
    });
}

} // namespace ostrel

#include "moc_CaptureFlowController.cpp"
