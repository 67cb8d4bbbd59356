#include "canvas/CompanionPlayers.h"

#include "editor/EditorModel.h"
#include "platform/media/player/CompanionFollow.h"

#include <algorithm>
#include <cmath>

namespace ostrel {
namespace {

// Before its start the camera waits paused at its own 0; seeking it back to
// 0 on every tick would stutter. At its start it plays: a start from the
// trim start reports exactly that time first, and pausing there would stop
// it just begun.
bool holdBeforeStart(player::TransportPlayer& companion, double sourceSeconds, double offset)
{
    if (sourceSeconds - offset >= 0)
        return false;
    if (companion.rate() != 0)
        companion.pause();
    if (companion.currentTimeSeconds() > 0.001)
        companion.seek(0);
    return true;
}

// A track's own time for a source time, no later than the track's end,
// where its time stands.
double trackTarget(const player::TransportPlayer& track, double sourceSeconds, double offset)
{
    const double target = player::companionSeconds(sourceSeconds, offset);
    return track.item() ? std::min(target, track.item()->info().durationSeconds) : target;
}

} // namespace

CompanionPlayers::CompanionPlayers(EditorModel& editor, player::TransportPlayer& main, TaskClock& clock,
                                   std::function<double()> sourceTime, std::function<CompanionEdit(double)> edit,
                                   QObject* parent)
    : QObject(parent)
    , editor_(editor)
    , main_(main)
    , clock_(clock)
    , sourceTime_(std::move(sourceTime))
    , edit_(std::move(edit))
{
    connect(&editor_, &EditorModel::audioTracksChanged, this, &CompanionPlayers::audioTracksChanged);
    for (auto signal : {&EditorModel::clipsChanged, &EditorModel::dwellsChanged})
        connect(&editor_, signal, this, [this] { editChanged_ = true; });
}

CompanionPlayers::~CompanionPlayers()
{
    cancelTask(parkTask_);
}

void CompanionPlayers::setTrackPlayers(std::vector<TrackPlayer> players)
{
    tracks_ = std::move(players);
    for (const AudioTrack& track : editor_.audioTracks())
        appliedProfiles_.insert(track.id, track.profile);
}

void CompanionPlayers::syncCompanions(double t)
{
    if (camera_)
        camera_->seek(player::companionSeconds(t, editor_.cameraOffset));
    for (const TrackPlayer& track : tracks_)
        if (track.player)
            track.player->seek(player::companionSeconds(t, track.offset));
}

player::PlaybackProgram CompanionPlayers::programFor(const TrackPlayer& track, double t,
                                                     double leadSilenceSeconds) const
{
    return companionProgram(edit_(t), t, track.offset, leadSilenceSeconds);
}

void CompanionPlayers::play(double t, float rate, double leadSilenceSeconds)
{
    if (camera_)
        camera_->setRate(rate);
    playTracks(t, leadSilenceSeconds);
}

void CompanionPlayers::playTracks(double t, double leadSilenceSeconds)
{
    editChanged_ = false;
    for (const TrackPlayer& track : tracks_)
        if (track.player)
            track.player->playProgram(programFor(track, t, leadSilenceSeconds));
}

void CompanionPlayers::pause()
{
    if (camera_)
        camera_->pause();
    for (const TrackPlayer& track : tracks_)
        if (track.player)
            track.player->pause();
}

void CompanionPlayers::pauseMoving()
{
    if (camera_ && camera_->rate() != 0)
        camera_->pause();
    for (const TrackPlayer& track : tracks_)
        if (track.player && track.player->rate() != 0)
            track.player->pause();
}

void CompanionPlayers::followCamera(double t)
{
    // While the main player's seek is on its way its time stands still: the
    // camera waits with it where it will land.
    const float mainRate = main_.isSeeking() ? 0.0f : main_.rate();
    if (camera_ && !holdBeforeStart(*camera_, t, editor_.cameraOffset))
        player::followMain(*camera_, mainRate, player::companionSeconds(t, editor_.cameraOffset),
                           player::cameraToleranceSeconds);
}

std::optional<double> CompanionPlayers::followTracks(double t, bool pictureRuns)
{
    // A track plays its own sound of the edit: the picture's pauses, holds
    // and jumps are in it. It is compared with the picture only while that
    // plays on the clips. A track behind (or with no sound of the edit:
    // started while the picture's seek was on its way, a new item, an edit
    // changed) is given it anew from the picture's place; a track ahead
    // means the picture lags (a pause or a hold that ended late on a busy
    // main thread), and the picture is sent where the sound is.
    const bool renew = pictureRuns && std::exchange(editChanged_, false);
    const CompanionEdit edit = pictureRuns ? edit_(t) : CompanionEdit{};
    std::optional<double> soundAhead;
    const std::vector<AudioTrack>& tracks = editor_.audioTracks();
    for (const TrackPlayer& trackPlayer : tracks_) {
        if (!trackPlayer.player)
            continue;
        const auto track = std::find_if(tracks.begin(), tracks.end(),
                                        [&](const AudioTrack& a) { return a.id == trackPlayer.id; });
        if (track == tracks.end())
            continue;
        player::TransportPlayer& p = *trackPlayer.player;
        p.setMuted(track->muted);
        if (std::abs(p.volume() - static_cast<float>(track->volume)) > 0.001f)
            p.setVolume(static_cast<float>(track->volume));
        if (!pictureRuns)
            continue;
        const double target = trackTarget(p, t, trackPlayer.offset);
        const double sound = p.currentTimeSeconds() + trackPlayer.offset;
        // How far apart the two are in the edit's output: a track that has
        // crossed a gap the picture is about to jump is not apart.
        const double apart = editSeconds(edit, target + trackPlayer.offset, sound);
        const bool astray = std::abs(apart) > player::audioTrackToleranceSeconds;
        if (astray && apart > 0 && p.playsProgram() && !renew) {
            soundAhead = soundAhead ? std::min(*soundAhead, sound) : sound;
            continue;
        }
        if (astray)
            p.seek(target);
        if (astray || renew || !p.playsProgram())
            p.playProgram(programFor(trackPlayer, t, 0));
    }
    return soundAhead;
}

void CompanionPlayers::applyAudioProfile(const QUuid& trackID)
{
    const auto trackPlayer = std::find_if(tracks_.begin(), tracks_.end(),
                                          [&](const TrackPlayer& p) { return p.id == trackID; });
    if (trackPlayer == tracks_.end() || !media_.processedPath || !media_.openItem)
        return;
    const std::vector<AudioTrack>& tracks = editor_.audioTracks();
    const auto track = std::find_if(tracks.begin(), tracks.end(), [&](const AudioTrack& a) { return a.id == trackID; });
    if (track == tracks.end())
        return;
    const AudioProfile profile = track->profile;
    const QPointer<player::TransportPlayer> target = trackPlayer->player;
    // A later request supersedes this one, whichever render finishes first.
    auto stillWanted = [this, trackID, profile] {
        const std::vector<AudioTrack>& now = editor_.audioTracks();
        const auto it = std::find_if(now.begin(), now.end(), [&](const AudioTrack& a) { return a.id == trackID; });
        return it != now.end() && it->profile == profile;
    };
    // The model's path: a save may have moved the file since the player opened it.
    media_.processedPath(this, track->path, profile, [this, target, stillWanted](QString path) {
        if (path.isEmpty() || !stillWanted())
            return;
        media_.openItem(this, path, [this, target, stillWanted](player::MediaItemPtr item) {
            if (!item || !target || !stillWanted())
                return;
            target->replaceItem(std::move(item));
            syncCompanions(sourceTime_());
        });
    });
}

void CompanionPlayers::audioTracksChanged()
{
    for (const AudioTrack& track : editor_.audioTracks()) {
        const auto applied = appliedProfiles_.constFind(track.id);
        if (applied != appliedProfiles_.constEnd() && *applied == track.profile)
            continue;
        appliedProfiles_.insert(track.id, track.profile);
        applyAudioProfile(track.id);
    }
}

// ---- Parking

void CompanionPlayers::parkDecoders(bool isPlaying)
{
    std::vector<QPointer<player::TransportPlayer>> players{&main_};
    if (camera_)
        players.push_back(camera_);
    for (const TrackPlayer& track : tracks_)
        players.push_back(track.player);
    parking_.setPlayers(std::move(players));
    parking_.park(isPlaying);
}

void CompanionPlayers::unparkDecoders()
{
    parking_.unpark();
}

void CompanionPlayers::scheduleParking(std::function<bool()> isPlaying)
{
    cancelTask(parkTask_);
    parkTask_ = clock_.after(parkDelayMs, [this, isPlaying = std::move(isPlaying)] { parkDecoders(isPlaying()); });
}

void CompanionPlayers::cancelParking()
{
    cancelTask(parkTask_);
}

} // namespace ostrel

#include "moc_CompanionPlayers.cpp"
