#include "platform/media/player/StandbyCodec.h"

namespace ostrel::player {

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
    flushing_ = std::thread([codec = codec_.get()] { avcodec_flush_buffers(codec); });
    return ready;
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
