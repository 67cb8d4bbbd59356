#include "platform/media/player/SharedFramePool.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <climits>

namespace ostrel::player {
namespace {

// Padding after each plane and the alignment of its start, as FFmpeg's own
// pool gives them (the widest SIMD alignment it uses).
constexpr int framePoolAlign = 64;
constexpr int framePoolPadding = 16 + framePoolAlign - 1;

}  // namespace

SharedFramePool::~SharedFramePool()
{
    std::lock_guard lock(mutex_);
    release();
}

void SharedFramePool::serve(AVCodecContext* context)
{
    if (!context->codec || !(context->codec->capabilities & AV_CODEC_CAP_DR1))
        return;
    context->opaque = this;
    context->get_buffer2 = &SharedFramePool::getBuffer;
#if LIBAVCODEC_VERSION_MAJOR < 60
    // The pool locks itself; without this FFmpeg would hand every call of
    // the frame threads to the thread feeding the decoder.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

int SharedFramePool::getBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    auto* pool = static_cast<SharedFramePool*>(context->opaque);
    if (context->codec_type != AVMEDIA_TYPE_VIDEO || !pool)
        return avcodec_default_get_buffer2(context, frame, flags);
    return pool->fill(context, frame);
}

int SharedFramePool::fill(AVCodecContext* context, AVFrame* frame)
{
    std::lock_guard lock(mutex_);
    if ((frame->format != format_ || frame->width != width_ || frame->height != height_)
        && !configure(context, frame))
        return avcodec_default_get_buffer2(context, frame, 0);
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        frame->data[i] = nullptr;
        frame->linesize[i] = 0;
    }
    for (size_t i = 0; i < planes_.size() && planes_[i]; ++i) {
        frame->buf[i] = av_buffer_pool_get(planes_[i]);
        if (!frame->buf[i]) {
            for (size_t j = 0; j < i; ++j)
                av_buffer_unref(&frame->buf[j]);
            return AVERROR(ENOMEM);
        }
        frame->data[i] = frame->buf[i]->data;
        frame->linesize[i] = linesizes_[i];
    }
    frame->extended_data = frame->data;
    return 0;
}

// The plane sizes FFmpeg's own pool would use for this picture.
bool SharedFramePool::configure(AVCodecContext* context, const AVFrame* frame)
{
    release();
    const auto format = AVPixelFormat(frame->format);
    int width = frame->width;
    int height = frame->height;
    int strideAlign[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(context, &width, &height, strideAlign);
    int linesizes[4] = {};
    for (bool unaligned = true; unaligned;) {
        if (av_image_fill_linesizes(linesizes, format, width) < 0)
            return false;
        width += width & ~(width - 1);
        unaligned = false;
        for (int i = 0; i < 4; ++i)
            unaligned = unaligned || (strideAlign[i] > 0 && linesizes[i] % strideAlign[i] != 0);
    }
    const ptrdiff_t strides[4] = {linesizes[0], linesizes[1], linesizes[2], linesizes[3]};
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, format, height, strides) < 0)
        return false;
    for (int i = 0; i < 4; ++i) {
        linesizes_[size_t(i)] = linesizes[i];
        if (sizes[i] == 0)
            continue;
        if (sizes[i] > size_t(INT_MAX - framePoolPadding))
            return false;
        planes_[size_t(i)] = av_buffer_pool_init(sizes[i] + framePoolPadding, av_buffer_allocz);
        if (!planes_[size_t(i)])
            return false;
    }
    format_ = frame->format;
    width_ = frame->width;
    height_ = frame->height;
    return true;
}

// Pictures still out stay valid: a pool goes once all of its buffers are back.
void SharedFramePool::release()
{
    for (AVBufferPool*& plane : planes_)
        av_buffer_pool_uninit(&plane);
    linesizes_ = {};
    format_ = -1;
    width_ = 0;
    height_ = 0;
}

}  // namespace ostrel::player
