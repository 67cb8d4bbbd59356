#pragma once
// Takes one recording from "New recording" to the hand-off of the finished
// movie: shows the capture bar, arms a capture mode on the selection overlay,
// counts down, starts the screen or device recorder with the camera and
// microphone files beside it, shows the elapsed time, and on stop hands the
// companions to the recorder, stops it and passes the movie to the editor.
//
// The controller is the only owner of capture state; the capture bar only
// observes it (changed()) and calls its operations, the overlay answers
// through the completion it is handed. It drives everything through the
// ports of FlowPorts.h, which it does not own and which must outlive it.
//
// A recording whose movie ends by itself (a writer failed, say on a full
// disk) is stopped as the stop key stops it: its companions are finished and
// handed over, and whatever was written goes to the editor; recordingProblem()
// tells the user at once. A companion that ends by itself (the microphone
// gone with the audio server) and what the movie recorder notices while it
// goes on (its system audio ended, the recorded window closed) leave the
// recording running and are told under the bar (recordingNotices()). Each
// capture session opens without the warnings of the last one.
//
// Stopping is absorbed once: while a stop runs, further stops (a double click,
// the tray entry, the stop key) and restarts do nothing, so one recording
// hands over exactly one movie. A stop asked for during a restart runs once
// the restart has finished. A discard asked for during a restart waits for
// the recorder calls under way to answer, then throws away whatever they
// left running, so nothing records on after it and no file of it stays.
//
// Main thread only. Every callback it hands out holds it weakly.

#include "captureflow/CapturePhase.h"
#include "captureflow/FlowPorts.h"
#include "model/CaptureTarget.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class KitClock;
class KitTimer;

class CaptureFlowController : public QObject {
    Q_OBJECT
public:
    struct Parts {
        MovieRecorderPort* screen = nullptr;
        MovieRecorderPort* device = nullptr;
        CompanionPort* camera = nullptr;
        CompanionPort* microphone = nullptr;
        SelectionPort* selection = nullptr;
        GlobalKeyPort* stopKey = nullptr;
        EscapeWatchPort* escapeWatch = nullptr;
        StatusIndicatorPort* status = nullptr;     // optional
        KitClock* clock = nullptr;                 // countdown and elapsed-time ticks
        std::function<QDateTime()> now;            // the wall clock of the elapsed time
        std::function<bool()> screenCaptureAllowed;
        std::function<int()> countdownSeconds;     // "recordingCountdown"
        std::function<void(int)> setCountdownSeconds;
        std::function<void(uint32_t windowID)> raiseWindow;
        // The window of the program the user is in (0: none), read when the
        // bar opens and followed from then on (programActivated()); a
        // display recording gives it the focus back, unless the user has
        // minimized it since.
        std::function<uint32_t()> frontProgram;
        std::function<void(uint32_t windowID)> activateProgram;
        std::function<void()> refreshDisplays;
    };

    explicit CaptureFlowController(Parts parts, QObject* parent = nullptr);
    ~CaptureFlowController() override;

    // Built after the controller because the bar observes it.
    void setCaptureBar(CaptureBarHost* bar) { bar_ = bar; }

    // Published state.
    CaptureMode mode() const { return mode_; }
    std::optional<CaptureMode> armedMode() const { return armedMode_; }
    CapturePhase phase() const { return phase_; }
    bool isRecording() const { return isRecordingPhase(phase_); }
    bool isStopping() const
    {
        return phase_ == CapturePhase::Stopping || phase_ == CapturePhase::RestartingThenDiscard;
    }
    bool isStarting() const { return phase_ == CapturePhase::Starting || phase_ == CapturePhase::StartingThenStop; }
    // What went missing from the recording under way while it goes on, each
    // a sentence for the user, oldest first; empty once a new one starts.
    const QStringList& recordingNotices() const { return recordingNotices_; }
    QString elapsedText() const { return elapsedText_; }
    bool permissionMissing() const { return permissionMissing_; }
    bool systemAudioEnabled() const { return systemAudioEnabled_; }
    void setSystemAudioEnabled(bool enabled);
    // The countdown before the next capture starts, in seconds (0: none).
    int countdownSeconds() const { return parts_.countdownSeconds ? parts_.countdownSeconds() : 0; }
    void setCountdownSeconds(int seconds)
    {
        if (parts_.setCountdownSeconds)
            parts_.setCountdownSeconds(seconds);
    }
    std::optional<int> countdownRemaining() const { return countdownRemaining_; }
    int countdownTotal() const { return countdownTotal_; }
    std::optional<CaptureTarget> currentTarget() const { return currentTarget_; }
    bool debugForceScreenWarning = false;
    bool debugForceCameraWarning = false;
    bool debugForceMicWarning = false;

    // Set by the application.
    std::function<void(const QString& moviePath)> openEditor;
    std::function<void()> hideEditor;
    std::function<bool()> showEditorIfAvailable;
    // Shown instead of the bar until the user has seen the permissions once;
    // the argument continues with begin().
    std::function<bool(std::function<void()> continueBegin)> primePermissions;

    void begin();
    void toggleMode(CaptureMode mode);
    // Return with a display, window or area armed: what the overlay offers
    // is recorded (the device row's Record has its own button).
    void confirmSelection();
    void cancel();
    void showCaptureBar(bool activate);
    void hideCaptureBar();
    // Command-1 … Command-4 while the bar is up: true when the key was taken.
    bool handleModeShortcut(int key, Qt::KeyboardModifiers modifiers);

    void start(const CaptureTarget& target);
    void teardownCountdown();
    // Escape during the countdown: back to setup with nothing armed.
    void cancelCountdown();
    // Whether the Escape press of that server time ended a countdown already:
    // the watch may see a press before the focused window's key event of it
    // arrives, which must then not be taken a second time.
    bool escapeEndedCountdown(uint32_t pressTime) const
    {
        return countdownEscapeTime_ && *countdownEscapeTime_ == pressTime;
    }
    void stop();
    // The app is ending: a recording is stopped and kept as the stop key
    // would, one still starting as soon as it has started. `stopped` runs
    // once nothing records any more (at once when nothing did).
    void stopForExit(std::function<void()> stopped);
    void restart();
    // Another program became the active one (0: ours or none did). While
    // the bar is up and nothing has started, it is the program that a
    // display recording gives the focus back to.
    void programActivated(uint32_t window);
    // The program a display recording would give the focus back to now.
    uint32_t previousProgram() const { return previousProgram_; }
    // Stops a running recording without keeping anything: every file of it
    // is deleted and nothing is handed over. `done` runs once that is over.
    void discard(std::function<void()> done);

    // "m:ss" of whole seconds; minutes are not zero-filled.
    static QString formatElapsed(qint64 seconds);

signals:
    void changed();
    // A movie was handed to the editor.
    void handedOff(const QString& moviePath);
    // The recording stopped by itself; text says why, for the user.
    void recordingProblem(const QString& text);

private:
    void arm(CaptureMode mode);
    void selectionFinished(std::optional<CaptureTarget> target);
    void enterPreview(const CaptureTarget& target);
    void tickCountdown();
    void beginCapture(const CaptureTarget& target);
    void captureFailed();
    void startCompanions(const QString& moviePath);
    void startStatus();
    void updateStatusTitle();
    void stopStatus();
    void setPhase(CapturePhase phase);
    void movieFinished(const QString& moviePath);
    void movieEndedItself(const QString& reason);
    void tell(const QString& notice);
    void finishStop();
    void endDiscardedRestart(bool newMovieRuns);
    bool checkPermission();
    MovieRecorderPort& movieRecorder() const;
    void installModeShortcuts();
    void removeModeShortcuts();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Parts parts_;
    CaptureBarHost* bar_ = nullptr;

    CaptureMode mode_ = CaptureMode::FullScreen;
    std::optional<CaptureMode> armedMode_;
    CapturePhase phase_ = CapturePhase::Idle;
    QStringList recordingNotices_;
    QString elapsedText_ = QStringLiteral("0:00");
    bool permissionMissing_ = false;
    bool systemAudioEnabled_ = false;
    std::optional<int> countdownRemaining_;
    int countdownTotal_ = 0;

    std::optional<CaptureTarget> currentTarget_;
    bool recordingSystemAudio_ = false;  // as set when capture began
    std::optional<CaptureTarget> countdownTarget_;
    std::unique_ptr<KitTimer> countdownTimer_;
    std::unique_ptr<KitTimer> statusTimer_;
    std::optional<QDateTime> startDate_;
    bool modeShortcutsInstalled_ = false;
    // One per arm(): a window list that arrives after another arm or a
    // cancel finds a newer generation and opens nothing.
    uint64_t armGeneration_ = 0;
    uint32_t previousProgram_ = 0;
    std::optional<uint32_t> countdownEscapeTime_;
    // Discards asked for during a restart, told once it has ended in nothing.
    std::vector<std::function<void()>> discardsWaiting_;
};

} // namespace ostrel
