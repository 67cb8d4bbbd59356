#pragma once

#include "platform/media/FfmpegHandles.h"

#include <functional>
#include <thread>

namespace ostrel::player {

// Lets a seek go on at once with a flushed decoder context of the same
// stream while the context it leaves is flushed on a thread of its own: with
// frame threads, a flush waits for every frame still being decoded, which
// after a seek's target are frames nobody waits for.
// Not thread-safe: it belongs to the thread that decodes; the flushing
// thread only touches the context handed to it.
class CodecFlushAside {
public:
    using ContextMaker = std::function<media::CodecContextPtr()>;

    // `makeContext` opens a context like the one in use; it is called at the
    // first swap, so that a decoder never seeked costs nothing more.
    explicit CodecFlushAside(ContextMaker makeContext);
    ~CodecFlushAside();  // waits for a flush under way
    CodecFlushAside(const CodecFlushAside&) = delete;
    CodecFlushAside& operator=(const CodecFlushAside&) = delete;

    // Puts a flushed context into `codec` and flushes the one taken out in
    // the background; false, with `codec` flushed in place, when no second
    // context can be opened.
    bool swap(media::CodecContextPtr& codec);

private:
    ContextMaker makeContext_;
    media::CodecContextPtr spare_;  // flushed, or being flushed by flusher_
    std::thread flusher_;
};

}  // namespace ostrel::player
