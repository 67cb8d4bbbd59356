#pragma once
// The players that follow an editor tab's main player: the camera movie and
// one player per audio track. It positions them exactly for a source time,
// keeps them with the playing picture, hands every track the sound of the
// edit ahead (so that clip joins, jumps and pauses are heard as the export
// joins them, not as restarts), swaps a track's item when its audio profile
// changes, and releases the decoders of a hidden tab.
//
// The players are not owned and must outlive this. Main thread only; the
// park delay runs on the injected TaskClock.

#include "canvas/CompanionProgram.h"
#include "canvas/TaskClock.h"
#include "model/AudioProfile.h"
#include "platform/media/player/DecoderParking.h"
#include "platform/media/player/TransportPlayer.h"

#include <QHash>
#include <QObject>
#include <QPointer>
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
// callbacks are dropped when the companions are gone first.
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

class CompanionPlayers : public QObject {
    Q_OBJECT
public:
    static constexpr int parkDelayMs = 20000;

    // `sourceTime` is the playhead a profile swap positions the companions
    // at; `edit` the clips and pauses still to play from a source time.
    CompanionPlayers(EditorModel& editor, player::TransportPlayer& main, TaskClock& clock,
                     std::function<double()> sourceTime, std::function<CompanionEdit(double)> edit,
                     QObject* parent = nullptr);
    ~CompanionPlayers() override;

    void setCamera(player::TransportPlayer* camera) { camera_ = camera; }
    player::TransportPlayer* camera() const { return camera_; }
    void setTrackPlayers(std::vector<TrackPlayer> players);
    const std::vector<TrackPlayer>& trackPlayers() const { return tracks_; }
    void setCompanionMedia(CompanionMedia media) { media_ = std::move(media); }

    // Seeks the camera and every audio track exactly to a source time.
    void syncCompanions(double t);
    // Starts the camera at `rate` and every track on the edit's sound from
    // source time `t`, after `leadSilenceSeconds` of silence.
    void play(double t, float rate, double leadSilenceSeconds = 0);
    // Starts the tracks alone (the picture holds still meanwhile).
    void playTracks(double t, double leadSilenceSeconds);
    void pause();
    // Pauses the companions that still move (the tick of a stopped transport).
    void pauseMoving();
    // One step of keeping the camera with the playing main player at source
    // time `t`.
    void followCamera(double t);
    // One step of keeping the tracks with the playing main player at source
    // time `t`. `pictureRuns`: the picture plays on the clips (no seek on
    // its way, no pause, hold or jump): only then is a track's place
    // compared with it, or its sound started. Returns the source time the
    // sound has reached when the picture lags behind it by more than a
    // track's tolerance: the picture, not the sound, is to move.
    std::optional<double> followTracks(double t, bool pictureRuns);

    void applyAudioProfile(const QUuid& trackID);
    // The model's track list changed: re-applies changed profiles.
    void audioTracksChanged();

    // ---- Parking of a hidden tab's decoders
    void parkDecoders(bool isPlaying);
    void unparkDecoders();
    void scheduleParking(std::function<bool()> isPlaying);
    void cancelParking();
    bool parkPending() const { return parkTask_ && parkTask_->isRunning(); }
    bool hasParkTask() const { return parkTask_ != nullptr; }
    size_t parkedCount() const { return parking_.parkedCount(); }

private:
    player::PlaybackProgram programFor(const TrackPlayer& track, double t, double leadSilenceSeconds) const;

    EditorModel& editor_;
    player::TransportPlayer& main_;
    TaskClock& clock_;
    std::function<double()> sourceTime_;
    std::function<CompanionEdit(double)> edit_;
    QPointer<player::TransportPlayer> camera_;
    std::vector<TrackPlayer> tracks_;
    CompanionMedia media_;
    QHash<QUuid, AudioProfile> appliedProfiles_;
    // The clips or pauses changed since the tracks were handed their sound.
    bool editChanged_ = false;
    TaskPtr parkTask_;
    player::DecoderParking parking_;
};

} // namespace ostrel
