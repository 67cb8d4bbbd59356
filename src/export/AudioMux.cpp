/*
 * Lays the export's sound under its silent picture in two passes. Samples are pulled block by
 * block from one renderer per track, mixed in a filter graph and encoded to an intermediate file,
 * and then the encoded picture and sound are interleaved into the output without encoding again.
 * Renderers, volumes and graph inputs belong together by index, so all three have to keep the
 * order of the track list. The sound file must be finished before the second pass opens it.
 */
#include "export/AudioMux.h"

#include "export/AudioTrackRenderer.h"
#include "export/EncodedStreamFile.h"
#include "export/ExportError.h"
#include "export/ExportFfmpeg.h"
#include "export/ReplacingFile.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/channel_layout.h>
}

#include <QFile>
#include <QStringList>

#include <cmath>

namespace ostrel {

namespace {

// Both the size of the blocks read from the tracks and the frame size the sink hands to the
// encoder.
constexpr int kBlock = 1024;
constexpr int kRate = AudioTrackRenderer::kSampleRate;

// One source per track → volume → amix, in 1024-sample blocks for AAC.
constexpr const char* kMixStep = "Audio mix";

// Builds the graph text from one volume chain per track and a final mix. Volumes 1 and 0.5 give
// "[in0]volume=1.000000[v0];[in1]volume=0.500000[v1];[v0][v1]amix=inputs=2:normalize=0:duration=longest".
// A single track leaves its input unlabelled.
std::unique_ptr<media::FilterGraph> mixChain(const std::vector<double>& volumes)
{
    QStringList chains;
    QString mixInputs;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const QString input = volumes.size() == 1 ? QString() : QStringLiteral("[in%1]").arg(i);
        chains << input + QStringLiteral("volume=%1[v%2]").arg(volumes[i], 0, 'f', 6).arg(i);
        mixInputs += QStringLiteral("[v%1]").arg(i);
    }
    // normalize=0 adds the tracks at their own levels; otherwise amix would turn each one down
    // according to the number of inputs.
    chains << mixInputs + QStringLiteral("amix=inputs=%1:normalize=0:duration=longest").arg(volumes.size());
    media::FilterGraph::Settings settings;
    settings.sourceArguments.assign(volumes.size(), AudioTrackRenderer::bufferArguments().toStdString());
    settings.description = chains.join(';').toStdString();
    settings.sinkFormats = {AV_SAMPLE_FMT_FLTP};
    std::unique_ptr<media::FilterGraph> chain = openFilterGraph(settings, kMixStep);
    // AAC wants frames of exactly 1024 samples, whatever sizes amix produces. Only the last frame,
    // after the end of the input, may be shorter.
    av_buffersink_set_frame_size(chain->sink(), kBlock);
    return chain;
}

std::unique_ptr<EncodedStreamFile> openAac(const QString& path)
{
    EncodedStreamFile::Setup setup;
    setup.path = path;
    setup.format = "ipod";
    setup.codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    setup.configure = [](AVCodecContext& encoder) {
        encoder.sample_rate = kRate;
        encoder.sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder.ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        encoder.bit_rate = 192000;
        // One tick is one sample, so mixInto() can use its running sample count as the timestamp.
        encoder.time_base = {1, kRate};
    };
    setup.what = "Couldn't write the sound";
    return std::make_unique<EncodedStreamFile>(std::move(setup));
}

// Drives the renderers and the graph in lockstep: in each round every track delivers the same
// stretch of the output axis, then the finished mix is encoded. 2.5 s make 120000 samples, which
// is 117 full blocks and a last one of 192.
void mixInto(std::vector<std::unique_ptr<AudioTrackRenderer>>& tracks, const std::vector<double>& volumes,
             const QString& path, double durationSeconds, const CancelToken& cancel)
{
    std::unique_ptr<media::FilterGraph> mix = mixChain(volumes);
    std::unique_ptr<EncodedStreamFile> aac = openAac(path);
    long long encoded = 0;
    // At least one sample, so that a duration of zero still sends something through the graph and
    // the encoder.
    const long long total = std::max(1LL, std::llround(durationSeconds * kRate));
    media::FramePtr block = allocateFrame();
    media::FramePtr mixed = allocateFrame();
    // Empties the sink into the encoder until the graph needs more input or has ended. Timestamps
    // are counted anew from the samples encoded, so they start at 0 and have no gaps.
    auto drain = [&] {
        while (checkFfmpeg(mix->pull(mixed.get()), kMixStep) > 0) {
            mixed->pts = encoded;
            encoded += mixed->nb_samples;
            aac->encode(mixed.get());
            av_frame_unref(mixed.get());
        }
    };
    for (long long done = 0; done < total; done += kBlock) {
        cancel.throwIfCancelled();
        const int count = int(std::min<long long>(kBlock, total - done));
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            // The frame is described afresh on each turn because av_frame_unref() resets its
            // fields, and av_frame_get_buffer() needs format, count and layout to size the planes.
            // A new buffer each time leaves alone any data the graph still holds.
            block->nb_samples = count;
            block->format = AV_SAMPLE_FMT_FLTP;
            block->sample_rate = kRate;
            block->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            block->pts = done;
            checkFfmpeg(av_frame_get_buffer(block.get(), 0), kMixStep);
            tracks[i]->read(reinterpret_cast<float*>(block->data[0]), reinterpret_cast<float*>(block->data[1]), count);
            checkFfmpeg(mix->push(i, block.get()), kMixStep);
            av_frame_unref(block.get());
        }
        // Drained only once every input has this block, since amix needs all of its running inputs
        // to go on.
        drain();
    }
    // A null frame ends an input. With duration=longest the mix ends when all of them have ended,
    // and then the sink releases its last, shorter frame.
    for (std::size_t i = 0; i < tracks.size(); ++i)
        checkFfmpeg(mix->push(i, nullptr), kMixStep);
    drain();
    aac->finish();
}

// Picture and sound copied packet by packet into one file, in time order.
void remux(const QString& movie, const QString& sound, const QString& output)
{
    // Holds at most one waiting packet per input and writes whichever is due first.
    media::InputContextPtr video = openInput(movie);
    media::InputContextPtr audio = openInput(sound);
    if (!video || !audio)
        throw ExportFailure(ExportError(ExportError::Code::WriterFailed));
    const int videoIndex = av_find_best_stream(video.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(audio.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex < 0 || audioIndex < 0)
        throw ExportFailure(ExportError(ExportError::Code::WriterFailed));

    const QByteArray name = QFile::encodeName(output);
    AVFormatContext* raw = nullptr;
    // With no format given, the container is chosen by the extension of the output name.
    checkFfmpeg(avformat_alloc_output_context2(&raw, nullptr, nullptr, name.constData()), "Couldn't write the export file");
    media::OutputContextPtr out(raw);
    AVFormatContext* inputs[2] = {video.get(), audio.get()};
    const int indexes[2] = {videoIndex, audioIndex};
    AVStream* streams[2] = {};
    for (int i = 0; i < 2; ++i) {
        const AVStream* from = inputs[i]->streams[indexes[i]];
        streams[i] = avformat_new_stream(out.get(), nullptr);
        checkFfmpeg(avcodec_parameters_copy(streams[i]->codecpar, from->codecpar), "Couldn't write the export file");
        // A tag the container knows for this codec is kept: ProRes names its
        // profile there (ap4h for 4444 with alpha), and the muxer's default
        // for the codec would call it 422 HQ.
        const AVCodecParameters* par = streams[i]->codecpar;
        // av_codec_get_id() looks the tag up in the container's own table. If there is no table,
        // or the tag means another codec there, 0 leaves the choice to the muxer.
        if (!out->oformat->codec_tag || av_codec_get_id(out->oformat->codec_tag, par->codec_tag) != par->codec_id)
            streams[i]->codecpar->codec_tag = 0;
        // Only a wish: avformat_write_header() may pick another time base, which is why packets
        // are rescaled to the stream's value later on.
        streams[i]->time_base = from->time_base;
        streams[i]->avg_frame_rate = from->avg_frame_rate;
        streams[i]->r_frame_rate = from->r_frame_rate;
    }
    checkFfmpeg(avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE), "Couldn't write the export file");
    AVDictionary* options = nullptr;
    // Moves the index to the front of the file when the trailer is written, so playback can start
    // before the whole file is loaded.
    av_dict_set(&options, "movflags", "+faststart", 0);
    // The result is kept and checked after the dictionary is freed, so a throw does not leak it.
    const int header = avformat_write_header(out.get(), &options);
    av_dict_free(&options);
    checkFfmpeg(header, "Couldn't write the export file");

    media::PacketPtr packets[2] = {allocatePacket(), allocatePacket()};
    bool has[2] = {false, false};
    bool done[2] = {false, false};
    // Makes sure input i has a packet waiting unless it has ended. Packets of other streams are
    // dropped, and a read error other than end of file throws.
    auto fetch = [&](int i) {
        while (!done[i] && !has[i]) {
            const int read = av_read_frame(inputs[i], packets[i].get());
            if (read < 0) {
                if (read != AVERROR_EOF)
                    checkFfmpeg(read, "Couldn't write the export file");
                done[i] = true;
            } else if (packets[i]->stream_index == indexes[i]) {
                has[i] = true;
            } else {
                av_packet_unref(packets[i].get());
            }
        }
    };
    for (;;) {
        fetch(0);
        fetch(1);
        if (!has[0] && !has[1])
            break;
        int pick = has[0] ? 0 : 1;
        if (has[0] && has[1]) {
            const AVStream* a = inputs[0]->streams[indexes[0]];
            const AVStream* b = inputs[1]->streams[indexes[1]];
            // The inputs tick differently, so the times are compared with their time bases: sound
            // at 1024/48000 (0.021 s) goes before picture at 512/12800 (0.04 s). On a tie the
            // picture goes first.
            if (av_compare_ts(packets[1]->dts, b->time_base, packets[0]->dts, a->time_base) < 0)
                pick = 1;
        }
        AVPacket* packet = packets[pick].get();
        av_packet_rescale_ts(packet, inputs[pick]->streams[indexes[pick]]->time_base, streams[pick]->time_base);
        packet->stream_index = streams[pick]->index;
        // The byte position in the input file means nothing in the output.
        packet->pos = -1;
        // The muxer takes over the packet's data and leaves the packet blank even on failure, so
        // the slot is free for the next fetch.
        const int written = av_interleaved_write_frame(out.get(), packet);
        has[pick] = false;
        checkFfmpeg(written, "Couldn't write the export file");
    }
    checkFfmpeg(av_write_trailer(out.get()), "Couldn't write the export file");
    // Closing flushes the last buffered bytes, so a write error can still show up here.
    checkFfmpeg(avio_closep(&out->pb), "Couldn't write the export file");
}

} // namespace

// All tracks are opened before any file is written, so one that cannot be opened throws early.
bool muxAudio(const std::vector<ExportAudioTrack>& tracks, const ExportLayout& layout, const QString& silentMovie,
              const QString& output, double durationSeconds, const CancelToken& cancel)
{
    const std::vector<AudioPiece> pieces = layout.audioPieces();
    std::vector<std::unique_ptr<AudioTrackRenderer>> renderers;
    std::vector<double> volumes;
    for (const ExportAudioTrack& track : tracks) {
        renderers.push_back(AudioTrackRenderer::open(track.path, track.offset, pieces));
        // The volume is printed into the filter description, so it has to be a sensible number:
        // NaN or infinity becomes 1, and -0.5 becomes 0.
        volumes.push_back(std::isfinite(track.volume) ? std::max(0.0, track.volume) : 1.0);
    }
    if (renderers.empty())
        return false;
    const WorkFile sound(ReplacingFile::besideDestination(output, QStringLiteral("m4a")));
    mixInto(renderers, volumes, sound.path(), durationSeconds, cancel);
    // The last check for cancellation; copying the packets afterwards runs to its end.
    cancel.throwIfCancelled();
    remux(silentMovie, sound.path(), output);
    return true;
}

} // namespace ostrel
