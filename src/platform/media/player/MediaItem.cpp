#include "platform/media/player/MediaItem.h"

#include "platform/media/ContainerDuration.h"
#include "platform/media/EmptyStream.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/ReadableEnd.h"
#include "platform/media/player/ProbedInput.h"
#include "platform/media/player/StreamDecoder.h"

namespace ostrel::player {
namespace {

bool decodable(const AVStream* stream)
{
    return avcodec_find_decoder(stream->codecpar->codec_id) != nullptr;
}

// Packets of a damaged audio stream tried before it counts as undecodable.
constexpr int audioProbePackets = 48;

// FFmpeg's error when the file's audio yields no frame from its first
// packets though they are damaged (a stream whose every packet is corrupt
// would otherwise play as silence); 0 when a frame decodes or nothing fails.
int audioStartDamage(media::InputContextPtr format)
{
    auto decoder = StreamDecoder::open(std::move(format), AVMEDIA_TYPE_AUDIO, 1);
    if (!decoder)
        return AVERROR_INVALIDDATA;
    media::FramePtr frame(av_frame_alloc());
    for (int damaged = 0; damaged < audioProbePackets;) {
        switch (decoder->decode(frame.get())) {
        case StreamDecoder::Outcome::decoded:
            return 0;
        case StreamDecoder::Outcome::damaged:
            ++damaged;
            break;
        case StreamDecoder::Outcome::ended:
            return damaged ? decoder->damage() : 0;
        }
    }
    return decoder->damage();
}

}  // namespace

std::variant<std::shared_ptr<MediaItem>, PlayerError> MediaItem::open(const QString& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return PlayerError::cannotOpen;
    media::InputContextPtr format(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return PlayerError::cannotOpen;

    MediaInfo info;
    const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (video >= 0 && decodable(raw->streams[video])) {
        const AVStream* stream = raw->streams[video];
        info.hasVideo = true;
        info.videoSize = QSize(stream->codecpar->width, stream->codecpar->height);
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate
                                                               : stream->r_frame_rate;
        info.frameRate = rate.den > 0 ? av_q2d(rate) : 0;
    }
    // A recording killed before its first fragment reached the disk names
    // its picture stream and holds nothing: not a movie of 0 s.
    if (info.hasVideo && media::holdsNoSamples(raw, raw->streams[video]))
        return PlayerError::noPictures;
    info.hasAudio = audio >= 0 && decodable(raw->streams[audio]);
    info.durationSeconds = media::containerDuration(*raw);
    for (const int stream : {video, audio}) {
        if (stream >= 0 && media::readableEnd(raw, raw->streams[stream]).damaged)
            info.dataLoss = media::kDataCutShortError;
    }
    if (info.hasAudio) {
        info.audioDamage = audioStartDamage(std::move(format));
        info.hasAudio = info.audioDamage == 0;
    }
    if (!info.hasVideo && !info.hasAudio)
        return info.audioDamage ? PlayerError::damaged : PlayerError::noPlayableStream;
    std::unique_ptr<ProbedInput> probed;
    if (format && info.hasVideo)
        probed.reset(new ProbedInput{std::move(format)});
    return std::shared_ptr<MediaItem>(new MediaItem(path, info, std::move(probed)));
}

MediaItem::MediaItem(QString path, MediaInfo info, std::unique_ptr<ProbedInput> probed)
    : path_(std::move(path)), info_(info), probed_(std::move(probed))
{
}

MediaItem::~MediaItem() = default;

std::unique_ptr<ProbedInput> MediaItem::takeProbedInput()
{
    return std::move(probed_);
}

}  // namespace ostrel::player
