/*
 * Works out a length in seconds from an opened input's timing fields, falling back from the
 * container to its streams and giving 0 when neither has a positive duration.
 */
#include "platform/media/ContainerDuration.h"

#include <algorithm>

namespace ostrel::media {

double containerDuration(const AVFormatContext& format)
{
    const double start = format.start_time != AV_NOPTS_VALUE && format.start_time > 0
                             ? double(format.start_time) / AV_TIME_BASE
                             : 0.0;
    // A start of 500000 and a duration of 2000000 microseconds give 2.5 seconds.
    if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        return start + double(format.duration) / AV_TIME_BASE;
    double longest = 0;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream* stream = format.streams[i];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            longest = std::max(longest, double(stream->duration) * av_q2d(stream->time_base));
    }
    return longest;
}

}  // namespace ostrel::media
