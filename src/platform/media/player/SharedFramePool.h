#pragma once

#include "platform/media/FfmpegHandles.h"

#include <array>
#include <mutex>

namespace ostrel::player {

// Picture memory shared by the decoder contexts of one stream (the playing
// one and its standby): a context swapped in for a seek takes pictures the
// other gave back instead of touching fresh memory, and the two together
// hold little more than one. Installed as a context's get_buffer2; codecs
// that cannot decode into memory given to them keep FFmpeg's own.
class SharedFramePool {
public:
    SharedFramePool() = default;
    ~SharedFramePool();
    SharedFramePool(const SharedFramePool&) = delete;
    SharedFramePool& operator=(const SharedFramePool&) = delete;

    // Makes `context` (not yet opened) take its pictures from this pool,
    // which must outlive it.
    void serve(AVCodecContext* context);

private:
    static int getBuffer(AVCodecContext* context, AVFrame* frame, int flags);
    int fill(AVCodecContext* context, AVFrame* frame);
    bool configure(AVCodecContext* context, const AVFrame* frame);  // call locked
    void release();                                                   // call locked

    std::mutex mutex_;  // decoder threads of both contexts ask at once
    int format_ = -1;
    int width_ = 0;
    int height_ = 0;
    std::array<AVBufferPool*, 4> planes_{};
    std::array<int, 4> linesizes_{};
};

}  // namespace ostrel::player
