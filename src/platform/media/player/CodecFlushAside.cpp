/*
 * Trades the decoder's context for a spare one at each swap, so that decoding can go on while the
 * other is flushed.
 */
#include "platform/media/player/CodecFlushAside.h"

namespace ostrel::player {

CodecFlushAside::CodecFlushAside(ContextMaker makeContext) : makeContext_(std::move(makeContext))
{
}

CodecFlushAside::~CodecFlushAside()
{
    if (flusher_.joinable())
        flusher_.join();
}

bool CodecFlushAside::swap(media::CodecContextPtr& codec)
{
    // The spare may still be in its last flush; handing it out earlier would put two threads on
    // one context.
    if (flusher_.joinable())
        flusher_.join();
    if (!spare_ && makeContext_) {
        spare_ = makeContext_();
        if (!spare_)
            makeContext_ = nullptr;  // it will not open later either
    }
    if (!spare_) {
        avcodec_flush_buffers(codec.get());
        return false;
    }
    codec.swap(spare_);
    flusher_ = std::thread([context = spare_.get()] { avcodec_flush_buffers(context); });
    return true;
}

}  // namespace ostrel::player
