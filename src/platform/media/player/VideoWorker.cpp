#include "platform/media/player/VideoWorker.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ostrel::player {
namespace {

constexpr size_t historyFrames = 8;      // shown frames kept for steps back
constexpr size_t aheadWhilePlaying = 6;
constexpr size_t aheadWhilePaused = 2;
constexpr auto playingPoll = std::chrono::milliseconds(4);
constexpr double epsilon = 1e-6;
constexpr double catchUpSeconds = 0.5;  // behind the clock by more: skip ahead
// Frames kept behind a far seek's target, so that a step back needs no
// decoding; more would each cost decoding pictures nothing refers to.
constexpr double framesKeptBeforeSeek = 2;

// A seek decodes a chain of pictures that refer to one another; frame
// threads overlap them, so the more cores the sooner it lands.
int videoDecoderThreads()
{
    return std::clamp(int(std::thread::hardware_concurrency()), 4, 8);
}

bool isUploadLayout(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P
           || format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_RGBA;
}

}  // namespace

VideoWorker::VideoWorker(std::string path, std::unique_ptr<ProbedInput> probed,
                         const PlaybackClock& clock, SeekDone onSeekDone, Damage onDamage,
                         FrameAdded onFrame)
    : path_(std::move(path)),
      probed_(std::move(probed)),
      clock_(clock),
      onSeekDone_(std::move(onSeekDone)),
      onDamage_(std::move(onDamage)),
      onFrame_(std::move(onFrame)),
      decoded_(av_frame_alloc()),
      thread_([this] { run(); })
{
}

VideoWorker::~VideoWorker()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void VideoWorker::seek(double seconds, uint64_t ticket, bool withStandIn)
{
    {
        std::lock_guard lock(mutex_);
        pending_ = Seek{seconds, ticket, withStandIn};
    }
    wake_.notify_all();
}

void VideoWorker::wake()
{
    wake_.notify_all();
}

VideoFrame VideoWorker::frameAt(double seconds) const
{
    std::lock_guard lock(mutex_);
    if (window_.empty())
        return standIn_;
    if (seconds < window_.front().seconds() - epsilon)
        return windowAtStart_ ? window_.front() : VideoFrame();
    auto after = std::upper_bound(window_.begin(), window_.end(), seconds + epsilon,
                                  [](double time, const VideoFrame& frame) {
                                      return time < frame.seconds();
                                  });
    return *std::prev(after);
}

bool VideoWorker::windowHolds(double seconds) const
{
    if (window_.empty())
        return false;
    if (seconds < window_.front().seconds() - epsilon)
        return windowAtStart_;
    for (size_t i = 0; i + 1 < window_.size(); ++i)
        if (seconds < window_[i + 1].seconds() - epsilon)
            return true;
    // The newest frame lasts until the next one, which only decoding tells:
    // packet durations are nominal and wrong for variable frame rates.
    return decoderAtEnd_;
}

bool VideoWorker::seekPending() const
{
    std::lock_guard lock(mutex_);
    return pending_.has_value() || quit_;
}

bool VideoWorker::mustGiveWay() const
{
    std::lock_guard lock(mutex_);
    return quit_ || (pending_.has_value() && !standInWanted_);
}

// With a stand-in, the picture shown so far stands in until the seek
// decodes its first frame.
void VideoWorker::clearWindowForSeek(bool withStandIn)
{
    if (!withStandIn)
        standIn_ = {};
    else if (!window_.empty())
        standIn_ = window_.back();
    window_.clear();
    standInWanted_ = withStandIn;
}

bool VideoWorker::openDecoder()
{
    const int threads = videoDecoderThreads();
    if (probed_ && probed_->format)
        decoder_ = StreamDecoder::open(std::move(probed_->format), AVMEDIA_TYPE_VIDEO, threads, true);
    probed_.reset();
    if (!decoder_)
        decoder_ = StreamDecoder::open(path_, AVMEDIA_TYPE_VIDEO, threads, true);
    return decoder_.has_value();
}

// Without a decoder nothing is ever shown; seeks still complete.
void VideoWorker::answerSeeksUntilQuit()
{
    for (;;) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
        if (quit_)
            return;
        const uint64_t ticket = pending_->ticket;
        pending_.reset();
        lock.unlock();
        onSeekDone_(ticket);
    }
}

void VideoWorker::run()
{
    if (!openDecoder()) {
        answerSeeksUntilQuit();
        return;
    }
    for (;;) {
        std::unique_lock lock(mutex_);
        if (quit_)
            return;
        if (pending_) {
            const Seek seek = *pending_;
            pending_.reset();
            lock.unlock();
            performSeek(seek.seconds, seek.withStandIn);
            if (!seekPending())
                onSeekDone_(seek.ticket);
            continue;
        }
        const double present = clock_.now();
        const bool playing = clock_.rate() != 0;
        const size_t wanted = playing ? aheadWhilePlaying : aheadWhilePaused;
        if (decoderAtEnd_ || framesAhead(present) >= wanted) {
            if (decoder_->leftDamagePending()) {
                // Nothing to decode: what the context a seek left rejected
                // is told now, not at the next decode, which may never come.
                lock.unlock();
                if (const int damage = decoder_->takeLeftDamage(!playing)) {
                    reportDamage(damage);
                } else if (playing) {
                    lock.lock();
                    wake_.wait_for(lock, playingPoll);
                }
                continue;
            }
            if (playing) {
                wake_.wait_for(lock, playingPoll);
            } else if (decoder_->standbyAwaitsPriming()) {
                // Idle: the first seek to come need not set the standby up.
                lock.unlock();
                decoder_->primeStandby();
            } else {
                wake_.wait(lock);
            }
            continue;
        }
        const bool fallenBehind = playing && !window_.empty()
                                  && present > window_.back().seconds() + catchUpSeconds;
        lock.unlock();
        if (fallenBehind && jumpsAhead(present)) {
            // Decoding cannot keep up (a high rate, a busy machine): skip to
            // the clock, the picture shown so far standing in meanwhile
            // rather than none.
            performSeek(present, true);
            continue;
        }
        decodeOne(present);
    }
}

bool VideoWorker::jumpsAhead(double presentSeconds) const
{
    const auto keyframe = decoder_->keyframeBefore(presentSeconds);
    std::lock_guard lock(mutex_);
    return keyframe && !window_.empty() && *keyframe > window_.back().seconds() + epsilon;
}

size_t VideoWorker::framesAhead(double presentSeconds) const
{
    return size_t(std::count_if(window_.begin(), window_.end(), [&](const VideoFrame& frame) {
        return frame.seconds() > presentSeconds + epsilon;
    }));
}

// Where the stretch ends that a seek to `seconds` may pass over: just before
// the target, so that the frame covering it and the one before are decoded.
// A frame that starts earlier still (a long frame of a variable rate) is
// passed over, which performSeek() finds and mends.
double VideoWorker::skipStretchEnd(double seconds) const
{
    return seconds - framesKeptBeforeSeek * nominalFrameSeconds();
}

// Decoding on from the window to a target this far ahead would push every
// frame now in the window out of its history anyway: nothing is lost by
// starting afresh and passing over what nothing refers to.
bool VideoWorker::farAhead(double seconds) const
{
    const double reach = std::max(double(historyFrames + 8) * nominalFrameSeconds(), 0.25);
    return seconds - window_.back().seconds() > reach;
}

double VideoWorker::nominalFrameSeconds() const
{
    const AVRational rate = decoder_->stream()->avg_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 24;
}

void VideoWorker::performSeek(double seconds, bool withStandIn)
{
    bool decodeOn = false;
    const double skipEnd = skipStretchEnd(seconds);
    bool skipping = false;
    {
        std::lock_guard lock(mutex_);
        if (windowHolds(seconds)) {
            trimHistory(seconds);
            return;
        }
        if (!window_.empty() && seconds > window_.back().seconds()) {
            const auto keyframe = decoder_->keyframeBefore(seconds);
            decodeOn = keyframe && *keyframe <= window_.back().seconds() + epsilon;
        }
        skipping = skipEnd > 0 && (!decodeOn || farAhead(seconds));
        if (!decodeOn) {
            clearWindowForSeek(withStandIn);
            decoderAtEnd_ = false;
        } else if (skipping) {
            // What the window holds would end where the skipped stretch
            // begins: a gap, so it starts afresh.
            clearWindowForSeek(withStandIn);
            windowAtStart_ = false;
        }
    }
    if (!decodeOn) {
        decoder_->seekBefore(seconds);
        std::lock_guard lock(mutex_);
        windowAtStart_ = seconds <= 0;
    }
    std::optional<double> passUntil;
    if (skipping)
        passUntil = skipEnd;
    for (;;) {
        if (passUntil) {
            decoder_->skipUnreferencedBefore(*passUntil);
            dropBefore_ = *passUntil;
            lastDropped_.reset();
        }
        const bool reached = decodeTowards(seconds, decodeOn);
        decoder_->skipUnreferencedBefore(std::nullopt);
        dropBefore_.reset();
        if (reached || seekPending() || !passUntil)
            return;
        // The first frame kept lies after the target (a long frame in the
        // skipped stretch, as at a variable rate): the frame that covers the
        // target was passed over. It starts after the last frame that came
        // out of the stretch (one in between would end it before the
        // target): decode again, passing over nothing from that frame on.
        passUntil = lastDropped_ && *lastDropped_ < *passUntil ? lastDropped_ : std::nullopt;
        decodeOn = false;
        {
            std::lock_guard lock(mutex_);
            window_.clear();
            decoderAtEnd_ = false;
        }
        decoder_->seekBefore(seconds);
        {
            std::lock_guard lock(mutex_);
            windowAtStart_ = seconds <= 0;
        }
    }
}

// Decodes until the window holds `seconds`, the stream ends or another seek
// comes; false only when frames were passed over and the first one kept
// lies after the target, or none was kept before the end.
bool VideoWorker::decodeTowards(double seconds, bool decodeOn)
{
    bool retried = false;
    for (;;) {
        if (mustGiveWay())
            return true;
        const bool decoded = decodeOne(seconds);
        std::lock_guard lock(mutex_);
        if (!decoded)  // the end; with every frame passed over, nothing to show
            return !(dropBefore_ && window_.empty());
        if (window_.size() == 1 && window_.front().seconds() > seconds + epsilon) {
            if (dropBefore_)
                return false;
            if (!decodeOn) {
                // The demuxer landed after the target (or the target lies
                // before the first frame): start earlier once, else take the
                // first frame.
                if (!retried && seconds > 0) {
                    retried = true;
                    window_.clear();
                    decoder_->seekBefore(std::max(0.0, seconds - 2.0));
                    continue;
                }
                windowAtStart_ = true;
            }
        }
        if (windowHolds(seconds))
            return true;
    }
}

// Decodes the next frame into the window; false at the end of the stream.
// Damaged packets on the way are reported and passed over.
bool VideoWorker::decodeOne(double presentSeconds)
{
    StreamDecoder::Outcome outcome = decoder_->decode(decoded_.get());
    while (outcome == StreamDecoder::Outcome::damaged) {
        reportDamage(decoder_->damage());
        if (seekPending())
            return true;  // the seek or the quit comes first; nothing decoded
        outcome = decoder_->decode(decoded_.get());
    }
    if (outcome == StreamDecoder::Outcome::ended) {
        std::lock_guard lock(mutex_);
        decoderAtEnd_ = true;
        return false;
    }
    if (dropBefore_ && decoder_->frameTime(decoded_.get()) < *dropBefore_) {
        lastDropped_ = std::max(lastDropped_.value_or(-1e300), decoder_->frameTime(decoded_.get()));
        const bool standsIn = standInWanted_;
        if (standsIn) {
            VideoFrame standIn = makeFrame(decoded_.get());
            std::lock_guard lock(mutex_);
            standIn_ = std::move(standIn);
            standInWanted_ = false;
        }
        ++decodedFrames_;
        av_frame_unref(decoded_.get());
        if (standsIn && onFrame_)
            onFrame_();
        return true;
    }
    ++decodedFrames_;
    VideoFrame frame = makeFrame(decoded_.get());
    av_frame_unref(decoded_.get());
    {
        std::lock_guard lock(mutex_);
        standIn_ = {};
        standInWanted_ = false;
        if (!window_.empty() && frame.seconds() <= window_.back().seconds()) {
            // Out of order after a seek's flush: start the window afresh.
            window_.clear();
            windowAtStart_ = false;
        }
        window_.push_back(std::move(frame));
        trimHistory(presentSeconds);
    }
    if (onFrame_)
        onFrame_();
    return true;
}

void VideoWorker::reportDamage(int ffmpegError)
{
    if (!damageReported_ && onDamage_) {
        damageReported_ = true;
        onDamage_(ffmpegError);
    }
}

VideoFrame VideoWorker::makeFrame(AVFrame* decoded)
{
    const double seconds = decoder_->frameTime(decoded);
    const double duration = decoder_->frameDuration(decoded);
    std::shared_ptr<AVFrame> owned(av_frame_alloc(), [](AVFrame* frame) { av_frame_free(&frame); });
    if (isUploadLayout(decoded->format)) {
        av_frame_move_ref(owned.get(), decoded);
        return VideoFrame(std::move(owned), seconds, duration);
    }
    owned->format = AV_PIX_FMT_YUV420P;
    owned->width = decoded->width;
    owned->height = decoded->height;
    owned->colorspace = decoded->colorspace;
    owned->color_range = decoded->color_range;
    av_frame_get_buffer(owned.get(), 0);
    scaler_.reset(sws_getCachedContext(scaler_.release(), decoded->width, decoded->height,
                                       AVPixelFormat(decoded->format), decoded->width,
                                       decoded->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                       nullptr, nullptr, nullptr));
    if (scaler_)
        sws_scale(scaler_.get(), decoded->data, decoded->linesize, 0, decoded->height,
                  owned->data, owned->linesize);
    return VideoFrame(std::move(owned), seconds, duration);
}

void VideoWorker::trimHistory(double presentSeconds)
{
    size_t shown = 0;
    while (shown + 1 < window_.size() && window_[shown + 1].seconds() <= presentSeconds + epsilon)
        ++shown;
    while (shown > historyFrames) {
        window_.pop_front();
        windowAtStart_ = false;
        --shown;
    }
}

}  // namespace ostrel::player
