/*
 * Tells whether a media file really holds pictures or sound, rather than just a track declared for
 * them. It picks a stream and looks for samples through the container's index, or by reading
 * packets when there is no index. A file that cannot be opened gives no verdict on pictures and
 * counts as having no sound.
 */
#include "platform/media/EmptyStream.h"

#include "platform/media/FfmpegHandles.h"
#include "platform/media/PrivateInput.h"
#include "platform/media/ReadableEnd.h"

namespace ostrel::media {

namespace {

// Reads the file at url from its start until a packet of stream index comes.
bool readsAPacketOf(const char* url, int index)
{
    AVFormatContext* raw = nullptr;
    if (!url || avformat_open_input(&raw, url, nullptr, nullptr) < 0)
        return false;
    InputContextPtr format(raw);
    if (index >= int(raw->nb_streams))
        return false;
    // Lets the demuxer skip the other streams' data. Not every demuxer does, so the loop still
    // compares the stream index.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        raw->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    PacketPtr packet = makePacket();
    while (packet && av_read_frame(raw, packet.get()) >= 0) {
        const bool found = packet->stream_index == index;
        // av_read_frame() hands over a new reference each time, so it is dropped before the packet
        // is used again.
        av_packet_unref(packet.get());
        if (found)
            return true;
    }
    return false;
}

}  // namespace

bool holdsNoSamples(AVFormatContext* format, AVStream* stream)
{
    if (!format || !stream)
        return false;
    if (avformat_index_get_entries_count(stream) > 0) {
        const AVIndexEntry* first = avformat_index_get_entry(stream, 0);
        const ReadableEnd end = readableEnd(format, stream);
        // Index entries alone do not prove that samples can be read, so the stream counts as empty
        // only when its readable end is not past the first entry. With end.damaged set the answer
        // is false.
        return first && !end.damaged && end.timestamp <= first->timestamp;
    }
    // Reads through a context of its own, which leaves the caller's read position where it was.
    return !readsAPacketOf(format->url, stream->index);
}

// An empty result covers both a file with pictures and one that could not be opened or understood,
// so it is no proof of pictures.
std::optional<MissingPictures> missingPictures(const QString& path)
{
    AVFormatContext* raw = nullptr;
    const QByteArray url = path.toUtf8();
    if (avformat_open_input(&raw, url.constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    InputContextPtr format(raw);
    // Most containers name their streams in the header; the others show
    // them only once read.
    if ((raw->ctx_flags & AVFMTCTX_NOHEADER) && avformat_find_stream_info(raw, nullptr) < 0)
        return std::nullopt;
    if (raw->nb_streams == 0)
        return std::nullopt;
    bool pictureStream = false;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVStream* stream = raw->streams[i];
        // Cover art is stored as a video stream with this disposition; without the test a song
        // with a cover would count as having a picture track.
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            pictureStream = true;
    }
    if (!pictureStream)
        return MissingPictures::stream;
    const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && holdsNoSamples(raw, raw->streams[video]))
        return MissingPictures::samples;
    return std::nullopt;
}

bool holdsSound(const QString& path)
{
    const std::unique_ptr<PrivateInput> input = PrivateInput::open(path);
    if (!input)
        return false;
    AVFormatContext* raw = input->format();
    if ((raw->ctx_flags & AVFMTCTX_NOHEADER) && avformat_find_stream_info(raw, nullptr) < 0)
        return false;
    const int audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A negative value is an error code, such as no audio stream, so it is tested before it
    // indexes streams.
    return audio >= 0 && !holdsNoSamples(raw, raw->streams[audio]);
}

QString noPicturesText()
{
    return QStringLiteral("The movie holds no pictures: the recording was cut short before a picture was saved.");
}

QString noPictureStreamText()
{
    return QStringLiteral("The file holds only sound: it has no video track to edit.");
}

}  // namespace ostrel::media
