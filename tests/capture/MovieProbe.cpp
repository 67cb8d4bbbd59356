/*
 * Decodes the best video stream of a file from start to end and notes each frame's time and
 * keyframe flag, counting packets and errors on the way. Packets go into the decoder one by one,
 * and all frames that are ready are taken out after each. Pixels are sampled only after the last
 * frame, because negative indices need the total. A file that cannot be opened gives a probe with
 * opened still false.
 */
#include "capture/MovieProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

namespace ostrel::test {

namespace {

// Owns both FFmpeg contexts so that every early return in read() frees them. Both calls accept a
// pointer to null, so a half-built decoder is fine.
struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    ~Decoder()
    {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Converts the whole frame to RGB and returns one pixel as 0xRRGGBB. The point must lie inside the
// frame.
uint32_t rgbAt(const AVFrame* frame, int x, int y)
{
    SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                        frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Reads the source as limited-range BT.709 and writes full-range RGB. swscale assumes BT.601
    // by default, which would shift the colours.
    sws_setColorspaceDetails(scaler, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
    // swscale writes whole blocks: give each row and the end some room.
    const int stride = (frame->width * 3 + 63) / 64 * 64;
    std::vector<uint8_t> rgb(size_t(stride) * (frame->height + 2));
    uint8_t* planes[1] = {rgb.data()};
    int strides[1] = {stride};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
    const uint8_t* p = rgb.data() + size_t(y) * stride + size_t(x) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

} // namespace

MovieProbe MovieProbe::read(const QString& path, const std::vector<std::pair<int, int>>& points,
                            std::vector<int> sampleFrames)
{
    MovieProbe probe;
    Decoder decoder;
    if (avformat_open_input(&decoder.format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return probe;
    if (avformat_find_stream_info(decoder.format, nullptr) < 0)
        return probe;
    const int index = av_find_best_stream(decoder.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return probe;
    AVStream* stream = decoder.format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    decoder.codec = avcodec_alloc_context3(codec);
    // Must come before opening: the parameters carry the codec's setup data, which for H.264 in a
    // movie file holds the parameter sets.
    avcodec_parameters_to_context(decoder.codec, stream->codecpar);
    if (avcodec_open2(decoder.codec, codec, nullptr) < 0)
        return probe;
    // Says that a decoder was opened, not that any frame decoded.
    probe.opened = true;
    probe.width = stream->codecpar->width;
    probe.height = stream->codecpar->height;
    probe.codec = codec->name;
    probe.colorPrimaries = stream->codecpar->color_primaries;
    probe.colorTransfer = stream->codecpar->color_trc;
    probe.colorSpace = stream->codecpar->color_space;

    std::vector<AVFrame*> kept;  // frames to sample, resolved after counting
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<AVFrame*> all;
    auto drain = [&] {
        for (;;) {
            const int received = avcodec_receive_frame(decoder.codec, frame);
            if (received < 0) {
                // EAGAIN means that the decoder wants another packet and EOF that it is empty;
                // anything else is a real error.
                if (received != AVERROR(EAGAIN) && received != AVERROR_EOF)
                    ++probe.decodeErrors;
                break;
            }
            const int64_t pts = frame->best_effort_timestamp;
            probe.frames.push_back({pts == AV_NOPTS_VALUE ? 0 : pts * av_q2d(stream->time_base),
                                    bool(frame->key_frame)});
            // The clone holds its own reference to the picture, so it survives the unref below.
            // Without sampling no frame is kept.
            if (!sampleFrames.empty())
                all.push_back(av_frame_clone(frame));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(decoder.format, packet) >= 0) {
        if (packet->stream_index == index) {
            ++probe.packets;
            if (avcodec_send_packet(decoder.codec, packet) >= 0)
                drain();
            else
                ++probe.decodeErrors;
        }
        // Outside the condition, since packets of other streams have to be released too.
        av_packet_unref(packet);
    }
    // A null packet makes the decoder give out the frames it still holds back; without it the last
    // ones could be missing.
    avcodec_send_packet(decoder.codec, nullptr);
    drain();
    for (int wanted : sampleFrames) {
        // With 150 frames, -1 becomes 149. An index out of range adds an empty list, so samples
        // stays in step with sampleFrames.
        const int at = wanted < 0 ? int(all.size()) + wanted : wanted;
        std::vector<uint32_t> colours;
        if (at >= 0 && at < int(all.size())) {
            for (auto [x, y] : points)
                colours.push_back(rgbAt(all[at], x, y));
        }
        probe.samples.push_back(colours);
    }
    for (AVFrame* f : all)
        av_frame_free(&f);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return probe;
}

} // namespace ostrel::test
