#pragma once

#include "platform/media/player/PlaybackClock.h"
#include "platform/media/player/ProbedInput.h"
#include "platform/media/player/StreamDecoder.h"
#include "platform/media/player/VideoFrame.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ostrel::player {

// The video thread of one player. It keeps a window of consecutive decoded
// frames around the clock's time: a few already shown (so that small steps
// back need no decoding) and a few ahead (decoded while playing, or while
// paused so that a step forward is ready). Exact seeks are answered from the
// window when it holds the target, by decoding on when the target lies ahead
// in the same group of pictures, and otherwise by a demuxer seek to the
// keyframe before the target and decoding up to it. On the way to a far
// target, pictures no other picture refers to are not decoded up to a frame
// or two before it, and no frame from that stretch enters the window, so the
// window never has a gap (and holds little history right after such a seek).
// The decoder runs frame threads on up to all cores (up to eight), with a
// second decoder context kept flushed for the next demuxer seek, so that a
// seek does not wait for the frames the one before left decoding; that
// context is set up the first time the worker is idle after opening.
// A seek asked for with a stand-in (one of a run of seeks that replace one
// another: a scrub drag) shows, while it has emptied the window, the first
// frame it decodes (the keyframe it starts from), until then the picture
// shown before it; such a seek decodes its stand-in before it gives way to
// the next. Every seek still ends on its exact frame. A seek without a
// stand-in shows nothing meanwhile, so no picture from before the target
// (perhaps cut away) flashes up.
// A packet the decoder rejects leaves the frame before it on screen longer;
// the first such damage (or read error) is reported through `onDamage` with
// FFmpeg's error code.
// The file is opened on the video thread (from the demuxer the probe opened,
// when there is one), so making a worker never waits for it; a file that
// cannot be opened shows no frame, and its seeks complete all the same.
// Every frame that enters the window or becomes the stand-in is told through
// `onFrame`, so a paused view need not ask for pictures that cannot change.
// seek() and frameAt() may be called from any thread; `onSeekDone`,
// `onDamage` and `onFrame` run on the video thread.
class VideoWorker {
public:
    using SeekDone = std::function<void(uint64_t ticket)>;
    using Damage = std::function<void(int ffmpegError)>;
    using FrameAdded = std::function<void()>;

    VideoWorker(std::string path, std::unique_ptr<ProbedInput> probed, const PlaybackClock& clock,
                SeekDone onSeekDone, Damage onDamage, FrameAdded onFrame = {});
    ~VideoWorker();
    VideoWorker(const VideoWorker&) = delete;
    VideoWorker& operator=(const VideoWorker&) = delete;

    // Positions the window exactly at `seconds`, replacing a seek not yet
    // started, and then calls onSeekDone(ticket). A replaced seek is never
    // reported.
    void seek(double seconds, uint64_t ticket, bool withStandIn = false);
    // The frame shown at `seconds`: the latest frame of the window at or
    // before it (the newest one while decoding has not caught up; the first
    // frame for times before it); the stand-in while a seek has emptied the
    // window; null while the window starts after `seconds` or before any
    // frame was decoded.
    VideoFrame frameAt(double seconds) const;
    // The clock changed (play, pause, rate): re-plan decoding.
    void wake();
    // Frames decoded since opening (for measurements).
    uint64_t decodedFrames() const { return decodedFrames_; }

private:
    struct Seek {
        double seconds;
        uint64_t ticket;
        bool withStandIn;
    };
    void run();
    bool openDecoder();
    void answerSeeksUntilQuit();
    void performSeek(double seconds, bool withStandIn = false);
    bool decodeTowards(double seconds, bool decodeOn);
    double skipStretchEnd(double seconds) const;
    bool farAhead(double seconds) const;  // call locked, window not empty
    double nominalFrameSeconds() const;
    bool windowHolds(double seconds) const;  // call locked
    bool decodeOne(double presentSeconds);
    VideoFrame makeFrame(AVFrame* decoded);
    void reportDamage(int ffmpegError);  // once per item
    void trimHistory(double presentSeconds);  // call locked
    size_t framesAhead(double presentSeconds) const;  // call locked
    bool seekPending() const;
    // A newer seek (or quit) is waiting and the current seek may give way:
    // its stand-in is decoded.
    bool mustGiveWay() const;
    void clearWindowForSeek(bool withStandIn);  // call locked
    bool jumpsAhead(double presentSeconds) const;

    std::string path_;
    std::unique_ptr<ProbedInput> probed_;  // video thread only, until opened
    std::optional<StreamDecoder> decoder_;  // video thread only
    const PlaybackClock& clock_;
    SeekDone onSeekDone_;
    Damage onDamage_;
    FrameAdded onFrame_;
    bool damageReported_ = false;  // video thread only
    std::optional<double> dropBefore_;  // video thread only: frames before it skip the window
    std::optional<double> lastDropped_;  // video thread only: latest frame that skipped it
    bool standInWanted_ = false;  // video thread only: the next decoded frame stands in
    media::FramePtr decoded_;   // video thread only
    media::ScalerPtr scaler_;   // video thread only
    std::atomic<uint64_t> decodedFrames_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<VideoFrame> window_;   // guarded by mutex_
    VideoFrame standIn_;              // guarded by mutex_: shown while the window is empty
    bool windowAtStart_ = false;      // guarded by mutex_: front is the stream's first frame
    bool decoderAtEnd_ = false;       // guarded by mutex_: back is the stream's last frame
    std::optional<Seek> pending_;     // guarded by mutex_
    bool quit_ = false;               // guarded by mutex_
    std::thread thread_;
};

}  // namespace ostrel::player
