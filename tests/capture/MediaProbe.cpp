/*
 * Reads recorded files back with FFmpeg so that tests can check what was really written. Both
 * probes open the file, pick the best stream of their kind and decode it to the end, passing each
 * frame to a callback that fills the result; an empty result means that one of the steps before
 * decoding failed. Sound is mixed down to one channel in memory, and the onset and pitch functions
 * then work on those samples without touching the file again.
 */
#include "MediaProbe.h"

#include "platform/media/DeviceMediaHandles.h"

#include <cmath>

namespace ostrel::test {

using namespace ostrel::media;

namespace {

// Null when the file cannot be opened or its streams cannot be understood. The pointer takes
// ownership right after the open, so the second failure also closes the file.
InputContextPtr openInput(const QString& path)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return nullptr;
    InputContextPtr input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return nullptr;
    return input;
}

// The index must be that of an existing stream. Null when FFmpeg has no decoder for the codec or
// cannot open it.
CodecContextPtr openDecoder(AVFormatContext* input, int index)
{
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return nullptr;
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), parameters);
    // Gives the decoder the unit of the packets' timestamps, which it needs to correct them when
    // it drops padding samples.
    decoder->pkt_timebase = input->streams[index]->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

// Feeds every packet of one stream to its decoder and hands each frame on.
template <typename OnFrame>
void decodeAll(AVFormatContext* input, int index, AVCodecContext* decoder, OnFrame onFrame)
{
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    // One packet may yield no frame or several, so this takes frames until the decoder has none
    // ready. The frame is released after each call, so the callback must copy whatever it wants to
    // keep.
    auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
            onFrame(frame.get());
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input, packet.get()) >= 0) {
        // Packets of other streams are skipped, and so is one the decoder refuses; decoding goes
        // on with the next.
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet.get()) >= 0)
            receive();
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the input is over, and it then gives out the frames it
    // still holds. Without this the last frames would be missing from the counts.
    avcodec_send_packet(decoder, nullptr);
    receive();
}

// Planar formats keep each channel in its own plane; the others interleave them, so sample 10 of
// channel 1 in stereo is at 10 * 2 + 1 = 21. Sixteen-bit values are scaled to the range of the
// float ones: -16384 becomes -0.5. Other formats read as silence.
float sampleAt(const AVFrame* frame, int channel, int index)
{
    const int channels = frame->ch_layout.nb_channels;
    switch (frame->format) {
    case AV_SAMPLE_FMT_FLTP:
        return reinterpret_cast<const float*>(frame->extended_data[channel])[index];
    case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(frame->data[0])[index * channels + channel];
    case AV_SAMPLE_FMT_S16P:
        return reinterpret_cast<const int16_t*>(frame->extended_data[channel])[index] / 32768.0f;
    case AV_SAMPLE_FMT_S16:
        return reinterpret_cast<const int16_t*>(frame->data[0])[index * channels + channel] / 32768.0f;
    default:
        return 0;
    }
}

} // namespace

std::optional<AudioProbe> probeAudio(const QString& path)
{
    InputContextPtr input = openInput(path);
    if (!input)
        return std::nullopt;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return std::nullopt;
    CodecContextPtr decoder = openDecoder(input.get(), index);
    if (!decoder)
        return std::nullopt;
    AudioProbe probe;
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    probe.codec = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
    probe.sampleRate = parameters->sample_rate;
    probe.channels = parameters->ch_layout.nb_channels;
    probe.bitRate = parameters->bit_rate;
    decodeAll(input.get(), index, decoder.get(), [&](const AVFrame* frame) {
        const int channels = frame->ch_layout.nb_channels;
        for (int i = 0; i < frame->nb_samples; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += sampleAt(frame, c, i);
            // The channels are averaged, so a sound at 0.5 in only one of two channels counts as
            // 0.25 against a threshold.
            probe.mono.push_back(sum / float(channels));
        }
    });
    return probe;
}

std::optional<VideoProbe> probeVideo(const QString& path)
{
    InputContextPtr input = openInput(path);
    if (!input)
        return std::nullopt;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return std::nullopt;
    CodecContextPtr decoder = openDecoder(input.get(), index);
    if (!decoder)
        return std::nullopt;
    VideoProbe probe;
    const AVStream* stream = input->streams[index];
    probe.codec = QString::fromUtf8(avcodec_get_name(stream->codecpar->codec_id));
    probe.width = stream->codecpar->width;
    probe.height = stream->codecpar->height;
    probe.hasAudio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    decodeAll(input.get(), index, decoder.get(), [&](const AVFrame* frame) {
        // Timestamps count in the stream's time base: 300 in units of 1/600 is 0.5 s.
        const double seconds = frame->best_effort_timestamp * av_q2d(stream->time_base);
        // Works only because the count is raised at the end of the callback.
        if (probe.frames == 0)
            probe.firstFrameSeconds = seconds;
        probe.lastFrameSeconds = seconds;
        ++probe.frames;
    });
    return probe;
}

// The time is measured from the start of the sound, not from the point where the search begins:
// index 24000 at 48 kHz gives 0.5. The result is -1 when nothing exceeds the threshold. The
// starting point must not be negative, as it becomes an unsigned index.
double onsetSeconds(const AudioProbe& audio, float threshold, double from)
{
    for (std::size_t i = std::size_t(from * audio.sampleRate); i < audio.mono.size(); ++i) {
        if (std::fabs(audio.mono[i]) > threshold)
            return double(i) / audio.sampleRate;
    }
    return -1;
}

double frequencyHz(const AudioProbe& audio, double from, double to)
{
    // The strongest frequency of the stretch (a Goertzel scan, 2 Hz apart
    // from 50 Hz to 5 kHz): a click where a busy machine let the sound stall
    // adds a little of every frequency but moves no peak, whereas counting
    // zero crossings would read each click as pitch.
    const std::size_t begin = std::size_t(std::max(0.0, from) * audio.sampleRate);
    const std::size_t end = std::min(audio.mono.size(), std::size_t(to * audio.sampleRate));
    // Fewer than three samples give 0, which the scan itself never returns.
    if (end <= begin + 2)
        return 0;
    double bestHz = 0, bestPower = -1;
    for (double hz = 50; hz <= 5000; hz += 2) {
        const double coefficient = 2 * std::cos(2 * M_PI * hz / audio.sampleRate);
        double previous = 0, beforePrevious = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const double current = audio.mono[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        // The power at this frequency follows from the last two values alone, so no spectrum has
        // to be stored.
        const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        // On a tie the lower frequency stays. Silence has power 0 throughout, which beats the
        // initial -1 once, so it reads as 50 Hz.
        if (power > bestPower) {
            bestPower = power;
            bestHz = hz;
        }
    }
    return bestHz;
}

} // namespace ostrel::test

namespace {
// The encoders' statistics lines would drown the test output.
const bool quietLibraries = (av_log_set_level(AV_LOG_ERROR), true);
} // namespace
