#pragma once

#include "platform/media/player/MediaItem.h"
#include "platform/media/player/PlaybackProgram.h"

#include <QObject>

#include <functional>

namespace ostrel::player {

// What an editor's transport needs of a player: rate, exact seeks with a
// completion, preroll, periodic and jump time reports, the item, volume and
// mute. MediaPlayer is the real one; the editor's tests drive a fake with
// their own clock.
//
// Main thread only. Time reports and seek completions are always delivered
// on the main thread, and never from inside the call that caused them.
class TransportPlayer : public QObject {
    Q_OBJECT
public:
    // Called with true when the seek landed, false when a newer seek (or an
    // item change) replaced it first.
    using SeekCompletion = std::function<void(bool finished)>;

    using QObject::QObject;

    virtual void replaceItem(MediaItemPtr item) = 0;
    virtual const MediaItemPtr& item() const = 0;

    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }
    // 0 pauses; a positive rate plays at that speed.
    virtual void setRate(float rate) = 0;
    virtual float rate() const = 0;
    // Plays `program` from the current time (or from where a pending seek
    // lands; the program starts there): its stretches, jumps and silences
    // follow one another without a break and the time follows them. rate()
    // is then the program's first rate. The next setRate() or seek() ends it.
    virtual void playProgram(PlaybackProgram program) = 0;
    virtual bool playsProgram() const = 0;
    // Decodes the first frame and fills the audio at the current time without
    // starting the clock, so that a later setRate(rate) starts at once.
    virtual void preroll(float rate) = 0;
    // Exact seek: the frame shown and the time reported afterwards are those
    // of `seconds`.
    virtual void seek(double seconds, SeekCompletion completion = {}) = 0;
    // A seek while playing after which the time does not stand still for
    // the seek's duration: playing goes on from where the time would be had
    // it landed at once (a jump over a cut, which the sound has made ahead).
    virtual void jump(double seconds, SeekCompletion completion = {}) { seek(seconds, std::move(completion)); }
    // Whether a seek has not landed yet: until it has, the time stays at its
    // target and nothing plays, whatever the rate.
    virtual bool isSeeking() const = 0;
    virtual double currentTimeSeconds() const = 0;

    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;

signals:
    // Periodically while playing, and once after every seek, start, stop and
    // at the end (then exactly the duration).
    void timeReported(double seconds);
};

}  // namespace ostrel::player
