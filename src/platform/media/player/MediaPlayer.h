#pragma once

#include "platform/media/player/MediaItem.h"
#include "platform/media/player/TransportPlayer.h"
#include "platform/media/player/VideoFrame.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel::player {

class PlaybackEngine;

// Plays one media item: transport (play, pause, rate, exact seeks), periodic
// time reports, the video frame for a time, and sound through the audio
// server, at constant pitch at any rate. The clock follows the audio as it is
// heard; without an audio server (or muted with video) it follows the system
// clock and the player stays silent. When the server comes back (it
// restarted), the sound does too: at once on the next start, and within about
// a second while it plays (a plain run or a program).
//
// Main thread only. Decoding runs on the player's worker threads; their
// results come back by queued calls, so signals and seek completions are
// always delivered on the main thread, never from inside a call.
class MediaPlayer : public TransportPlayer {
    Q_OBJECT
public:
    using SeekCompletion = TransportPlayer::SeekCompletion;

    static constexpr double defaultReportIntervalSeconds = 0.03;

    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Puts `item` in the player (null takes the current one out). The item
    // leaving keeps its current time and builds its decoders again at that
    // time when it is put back. The rate is kept.
    void replaceItem(MediaItemPtr item) override;
    const MediaItemPtr& item() const override { return item_; }
    double durationSeconds() const;

    // 0 pauses; any positive rate plays (video at that speed, audio at that
    // speed at its own pitch). Negative rates count as 0.
    void setRate(float rate) override;
    float rate() const override { return rate_; }
    void playProgram(PlaybackProgram program) override;
    bool playsProgram() const override { return program_.has_value(); }
    // Has the frame at the current time decoded so that playing at `rate`
    // starts at once (decoding ahead runs all the time, so this only wakes
    // the decoder).
    void preroll(float rate) override;

    // Exact seek: the frame shown and the time reported afterwards are those
    // of `seconds` (clamped to the item). A seek issued while another is
    // pending replaces it; the replaced one's completion runs with false
    // before the newer one's. While a replacing seek (a scrub drag) runs, the
    // keyframe it starts from shows; a lone seek shows nothing new until it
    // nears its target.
    void seek(double seconds, SeekCompletion completion = {}) override;
    bool isSeeking() const override { return pending_.has_value(); }
    void jump(double seconds, SeekCompletion completion = {}) override;

    // The player's time in seconds: never beyond the duration.
    double currentTimeSeconds() const override;

    // The loudest volume: +6 dB, as far as a track's volume goes.
    static constexpr float maximumVolume = 1.9952623f;

    void setMuted(bool muted) override;
    bool isMuted() const override { return muted_; }
    // Linear gain, 0 (silent) to maximumVolume; louder sound is clipped at
    // full scale, as in an export.
    void setVolume(float volume) override;
    float volume() const override { return volume_; }
    // Whether sound reaches the audio server (an audible item and a server).
    bool isAudible() const { return audible_; }

    // The first damage met in the current item since it went into the player
    // (a packet the decoder rejected, a read error, audio that cannot be
    // decoded) as a message for the user; empty while there is none.
    // Playing goes on past the damage.
    const QString& errorMessage() const { return errorMessage_; }

    // Interval of the periodic time reports while the rate is not 0.
    void setReportInterval(double seconds);

    // The frame shown at `seconds` (usually currentTimeSeconds()); a null
    // frame when none is decoded for it yet.
    VideoFrame frameAt(double seconds) const;
    VideoFrame currentFrame() const { return frameAt(currentTimeSeconds()); }

    // Video frames decoded by the current item's decoder (for measurements).
    uint64_t decodedFrames() const;

signals:
    void rateChanged(float rate);
    // The item played to its end; the rate is 0 and the time the duration.
    void playedToEnd();
    void itemChanged();
    // errorMessage() became `message`.
    void errorOccurred(const QString& message);
    // A newly decoded picture became available: frameAt() may give another
    // frame than before for the same time. Notices that come while one is
    // still queued are merged into it.
    void frameDecoded();

private:
    struct PendingSeek {
        double seconds;
        uint64_t ticket;
        SeekCompletion completion;
        // A jump: when it was asked for.
        std::optional<std::chrono::steady_clock::time_point> askedAt;
    };

    void buildEngine();
    void runEngine(double seconds);
    void announceRate();
    void updateAudio();
    void finishSeek(uint64_t engineSerial, uint64_t ticket);
    double landingSeconds(const PendingSeek& jump) const;
    void onAudioDrained(uint64_t engineSerial);
    void onReportTick();
    void restoreAudio();
    void restoreAudioIfLost();
    // Whether the item's sound should be heard and is not: no audio server
    // answered when it was asked for.
    bool soundMissing() const;
    void reachEnd();
    void supersedePendingSeek();
    void updateReportTimer();
    void report(double seconds);
    void reportDamage(uint64_t engineSerial, int ffmpegError);

    MediaItemPtr item_;
    std::unique_ptr<PlaybackEngine> engine_;
    uint64_t engineSerial_ = 0;
    float rate_ = 0;
    std::optional<PlaybackProgram> program_;
    bool muted_ = false;
    float volume_ = 1.0f;
    bool audible_ = false;
    bool audioLost_ = false; // no audio server gave the sound; asked for again
    QElapsedTimer audioRetry_;
    QString errorMessage_;
    std::optional<PendingSeek> pending_;
    uint64_t nextTicket_ = 0;
    QTimer reportTimer_;
    std::atomic<bool> frameNoticeQueued_ = false;
};

}  // namespace ostrel::player
