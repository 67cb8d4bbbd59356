/*
 * Copies the movie's best audio stream, packet by packet, into a new file. The input is opened and
 * searched for sound before the output path is touched, so a movie without sound leaves an
 * existing file there alone. After that the steps run as a chain in which the first failure sets
 * the message and skips the rest, while closing the output is still attempted. On failure the
 * output file is removed.
 */
#include "platform/media/AudioTrackExtractor.h"

#include "platform/media/PrivateInput.h"
#include "platform/media/PrivateOutput.h"
#include "platform/media/DeviceMediaHandles.h"

#include <QFile>

namespace ostrel::media {
namespace {

// Returns true only at the end of the input. error must not be null here; extract() passes its own
// string.
bool copyPackets(AVFormatContext* input, int audioIndex, AVFormatContext* output, AVStream* target, QString* error)
{
    PacketPtr packet = makePacket();
    for (;;) {
        int code = av_read_frame(input, packet.get());
        if (code == AVERROR_EOF)
            return true;
        if (code < 0) {
            *error = mediaError(QStringLiteral("Could not read the movie"), code);
            return false;
        }
        if (packet->stream_index == audioIndex) {
            // Reads the target's time base afresh, because writing the header may have replaced
            // the one asked for.
            av_packet_rescale_ts(packet.get(), input->streams[audioIndex]->time_base, target->time_base);
            packet->stream_index = target->index;
            // The byte position belonged to the input file; -1 marks it unknown.
            packet->pos = -1;
            code = av_interleaved_write_frame(output, packet.get());
            if (code < 0) {
                *error = mediaError(QStringLiteral("Could not write the sound"), code);
                return false;
            }
        }
        // Needed for packets of other streams; a written packet was already emptied by the muxer,
        // where this does nothing.
        av_packet_unref(packet.get());
    }
}

} // namespace

bool AudioTrackExtractor::extract(const QString& moviePath, const QString& audioPath, QString* error)
{
    QString message;
    auto failed = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // The movie is the recording's own: what was put at its name since it
    // was written (a link, a FIFO) is not read.
    int opened = 0;
    const std::unique_ptr<PrivateInput> input = PrivateInput::open(moviePath, &opened);
    if (!input)
        return failed(mediaError(QStringLiteral("Could not open the movie"), opened));
    AVFormatContext* rawInput = input->format();
    if (int code = avformat_find_stream_info(rawInput, nullptr); code < 0)
        return failed(mediaError(QStringLiteral("Could not read the movie"), code));
    const int audioIndex = av_find_best_stream(rawInput, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioIndex < 0)
        return failed(QStringLiteral("The movie has no sound."));

    QFile::remove(audioPath);
    const QByteArray file = audioPath.toUtf8();
    AVFormatContext* rawOutput = nullptr;
    // The muxer is named outright, so the file's extension does not decide the container.
    if (int code = avformat_alloc_output_context2(&rawOutput, nullptr, "ipod", file.constData()); code < 0)
        return failed(mediaError(QStringLiteral("Could not create the sound file"), code));
    OutputContextPtr output(rawOutput);
    AVStream* target = avformat_new_stream(rawOutput, nullptr);
    avcodec_parameters_copy(target->codecpar, rawInput->streams[audioIndex]->codecpar);
    // A tag from the movie's container may not be valid in this one; 0 lets the muxer choose.
    target->codecpar->codec_tag = 0;
    target->time_base = rawInput->streams[audioIndex]->time_base;
    int code = openPrivateOutput(&rawOutput->pb, file.constData());
    if (code >= 0)
        code = avformat_write_header(rawOutput, nullptr);
    bool ok = code >= 0;
    if (!ok)
        message = mediaError(QStringLiteral("Could not write the sound"), code);
    ok = ok && copyPackets(rawInput, audioIndex, rawOutput, target, &message);
    // The trailer holds the index, without which the packets written so far could not be played.
    if (ok && (code = av_write_trailer(rawOutput)) < 0) {
        message = mediaError(QStringLiteral("Could not finish the sound"), code);
        ok = false;
    }
    // The close runs even after a failure, as it stands before the test of ok. Buffered bytes are
    // written here, so a full disk may show only now; an earlier message is not overwritten.
    if (rawOutput->pb && avio_closep(&rawOutput->pb) < 0 && ok) {
        message = QStringLiteral("Could not finish the sound");
        ok = false;
    }
    if (!ok) {
        output.reset();
        QFile::remove(audioPath);
        return failed(message);
    }
    return true;
}

} // namespace ostrel::media
