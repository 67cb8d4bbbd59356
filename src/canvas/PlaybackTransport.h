#pragma once
// Plays the edited recording of one editor tab: exact seeks, start and stop,
// the periodic time observer's decisions (clip jumps, speeds, pauses, the
// intro and outro holds, the end of the trim and looping), the hold and
// pause clocks, the camera and audio-track companions and the parking of a
// hidden tab's decoders.
//
// The players are not owned and must outlive the transport. Everything runs
// on the main thread; the stepped tasks run on the injected TaskClock.

#include "canvas/TaskClock.h"
#include "canvas/TransportPhase.h"
#include "editor/DwellPark.h"
#include "model/AudioProfile.h"
#include "model/Dwell.h"
#include "platform/media/player/DecoderParking.h"
#include "platform/media/player/TransportPlayer.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class EditorModel;

// One audio track's player.
struct TrackPlayer {
    QUuid id;
    QPointer<player::TransportPlayer> player;
    double offset = 0; // seconds the track starts after the screen movie
};

// How a track's processed audio becomes a player item: both run their work
// off the main thread and call back on it (never from inside the call). The
// callbacks are dropped when the transport is gone first.
struct CompanionMedia {
    // The file to play for a source under a profile; empty on failure.
    std::function<void(QObject* context, const QString& source, AudioProfile profile,
                       std::function<void(QString path)> done)>
        processedPath;
    // A probed item for a file; null on failure.
    std::function<void(QObject* context, const QString& path,
                       std::function<void(player::MediaItemPtr item)> done)>
        openItem;
};

class PlaybackTransport : public QObject {
    Q_OBJECT
public:
    static constexpr int stepIntervalMs = 16;
    static constexpr int parkDelayMs = 20000;
    // The lowest speed a clip plays at, also when a file stores 0 or less.
    static constexpr double minimumSpeed = 0.01;

    PlaybackTransport(EditorModel& editor, player::TransportPlayer& main, TaskClock& clock,
                      QObject* parent = nullptr);
    ~PlaybackTransport() override;

    void setCamera(player::TransportPlayer* camera) { camera_ = camera; }
    player::TransportPlayer* camera() const { return camera_; }
    void setTrackPlayers(std::vector<TrackPlayer> players);
    const std::vector<TrackPlayer>& trackPlayers() const { return tracks_; }
    void setCompanionMedia(CompanionMedia media) { media_ = std::move(media); }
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
    void syncCamera(double t);
    // One step of keeping the companions with the playing main player.
    void syncCameraDuringPlayback(double t);
    void applyAudioProfile(const QUuid& trackID);
    // The model's track list changed: re-applies changed profiles.
    void audioTracksChanged();
    void parkDecoders();
    void unparkDecoders();
    // The tab became the visible one or stopped being it.
    void setActive(bool active);
    bool isActive() const { return active_; }
    bool parkPending() const { return parkTask_ && parkTask_->isRunning(); }
    size_t parkedCount() const { return parking_.parkedCount(); }
    // Cancels the park and the hold and removes the observer.
    void teardown();

signals:
    // Any of the transport's state changed (playhead, play state, hold
    // offset, park): views redraw.
    void stateChanged();

private:
    float speedAt(double t) const;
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
    void jumpToClip(double start);
    void startNextPass(bool afterOutro);
    void endHoldPhase();
    // The intro's and the outro's progress shown in place of the timeline's
    // (none: the timeline's own).
    void showCardProgress(std::optional<double> enter, std::optional<double> exit);
    // One hold's progress; the other card's override goes.
    void showHoldProgress(bool enter, double progress);
    void seekMain(double t, std::function<void()> then = {});
    void pauseAll();
    void pauseCompanions();
    void playAll(float rate);
    void scheduleParking();
    void holdLengthsMaybeChanged();
    void notify() { emit stateChanged(); }

    EditorModel& editor_;
    player::TransportPlayer& main_;
    TaskClock& clock_;
    QPointer<player::TransportPlayer> camera_;
    std::vector<TrackPlayer> tracks_;
    CompanionMedia media_;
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

    QHash<QUuid, AudioProfile> appliedProfiles_;
    bool active_ = true;
    TaskPtr parkTask_;
    player::DecoderParking parking_;
};

} // namespace ostrel
