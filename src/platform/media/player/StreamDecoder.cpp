/*
 * Reads one stream of a media file and turns its packets into frames. open() picks the stream and
 * opens its decoder; decode() then alternates between asking the decoder for a frame and feeding
 * it the next packet, until the input ends and the decoder is drained. A seek moves the demuxer
 * and goes on with a flushed decoder, taken from the standby when there is one. The first packets
 * read are kept so that primeStandby() can warm up that second context. Errors found while an old
 * context drains come out of a later decode().
 */
#include "platform/media/player/StreamDecoder.h"

#include "platform/media/ReadableEnd.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostrel::player {

std::optional<StreamDecoder> StreamDecoder::open(const std::string& path, AVMediaType type,
                                                 int threadCount, bool standbyForSeeks)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    // Owned from here on, so that a failure below closes the input.
    media::InputContextPtr format(opened);
    if (avformat_find_stream_info(opened, nullptr) < 0)
        return std::nullopt;
    return open(std::move(format), type, threadCount, standbyForSeeks);
}

std::optional<StreamDecoder> StreamDecoder::open(media::InputContextPtr format, AVMediaType type,
                                                 int threadCount, bool standbyForSeeks)
{
    StreamDecoder decoder;
    AVFormatContext* raw = format.get();
    decoder.format_ = std::move(format);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(raw, type, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return std::nullopt;
    decoder.stream_ = raw->streams[index];
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        raw->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    decoder.codecType_ = codec;
    decoder.threadCount_ = threadCount;
    // On the heap because the contexts keep the pool's address, which must hold when the decoder
    // is moved into the returned optional.
    if (standbyForSeeks)
        decoder.framePool_ = std::make_unique<SharedFramePool>();
    decoder.codec_ = decoder.openCodec();
    if (!decoder.codec_)
        return std::nullopt;
    decoder.packet_.reset(av_packet_alloc());
    decoder.nonReference_ = NonReferencePackets(*decoder.stream_->codecpar);
    decoder.readableEnd_ = media::readableEnd(raw, decoder.stream_);
    // Without frame threads a flush has nothing to wait for.
    decoder.standbyWanted_ = standbyForSeeks && (decoder.codec_->active_thread_type & FF_THREAD_FRAME);
    return decoder;
}

media::CodecContextPtr StreamDecoder::openCodec()
{
    media::CodecContextPtr context(avcodec_alloc_context3(codecType_));
    if (!context || avcodec_parameters_to_context(context.get(), stream_->codecpar) < 0)
        return nullptr;
    context->thread_count = threadCount_;
    context->pkt_timebase = stream_->time_base;
    // Before avcodec_open2(), since serve() takes a context that is not yet opened; the standby's
    // context comes through here too and so shares the pool.
    if (framePool_)
        framePool_->serve(context.get());
    if (avcodec_open2(context.get(), codecType_, nullptr) < 0)
        return nullptr;
    return context;
}

// A failure clears standbyWanted_, so it is not tried again and seeks go on draining the one
// context in place.
void StreamDecoder::openStandbyCodec()
{
    if (media::CodecContextPtr second = openCodec())
        standby_ = std::make_unique<StandbyCodec>(std::move(second));
    else
        standbyWanted_ = false;
}

namespace {

// Enough packets for every frame thread to have decoded a picture.
size_t primerPackets(int threadCount)
{
    // Four threads give 6 packets; a count of 0 or less is taken as one thread and gives 3.
    return size_t(std::max(threadCount, 1)) + 2;
}

}  // namespace

bool StreamDecoder::standbyAwaitsPriming() const
{
    // A stream too short to fill the primer is primed with what it had once its input has ended.
    return standbyWanted_ && !standby_
           && (primer_.size() >= primerPackets(threadCount_) || (inputEnded_ && !primer_.empty()));
}

void StreamDecoder::primeStandby()
{
    if (!standbyAwaitsPriming())
        return;
    openStandbyCodec();
    if (standby_)
        standby_->prime(std::move(primer_));
    primer_.clear();
}

void StreamDecoder::keepForPriming(const AVPacket& packet)
{
    if (!standbyWanted_ || standby_ || primer_.size() >= primerPackets(threadCount_))
        return;
    // The primer has to start at a keyframe, as the standby decodes it with nothing before it.
    if (primer_.empty() && !(packet.flags & AV_PKT_FLAG_KEY))
        return;
    primer_.emplace_back(av_packet_clone(&packet));
}

void StreamDecoder::seekBefore(double seconds)
{
    const AVRational base = stream_->time_base;
    // Seconds to stream ticks: with a time base of 1/90000, 2.5 s becomes 225000.
    const int64_t target = std::llround(seconds * base.den / base.num);
    av_seek_frame(format_.get(), stream_->index, target, AVSEEK_FLAG_BACKWARD);
    // The swap first waits for the standby's own flush, so a seek soon after another can still
    // block here. Without a standby the drain runs on this thread, and an error not yet taken is
    // kept over a newer one.
    if (standby_)
        codec_ = standby_->swap(std::move(codec_));
    else if (const int damage = drainAndFlush(codec_.get()); damage && !leftDamage_)
        leftDamage_ = damage;
    primer_.clear();  // what follows does not continue it
    inputEnded_ = false;
}

void StreamDecoder::skipUnreferencedBefore(std::optional<double> seconds)
{
    if (!seconds) {
        skipBefore_.reset();
        return;
    }
    const AVRational base = stream_->time_base;
    skipBefore_ = std::llround(*seconds * base.den / base.num);
}

// Also true while the standby is still draining, when it is not yet known whether there is any
// damage.
bool StreamDecoder::leftDamagePending() const
{
    return leftDamage_ != 0 || (standby_ && standby_->mayHoldDamage());
}

int StreamDecoder::takeLeftDamage(bool wait)
{
    // One error per call: when a seek without standby left one, the standby's stays for the next
    // call.
    const int damage = std::exchange(leftDamage_, 0);
    return damage ? damage : standby_ ? standby_->takeDamage(wait) : 0;
}

StreamDecoder::Outcome StreamDecoder::decode(AVFrame* frame)
{
    if (const int left = takeLeftDamage(false)) {
        damage_ = left;
        return Outcome::damaged;
    }
    // Frames are taken out before more is fed, so a packet is read only when the decoder has asked
    // for input.
    for (;;) {
        const int received = avcodec_receive_frame(codec_.get(), frame);
        if (received == 0)
            return Outcome::decoded;
        if (received == AVERROR_EOF)
            return Outcome::ended;
        if (received != AVERROR(EAGAIN)) {
            // Also while draining: frame threads answer for their last
            // packets only then. FFmpeg ends a drain that keeps failing.
            damage_ = received;
            return Outcome::damaged;
        }
        if (inputEnded_)
            return Outcome::ended;
        const int read = av_read_frame(format_.get(), packet_.get());
        if (read < 0 || (packet_->stream_index == stream_->index
                         && media::pastReadableEnd(*packet_, readableEnd_.timestamp))) {
            // A plain end of file counts as no loss (0); a read error stands for itself, and a
            // packet past the readable end is a loss only if the file was found damaged.
            const int lost = read >= 0 ? (readableEnd_.damaged ? media::kDataCutShortError : 0)
                                       : (read != AVERROR_EOF ? read : 0);
            if (read >= 0)
                av_packet_unref(packet_.get());
            inputEnded_ = true;
            // The null packet starts the drain: later rounds collect the remaining frames, and
            // inputEnded_ keeps them from reading again.
            const int sent = avcodec_send_packet(codec_.get(), nullptr);
            if (!lost && sent < 0 && sent != AVERROR_EOF && sent != AVERROR(EAGAIN)) {
                // A frame thread answering for a packet it rejected.
                damage_ = sent;
                return Outcome::damaged;
            }
            if (lost) {
                // What the file still holds (or should hold) is lost: tell,
                // then let the decoder give out the frames it has.
                damage_ = lost;
                return Outcome::damaged;
            }
            continue;
        }
        int sent = 0;
        if (packet_->stream_index == stream_->index) {
            // Kept before any skipping below, so that the primer has no gaps.
            keepForPriming(*packet_);
            // With a limit of 225000, a packet at 222000 is passed over and one at 225000 is
            // decoded in full; a packet without a timestamp is never passed over.
            const bool passOver = skipBefore_ && packet_->pts != AV_NOPTS_VALUE
                                  && packet_->pts < *skipBefore_;
            // Nothing refers to such a packet, so the decoder need not see it. Others before the
            // limit are still sent, because later pictures may build on them.
            if (passOver && nonReference_.onlyNonReference(*packet_)) {
                av_packet_unref(packet_.get());
                continue;
            }
            // Read per packet, also by the decoder's frame threads.
            codec_->skip_frame = passOver ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            sent = avcodec_send_packet(codec_.get(), packet_.get());
        }
        av_packet_unref(packet_.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            damage_ = sent;
            return Outcome::damaged;
        }
    }
}

// Steps over damage to the next frame, so false means the end of the stream; damage_ then holds
// the last error met.
bool StreamDecoder::next(AVFrame* frame)
{
    Outcome outcome = decode(frame);
    while (outcome == Outcome::damaged)
        outcome = decode(frame);
    return outcome == Outcome::decoded;
}

std::optional<double> StreamDecoder::keyframeBefore(double seconds) const
{
    const AVRational base = stream_->time_base;
    const int64_t target = std::llround(seconds * base.den / base.num);
    // Looks only in the index the demuxer has built so far, without moving the read position; no
    // entry at or before the target gives nullopt.
    const int index = av_index_search_timestamp(stream_, target, AVSEEK_FLAG_BACKWARD);
    if (index < 0)
        return std::nullopt;
    const AVIndexEntry* entry = avformat_index_get_entry(stream_, index);
    if (!entry)
        return std::nullopt;
    return this->seconds(entry->timestamp);
}

double StreamDecoder::seconds(int64_t timestamp) const
{
    return double(timestamp) * av_q2d(stream_->time_base);
}

double StreamDecoder::frameTime(const AVFrame* frame) const
{
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
                            ? frame->best_effort_timestamp
                            : frame->pts;
    return pts == AV_NOPTS_VALUE ? 0.0 : seconds(pts);
}

double StreamDecoder::frameDuration(const AVFrame* frame) const
{
    // Falls back to the average rate (25/1 gives 0.04 s), then to a thirtieth of a second, so the
    // result is above zero even when the file gives neither.
    if (frame->pkt_duration > 0)
        return seconds(frame->pkt_duration);
    const AVRational rate = stream_->avg_frame_rate;
    return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30.0;
}

}  // namespace ostrel::player
