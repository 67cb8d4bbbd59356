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

}  // namespace ostrel::player
