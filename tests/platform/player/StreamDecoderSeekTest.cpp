#include "PlayerFixtures.h"

#include "platform/media/player/NonReferencePackets.h"
#include "platform/media/player/StreamDecoder.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace ostrel::player {
namespace {

using Bytes = std::vector<uint8_t>;

// The coded frame number of a decoded picture (its stripes), as the player
// fixtures read it from a VideoFrame.
int codedNumber(const AVFrame* frame)
{
    const int row = frame->height / 2;
    int number = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (frame->data[0][row * frame->linesize[0] + bit * 40 + 20] > 128)
            number |= 1 << bit;
    return number;
}

QByteArray pictureDigest(const AVFrame* frame)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
        const int width = plane == 0 ? frame->width : (frame->width + 1) / 2;
        for (int y = 0; y < rows; ++y)
            hash.addData(QByteArrayView(frame->data[plane] + y * frame->linesize[plane], width));
    }
    return hash.result();
}

bool nonReference(AVCodecID codec, const Bytes& extradata, Bytes data)
{
    AVCodecParameters parameters{};
    parameters.codec_id = codec;
    Bytes extra = extradata;
    parameters.extradata = extra.empty() ? nullptr : extra.data();
    parameters.extradata_size = int(extra.size());
    const NonReferencePackets reader(parameters);
    AVPacket packet{};
    packet.data = data.data();
    packet.size = int(data.size());
    return reader.onlyNonReference(packet);
}

// Units behind four-byte lengths, as an MP4 holds them.
Bytes lengthPrefixed(const std::vector<Bytes>& units)
{
    Bytes out;
    for (const Bytes& unit : units) {
        const auto size = uint32_t(unit.size());
        out.insert(out.end(), {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

// Only packets whose every slice says no picture refers to it are passed
// over; anything the decoder could need, or that is not read cleanly, is not.
TEST(NonReferencePackets, PassesOverOnlyPacketsNoPictureNeeds)
{
    const Bytes avcC{1, 0x64, 0, 0x1f, 0xff, 0xe1, 0};
    const Bytes nonRefSlice{0x01, 0x9e, 0x12, 0x34};
    const Bytes refSlice{0x41, 0x9a, 0x12, 0x34};
    const Bytes idrSlice{0x65, 0x88, 0x80};
    const Bytes sei{0x06, 0x05, 0x01, 0x80};
    const Bytes delimiter{0x09, 0x10};
    const Bytes sps{0x67, 0x64, 0x00, 0x1f};
    const Bytes forbiddenBit{0x81, 0x9e, 0x12};
    struct Case {
        const char* name;
        AVCodecID codec;
        Bytes extradata;
        Bytes data;
        bool expected;
    };
    Bytes truncated = lengthPrefixed({nonRefSlice});
    truncated[3] = 9;  // says longer than the packet
    const std::vector<Case> cases{
        {"non-reference slice", AV_CODEC_ID_H264, avcC, lengthPrefixed({nonRefSlice}), true},
        {"with SEI and delimiter", AV_CODEC_ID_H264, avcC, lengthPrefixed({delimiter, sei, nonRefSlice}), true},
        {"reference slice", AV_CODEC_ID_H264, avcC, lengthPrefixed({refSlice}), false},
        {"IDR slice", AV_CODEC_ID_H264, avcC, lengthPrefixed({idrSlice}), false},
        {"second slice referenced", AV_CODEC_ID_H264, avcC, lengthPrefixed({nonRefSlice, refSlice}), false},
        {"parameter set inside", AV_CODEC_ID_H264, avcC, lengthPrefixed({sps, nonRefSlice}), false},
        {"no slice", AV_CODEC_ID_H264, avcC, lengthPrefixed({sei}), false},
        {"forbidden bit", AV_CODEC_ID_H264, avcC, lengthPrefixed({forbiddenBit}), false},
        {"length past the end", AV_CODEC_ID_H264, avcC, truncated, false},
        {"empty", AV_CODEC_ID_H264, avcC, {}, false},
        {"start codes", AV_CODEC_ID_H264, {}, Bytes{0, 0, 0, 1, 0x09, 0x10, 0, 0, 1, 0x01, 0x9e, 0x12}, true},
        {"start codes, referenced", AV_CODEC_ID_H264, {}, Bytes{0, 0, 1, 0x01, 0x9e, 0, 0, 1, 0x21, 0x9e}, false},
        {"bytes before the first start code", AV_CODEC_ID_H264, {}, Bytes{0x41, 0, 0, 1, 0x01, 0x9e}, false},
        {"other codec", AV_CODEC_ID_HEVC, avcC, lengthPrefixed({nonRefSlice}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nonReference(c.codec, c.extradata, c.data), c.expected) << c.name;
}

// A decode that passes over what nothing refers to gives the very pixels of
// a full decode for every frame it decodes, and decodes fewer frames.
TEST(StreamDecoderSeek, PassingOverUnreferencedPicturesKeepsEveryPictureExact)
{
    const std::string path = test::codedLongGroupVideo().toStdString();
    std::map<int64_t, QByteArray> full;
    {
        auto decoder = StreamDecoder::open(path, AVMEDIA_TYPE_VIDEO, 4);
        ASSERT_TRUE(decoder);
        media::FramePtr frame(av_frame_alloc());
        while (decoder->next(frame.get())) {
            full[frame->best_effort_timestamp] = pictureDigest(frame.get());
            av_frame_unref(frame.get());
        }
        ASSERT_EQ(full.size(), size_t(test::codedFrameCount));
    }
    auto decoder = StreamDecoder::open(path, AVMEDIA_TYPE_VIDEO, 4);
    ASSERT_TRUE(decoder);
    decoder->seekBefore(0);
    decoder->skipUnreferencedBefore(2.5);
    media::FramePtr frame(av_frame_alloc());
    size_t decoded = 0;
    size_t fromTheEnd = 0;
    while (decoder->next(frame.get())) {
        ++decoded;
        if (decoder->frameTime(frame.get()) >= 2.5 - 1e-6)
            ++fromTheEnd;
        const auto original = full.find(frame->best_effort_timestamp);
        ASSERT_NE(original, full.end());
        EXPECT_EQ(pictureDigest(frame.get()), original->second) << decoder->frameTime(frame.get());
        av_frame_unref(frame.get());
    }
    EXPECT_LT(decoded, full.size() - 20) << "pictures passed over";
    EXPECT_EQ(fromTheEnd, size_t(test::codedFrameCount - 75)) << "every frame from 2.5 s on";
}

// The frame covering `seconds` after a seek: decoding from the keyframe
// before it, passing over the unreferenced pictures up to two frames before.
std::optional<int> frameAfterSeek(StreamDecoder& decoder, double seconds, AVFrame* frame)
{
    decoder.seekBefore(seconds);
    decoder.skipUnreferencedBefore(seconds - 2 / test::codedFrameRate);
    std::optional<int> covering;
    while (decoder.next(frame)) {
        const double time = decoder.frameTime(frame);
        if (time > seconds + 1e-6) {
            av_frame_unref(frame);
            break;
        }
        covering = codedNumber(frame);
        av_frame_unref(frame);
    }
    decoder.skipUnreferencedBefore(std::nullopt);
    return covering;
}

// With a standby context each seek continues on the other context while the
// one it leaves is flushed: seeks that leave frames in flight (cut short
// after a frame or two), back and forth across groups, all land exactly,
// also on the standby after it was primed with the first pictures.
TEST(StreamDecoderSeek, SeeksAlternatingDecoderContextsLandExactly)
{
    for (const QString& movie : {test::codedVideo(), test::codedLongGroupVideo()}) {
        auto decoder = StreamDecoder::open(movie.toStdString(), AVMEDIA_TYPE_VIDEO, 4, true);
        ASSERT_TRUE(decoder);
        media::FramePtr frame(av_frame_alloc());
        for (int n = 0; n < 20 && !decoder->standbyAwaitsPriming() && decoder->next(frame.get()); ++n)
            av_frame_unref(frame.get());
        ASSERT_TRUE(decoder->standbyAwaitsPriming());
        decoder->primeStandby();
        EXPECT_FALSE(decoder->standbyAwaitsPriming());
        const std::vector<double> targets{2.95, 0.5, 1.99, 0.0, 2.0, 1.0 / 30, 2.5, 2.45, 1.2};
        for (size_t i = 0; i < targets.size(); ++i) {
            const double target = targets[i];
            EXPECT_EQ(frameAfterSeek(*decoder, target, frame.get()),
                      int(std::floor(target * test::codedFrameRate + 1e-6)))
                << movie.toStdString() << " at " << target;
            // Leave frames in flight for the next seek to walk away from.
            decoder->seekBefore(targets[(i + 3) % targets.size()]);
            for (size_t n = 0; n < i % 3 && decoder->next(frame.get()); ++n)
                av_frame_unref(frame.get());
        }
    }
}

}  // namespace
}  // namespace ostrel::player
