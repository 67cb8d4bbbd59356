#include "platform/media/ReadableEnd.h"

#include <algorithm>

namespace ostrel::media {

ReadableEnd readableEnd(AVFormatContext* format, AVStream* stream)
{
    ReadableEnd end;
    if (!format || !format->pb || !stream)
        return end;
    const int64_t fileSize = avio_size(format->pb);
    if (fileSize <= 0)
        return end;
    // A movie's main index counts its samples (nb_frames) and lists them
    // first; the samples of fragments follow it and are not counted there.
    const int64_t mainIndexSamples = stream->nb_frames;
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && entry->pos >= 0 && entry->pos + entry->size > fileSize) {
            end.timestamp = std::min(end.timestamp, entry->timestamp);
            end.damaged = end.damaged || i < mainIndexSamples;
        }
    }
    return end;
}

QString dataCutShortText()
{
    return QStringLiteral("The file ends before the data its index lists: it was cut short");
}

bool pastReadableEnd(const AVPacket& packet, int64_t readableEnd)
{
    if (readableEnd == INT64_MAX)
        return false;
    const int64_t timestamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    return timestamp != AV_NOPTS_VALUE && timestamp >= readableEnd;
}

}  // namespace ostrel::media
