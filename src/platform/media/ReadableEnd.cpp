#include "platform/media/ReadableEnd.h"

#include <algorithm>

namespace ostrel::media {

int64_t readableEndTimestamp(AVFormatContext* format, AVStream* stream)
{
    if (!format || !format->pb || !stream)
        return INT64_MAX;
    const int64_t fileSize = avio_size(format->pb);
    if (fileSize <= 0)
        return INT64_MAX;
    int64_t end = INT64_MAX;
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && entry->pos >= 0 && entry->pos + entry->size > fileSize)
            end = std::min(end, entry->timestamp);
    }
    return end;
}

bool pastReadableEnd(const AVPacket& packet, int64_t readableEnd)
{
    if (readableEnd == INT64_MAX)
        return false;
    const int64_t timestamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    return timestamp != AV_NOPTS_VALUE && timestamp >= readableEnd;
}

}  // namespace ostrel::media
