#include "platform/media/player/StandbyCodec.h"

namespace ostrel::player {

int drainAndFlush(AVCodecContext* codec)
{
    // Frame threads answer for a packet only when later ones are sent or the
    // decoder is drained; a flush alone forgets what they found. Waiting for
    // them costs what the flush waits for anyway.
    // Sending the end may already hand back what a frame thread found; it
    // is refused when the context drains already, which is fine.
    const int sent = avcodec_send_packet(codec, nullptr);
    int damage = sent < 0 && sent != AVERROR_EOF && sent != AVERROR(EAGAIN) ? sent : 0;
    media::FramePtr frame = media::makeFrame();
    // FFmpeg ends a drain that only fails after some tries; the bound here
    // only guards against one that would not.
    for (int failures = 0; frame && failures < 256;) {
        const int received = avcodec_receive_frame(codec, frame.get());
        if (received == 0) {
            av_frame_unref(frame.get());
            continue;
        }
        if (received == AVERROR_EOF || received == AVERROR(EAGAIN))
            break;
        if (!damage)
            damage = received;
        ++failures;
    }
    avcodec_flush_buffers(codec);
    return damage;
}

StandbyCodec::StandbyCodec(media::CodecContextPtr flushed) : codec_(std::move(flushed)) {}

StandbyCodec::~StandbyCodec()
{
    finishFlush();
}

void StandbyCodec::finishFlush()
{
    if (flushing_.joinable())
        flushing_.join();
}

media::CodecContextPtr StandbyCodec::swap(media::CodecContextPtr used)
{
    finishFlush();
    media::CodecContextPtr ready = std::move(codec_);
    codec_ = std::move(used);
    draining_ = true;
    flushing_ = std::thread([this, codec = codec_.get()] {
        if (const int damage = drainAndFlush(codec))
            damage_ = damage;
        draining_ = false;
    });
    return ready;
}

int StandbyCodec::takeDamage(bool wait)
{
    if (wait)
        finishFlush();
    return damage_.exchange(0);
}

void StandbyCodec::prime(std::vector<media::PacketPtr> packets)
{
    finishFlush();
    flushing_ = std::thread([codec = codec_.get(), packets = std::move(packets)] {
        media::FramePtr frame(av_frame_alloc());
        const auto drain = [&] {
            while (avcodec_receive_frame(codec, frame.get()) == 0)
                av_frame_unref(frame.get());
        };
        for (const media::PacketPtr& packet : packets) {
            while (avcodec_send_packet(codec, packet.get()) == AVERROR(EAGAIN))
                drain();
            drain();
        }
        avcodec_send_packet(codec, nullptr);
        drain();
        avcodec_flush_buffers(codec);
    });
}

}  // namespace ostrel::player
