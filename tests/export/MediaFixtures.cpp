/*
 * Makes small movies and sounds with the ffmpeg program and reads media files back as stream
 * facts, packet times, pictures or samples for the tests to check. The makers build a filter
 * description, hand it to one shared runner and report success as a bool; the readers return an
 * empty result when the file cannot be opened. Some pieces are pairs: the numbers drawn into a
 * movie are read back from its decoded pictures, and beeps written to a sound file are found again
 * by decoding it to mono at 48000 Hz and looking for onsets, which assumes that same rate.
 */
#include "MediaFixtures.h"

#include "export/ExportFfmpeg.h"
#include "export/MovieFrameReader.h"
#include "common/HangLimit.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
}

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>

namespace ostrel::test {

// Blocks until ffmpeg ends or the hang limit passes. A program that cannot be started also fails
// here, as the wait returns false. -y overwrites an existing file without asking, and -nostdin
// keeps ffmpeg from reading the test's own input.
bool runFfmpeg(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("ffmpeg", QStringList{"-y", "-v", "error", "-nostdin"} + arguments);
    if (!process.waitForFinished(test::hangLimitMs()) || process.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed:" << arguments.join(' ') << process.readAll();
        return false;
    }
    return true;
}

// Shows each colour for one second and starts over after the last, until the length is reached.
// Two colours at 10 fps for 4 seconds give a loop of 20 frames, cut at frame 40.
bool makeColourMovie(const QString& path, const QStringList& colours, int width, int height, int fps, double seconds,
                     int keyInterval)
{
    QStringList arguments;
    QString chain;
    for (int i = 0; i < colours.size(); ++i) {
        arguments << "-f" << "lavfi" << "-i"
                  << QString("color=c=%1:s=%2x%3:r=%4:d=1").arg(colours[i]).arg(width).arg(height).arg(fps);
        chain += QString("[%1:v]").arg(i);
    }
    // The looped frames get fresh times from their index, so frame 25 at 10 fps lies at 2.5 s.
    // Trimming by frame count rather than by time makes the number of frames exact. The arguments
    // fill the markers by number, not by their place in the text.
    const QString filter = chain + QString("concat=n=%1:v=1:a=0,loop=loop=-1:size=%2,setpts=N/(%4*TB),trim=end_frame=%3[v]")
                                       .arg(colours.size())
                                       .arg(colours.size() * fps)
                                       .arg(std::llround(seconds * fps))
                                       .arg(fps);
    arguments << "-filter_complex" << filter << "-map" << "[v]" << "-c:v" << "libx264" << "-preset" << "ultrafast"
              << "-g" << QString::number(keyInterval) << "-pix_fmt" << "yuv420p" << "-colorspace" << "bt709"
              << "-color_primaries" << "bt709" << "-color_trc" << "bt709" << path;
    return runFfmpeg(arguments);
}

// Draws the frame's number as eight upright bars, bit 0 leftmost, bright for 1 and dark for 0:
// frame 5 has the first and third bar bright. Numbers repeat after 256 frames, about 8.5 s at 30
// fps.
bool makeNumberedMovie(const QString& path, int width, int height, double seconds, int droppedFrom,
                       int droppedUntil)
{
    QString chain = QString("nullsrc=s=%1x%2:r=30:d=%3,format=gray,"
                            "geq=lum='if(bitand(N,pow(2,floor(X*8/W))),235,16)',format=yuv420p")
                        .arg(width)
                        .arg(height)
                        .arg(seconds);
    // between() includes both ends, hence the - 1: 10 and 20 drop frames 10 to 19. The drop comes
    // after the drawing, so the remaining frames keep their original numbers and times.
    if (droppedUntil > droppedFrom)
        chain += QString(",select='not(between(n,%1,%2))'").arg(droppedFrom).arg(droppedUntil - 1);
    return runFfmpeg({"-f", "lavfi", "-i", chain, "-fps_mode", "vfr", "-c:v", "libx264", "-preset", "ultrafast", "-g",
                      "30", "-pix_fmt", "yuv420p", path});
}

// Samples the middle of each bar, away from edges blurred by compression: in a picture 64 wide,
// bit 0 is read at x = 4 and bit 7 at x = 60.
int pictureNumber(const QImage& picture)
{
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (qGray(picture.pixel((2 * bit + 1) * picture.width() / 16, picture.height() / 2)) > 128)
            number |= 1 << bit;
    }
    return number;
}

// Each beep is 0.1 s of a 1 kHz tone at half amplitude, and silence fills the rest; an empty list
// gives silence throughout. Beeps that overlap add up. The quotes around the expression keep its
// commas from being taken as filter separators.
bool makeBeepAudio(const QString& path, double seconds, const std::vector<double>& beepTimes)
{
    QString expression = "0";
    for (double t : beepTimes)
        expression += QString("+between(t,%1,%2)*0.5*sin(2*PI*1000*t)").arg(t).arg(t + 0.1);
    return runFfmpeg({"-f", "lavfi", "-i",
                      QString("aevalsrc='%1':s=48000:d=%2").arg(expression).arg(seconds), "-c:a", "aac", "-b:a",
                      "96k", path});
}

// Takes the stream parameters first, then reads the whole file to collect the packets. Only the
// first video and the first audio stream are described.
MediaProbe probe(const QString& path)
{
    MediaProbe result;
    media::InputContextPtr input = openInput(path);
    if (!input)
        return result;
    result.formatName = QString::fromUtf8(input->iformat->name);
    // An unknown duration is a negative marker in libavformat, so anything not above 0 is reported
    // as 0.
    result.durationSeconds = input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0;
    media::PacketPtr packet = allocatePacket();
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        StreamProbe entry;
        entry.codec = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
        if (parameters->format >= 0 && parameters->codec_type == AVMEDIA_TYPE_VIDEO)
            entry.pixelFormat = QString::fromUtf8(av_get_pix_fmt_name(AVPixelFormat(parameters->format)));
        entry.width = parameters->width;
        entry.height = parameters->height;
        entry.averageFrameRate = av_q2d(stream->avg_frame_rate);
        entry.realFrameRate = av_q2d(stream->r_frame_rate);
        entry.durationSeconds = stream->duration > 0 ? stream->duration * av_q2d(stream->time_base) : 0;
        entry.bitRate = parameters->bit_rate;
        entry.colourPrimaries = parameters->color_primaries;
        entry.colourTransfer = parameters->color_trc;
        entry.colourMatrix = parameters->color_space;
        entry.chromaLocation = parameters->chroma_location;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && !result.video)
            result.video = entry;
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && !result.audio)
            result.audio = entry;
    }
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const AVStream* stream = input->streams[packet->stream_index];
        StreamProbe* entry = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? &*result.video
            : stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && result.audio ? &*result.audio
                                                                                  : nullptr;
        if (entry && (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || result.video)) {
            ++entry->packets;
            entry->packetTimes.push_back(packet->pts * av_q2d(stream->time_base));
        }
        av_packet_unref(packet.get());
    }
    // Packets arrive in decoding order, which differs from display order when there are B-frames;
    // sorting makes neighbouring times comparable.
    for (auto* entry : {&result.video, &result.audio}) {
        if (*entry)
            std::sort((*entry)->packetTimes.begin(), (*entry)->packetTimes.end());
    }
    return result;
}

// Keeps times as whole ticks of the stream's time base, where probe() converts them to seconds in
// floating point, so exact comparisons are possible.
std::optional<VideoTiming> probeVideoTiming(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                              "stream=avg_frame_rate,r_frame_rate,nb_frames,time_base:packet=pts,duration", "-of",
                              "json", path});
    if (!ffprobe.waitForFinished(test::hangLimitMs()) || ffprobe.exitCode() != 0) {
        qWarning().noquote() << "ffprobe failed on" << path << ffprobe.readAllStandardError();
        return std::nullopt;
    }
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    const QJsonObject stream = root.value("streams").toArray().at(0).toObject();
    VideoTiming timing;
    timing.averageFrameRate = stream.value("avg_frame_rate").toString();
    timing.realFrameRate = stream.value("r_frame_rate").toString();
    // ffprobe writes this count as a JSON string; a missing one becomes 0.
    timing.frames = stream.value("nb_frames").toString().toLongLong();
    const QStringList timeBase = stream.value("time_base").toString().split('/');
    if (timeBase.size() == 2) {
        timing.timeBaseNumerator = timeBase[0].toLongLong();
        timing.timeBaseDenominator = timeBase[1].toLongLong();
    }
    for (const QJsonValue& packet : root.value("packets").toArray()) {
        const QJsonObject entry = packet.toObject();
        timing.packets.emplace_back(entry.value("pts").toVariant().toLongLong(),
                                    entry.value("duration").toVariant().toLongLong());
    }
    std::sort(timing.packets.begin(), timing.packets.end());
    return timing;
}

// Holds every decoded picture in memory, 4 bytes a pixel, so it suits short, small movies.
std::vector<std::pair<double, QImage>> decodeVideo(const QString& path)
{
    std::vector<std::pair<double, QImage>> frames;
    std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(path);
    if (!reader)
        return frames;
    while (auto frame = reader->next()) {
        QImage image(frame->image->data(), frame->image->width(), frame->image->height(), frame->image->stride(),
                     QImage::Format_RGBA8888);
        // The QImage above only borrows the frame's pixels; copy() gives the result its own before
        // the frame goes at the end of this pass.
        frames.emplace_back(frame->pts, image.copy());
    }
    return frames;
}

// Joins the samples end to end without looking at packet times, so index / 48000 is the time since
// the first decoded sample.
std::vector<float> decodeAudioMono(const QString& path)
{
    std::vector<float> samples;
    media::InputContextPtr input = openInput(path);
    if (!input)
        return samples;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return samples;
    media::CodecContextPtr decoder = openDecoder(input->streams[index]);
    if (!decoder)
        return samples;
    SwrContext* resampler = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, 48000, &decoder->ch_layout, decoder->sample_fmt,
                        decoder->sample_rate, 0, nullptr);
    swr_init(resampler);
    media::PacketPtr packet = allocatePacket();
    media::FramePtr frame = allocateFrame();
    auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            // The resampler states an upper bound. The vector grows by that much, then shrinks to
            // what was really made, or back to its old size on an error.
            const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
            const std::size_t base = samples.size();
            samples.resize(base + capacity);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data() + base)};
            const int made = swr_convert(resampler, out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                         frame->nb_samples);
            samples.resize(base + std::max(0, made));
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the input is over, so it hands out the frames it still
    // holds.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    swr_free(&resampler);
    return samples;
}

// Returns the times at which sound begins after more than the given quiet. A tone falls below the
// threshold at every zero crossing, so single soft samples must not count as its end: with 0.05 s
// of quiet, 2400 samples have to pass before a new onset.
std::vector<double> onsets(const std::vector<float>& samples, float threshold, double quiet)
{
    std::vector<double> times;
    const std::size_t quietSamples = std::size_t(quiet * 48000);
    std::size_t lastLoud = 0;
    bool any = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) < threshold)
            continue;
        // Without the flag, a first sound at sample 100 would be measured against lastLoud = 0 and
        // missed as a continuation.
        if (!any || i - lastLoud > quietSamples)
            times.push_back(double(i) / 48000);
        any = true;
        lastLoud = i;
    }
    return times;
}

} // namespace ostrel::test

namespace {
// The encoders' statistics would drown the test output.
const bool quietLibraries = [] {
    // Initialising the constant is what makes the call, before the tests run; the level is
    // process-wide, so it also covers the encoders under test.
    av_log_set_level(AV_LOG_ERROR);
    return true;
}();
} // namespace
