#pragma once
// Plays the edited recording of one editor tab: exact seeks, start and stop,
// the periodic time observer's decisions (clip jumps, speeds, pauses, the
// intro and outro holds, the end of the trim and looping) and the hold and
// pause clocks. The camera and audio-track companions and the parking of a
// hidden tab's decoders are CompanionPlayers'.
//
// The players are not owned and must outlive the transport. Everything runs
// on the main thread; the stepped tasks run on the injected TaskClock.

#include "canvas/CompanionPlayers.h"
#include "canvas/TaskClock.h"
#include "canvas/TransportPhase.h"
#include "editor/DwellPark.h"
#include "model/Clip.h"
#include "model/Dwell.h"
#include "platform/media/player/TransportPlayer.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class EditorModel;

class PlaybackTransport : public QObject {
    Q_OBJECT
public:
    static constexpr int stepIntervalMs = 16;
    static constexpr int parkDelayMs = CompanionPlayers::parkDelayMs;
    // The lowest speed a clip plays at, also when a file stores 0 or less.
    static constexpr double minimumSpeed = 0.01;
    // A start this close to the trim's start plays the intro; this close to
    // its end, it starts over from the trim's start.
    static constexpr double trimEdgeSeconds = 0.02;
    // A pause this little behind the playhead at a start is still ahead.
    static constexpr double pauseBehindStartSeconds = 0.01;
    // A tick up to this long after a pause's time still starts the pause
    // (about eleven tick intervals); a later first tick plays through it.
    static constexpr double pauseCatchSeconds = 0.35;
    // Playback leaves a finished pause's park once it is this far past it.
    static constexpr double pauseLeaveSeconds = 0.03;
    // A pause resumed at or past its end still lasts this long.
    static constexpr double shortestPauseSeconds = 0.01;
    // A hold this short or shorter lasts this long.
    static constexpr double shortestHoldSeconds = 0.05;
    // A card animation no longer than this has no lead or tail to show.
    static constexpr double shortestCardHoldSeconds = 0.01;
    // A hold offset within this of 0 is on the clips.
    static constexpr double onClipsOffsetSeconds = 0.0001;
    // A picture this far (output seconds) from where it would be had it
    // changed speed at a join itself (its tick came late) is put there.
    static constexpr double lateJoinSeconds = 0.05;
    // Rates closer than this are the same rate.
    static constexpr float sameRate = 0.001f;

    PlaybackTransport(EditorModel& editor, player::TransportPlayer& main, TaskClock& clock,
                      QObject* parent = nullptr);
    ~PlaybackTransport() override;

    CompanionPlayers& companions() { return companions_; }
    const CompanionPlayers& companions() const { return companions_; }
    // Runs before playback starts: ends an in-place edit and clears the
    // canvas's selection and modes.
    void setBeforeStart(std::function<void()> hook) { beforeStart_ = std::move(hook); }

    // ---- Transport
    void installObserver();
    void removeObserver();
    void seek(double t);
    void togglePlay();
    // The observer's tick with the main player's time.
    void tick(double t);
    // The timeline previews a frame (a time) or ends the preview (none).
    void previewFrame(std::optional<double> t);
    // Cut mode turned off: a preview shown returns to the playhead.
    void endCutPreview();

    bool isPlaying() const { return isPlaying_; }
    TransportPhase phase() const { return phase_; }
    double current() const { return current_; }
    void setCurrent(double t);
    bool loopPlayback() const { return loopPlayback_; }
    void setLoopPlayback(bool on);
    bool loopRestarting() const { return phase_ == TransportPhase::Jumping; }
    bool isPreviewingCut() const { return phase_ == TransportPhase::PreviewingCut; }
    const QSet<QUuid>& passedDwellIDs() const { return passedDwellIDs_; }

    // ---- Holds and pauses
    double enterHoldLen() const;
    double exitHoldLen() const;
    double holdOffset() const { return holdOffset_; }
    // A write from the timeline: the overrides follow unless a hold runs.
    void setHoldOffset(double offset);
    void applyHoldOverride();
    void clampHoldOffset();
    void runHold(double duration, double from, double to, double offsetFrom, double offsetTo,
                 std::function<void()> completion);
    void cancelHold();
    bool holdRuns() const { return holdTask_ && holdTask_->isRunning(); }
    bool hasHoldTask() const { return holdTask_ != nullptr; }
    bool exitHolding() const { return phase_ == TransportPhase::ExitHold; }
    void runDwell(const Dwell& dwell, double from);
    void cancelDwell();
    void cancelDwellOnSeek();
    const std::optional<DwellPark>& dwellPark() const { return dwellPark_; }
    void setDwellPark(std::optional<DwellPark> park);
    bool dwellRuns() const { return phase_ == TransportPhase::Dwelling; }

    // ---- Companions and parking
    // Seeks the camera and every audio track exactly to a source time.
    void syncCompanions(double t) { companions_.syncCompanions(t); }
    void parkDecoders();
    void unparkDecoders();
    // The tab became the visible one or stopped being it.
    void setActive(bool active);
    bool isActive() const { return active_; }
    bool parkPending() const { return companions_.parkPending(); }
    size_t parkedCount() const { return companions_.parkedCount(); }
    // Cancels the park and the hold and removes the observer.
    void teardown();

signals:
    // Any of the transport's state changed (playhead, play state, hold
    // offset, park): views redraw.
    void stateChanged();

private:
    float speedAt(double t) const;
    static float playableSpeed(double stored);
    // The clips and the pauses still to play from source time `t`.
    CompanionEdit editFrom(double t) const;
    // The picture plays on the clips: no pause, hold, jump or seek on its way.
    bool pictureRuns() const;
    bool introHolds() const;
    bool outroHolds() const;
    void endPreview();
    void startEnterHold();
    void enterHoldCompleted();
    void exitHoldCompleted();
    // The tick's steps while playing.
    void clearFinishedPark(double t, const std::vector<Dwell>& active);
    bool startDueDwell(double t, const std::vector<Dwell>& active);
    void playThroughClips(double t);
    void reachTrimEnd();
    void jumpInto(const Clip& clip, double target);
    void catchUpWithTheSound(double sound);
    void startNextPass(bool afterOutro);
    void endHoldPhase();
    // The intro's and the outro's progress shown in place of the timeline's
    // (none: the timeline's own).
    void showCardProgress(std::optional<double> enter, std::optional<double> exit);
    // One hold's progress; the other card's override goes.
    void showHoldProgress(bool enter, double progress);
    void seekMain(double t, std::function<void()> then = {});
    void pauseAll();
    void playAll(float rate);
    void scheduleParking();
    void holdLengthsMaybeChanged();
    void notify() { emit stateChanged(); }

    EditorModel& editor_;
    player::TransportPlayer& main_;
    TaskClock& clock_;
    std::function<void()> beforeStart_;
    QMetaObject::Connection observer_;

    bool isPlaying_ = false;
    TransportPhase phase_ = TransportPhase::Following;
    double current_ = 0;
    bool loopPlayback_ = false;
    QSet<QUuid> passedDwellIDs_;

    double holdOffset_ = 0;
    TaskPtr holdTask_; // kept after the hold ends, until the next hold or seek
    std::optional<DwellPark> dwellPark_;
    TaskPtr dwellTask_;
    double lastEnterHoldLen_ = 0;
    double lastExitHoldLen_ = 0;

    bool active_ = true;
    CompanionPlayers companions_;
};

} // namespace ostrel
