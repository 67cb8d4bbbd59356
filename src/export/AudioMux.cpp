#include "export/AudioMux.h"

#include "export/AudioTrackRenderer.h"
#include "export/ExportError.h"
#include "export/FfmpegHandles.h"
#include "export/ReplacingFile.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <QFile>
#include <QStringList>

#include <cmath>

namespace ostrel {

namespace {

constexpr int kBlock = 1024;
constexpr int kRate = AudioTrackRenderer::kSampleRate;

// One abuffer per track → volume → amix → 1024-sample blocks for AAC.
class MixGraph {
public:
    explicit MixGraph(const std::vector<double>& volumes)
    {
        graph_.reset(avfilter_graph_alloc());
        if (!graph_)
            throw std::bad_alloc();
        const QByteArray source =
            QStringLiteral("sample_rate=%1:sample_fmt=fltp:channel_layout=stereo:time_base=1/%1").arg(kRate).toUtf8();
        QStringList chains;
        QString mixInputs;
        AVFilterInOut* outputs = nullptr;
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            AVFilterContext* context = nullptr;
            const QByteArray name = QStringLiteral("in%1").arg(i).toUtf8();
            checkFfmpeg(avfilter_graph_create_filter(&context, avfilter_get_by_name("abuffer"), name.constData(),
                                                     source.constData(), nullptr, graph_.get()),
                        "Audio mix");
            sources_.push_back(context);
            AVFilterInOut* link = avfilter_inout_alloc();
            link->name = av_strdup(name.constData());
            link->filter_ctx = context;
            link->next = outputs;
            outputs = link;
            chains << QStringLiteral("[%1]volume=%2[v%3]").arg(QString::fromUtf8(name)).arg(volumes[i], 0, 'f', 6).arg(i);
            mixInputs += QStringLiteral("[v%1]").arg(i);
        }
        chains << mixInputs + QStringLiteral("amix=inputs=%1:normalize=0:duration=longest").arg(volumes.size());
        checkFfmpeg(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                                 graph_.get()),
                    "Audio mix");
        const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_NONE};
        av_opt_set_int_list(sink_, "sample_fmts", formats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
        AVFilterInOut* inputs = avfilter_inout_alloc();
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        const int parsed =
            avfilter_graph_parse_ptr(graph_.get(), chains.join(';').toUtf8().constData(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        checkFfmpeg(parsed, "Audio mix");
        checkFfmpeg(avfilter_graph_config(graph_.get(), nullptr), "Audio mix");
        av_buffersink_set_frame_size(sink_, kBlock);
    }

    void push(std::size_t input, AVFrame* frame)
    {
        checkFfmpeg(av_buffersrc_add_frame_flags(sources_[input], frame, AV_BUFFERSRC_FLAG_KEEP_REF), "Audio mix");
    }
    bool pull(AVFrame* frame)
    {
        const int received = av_buffersink_get_frame(sink_, frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return false;
        checkFfmpeg(received, "Audio mix");
        return true;
    }

private:
    FilterGraphPtr graph_;
    std::vector<AVFilterContext*> sources_;
    AVFilterContext* sink_ = nullptr;
};

// The mixed sound as AAC in an M4A file.
class AacFile {
public:
    explicit AacFile(const QString& path) : packet_(makePacket())
    {
        const QByteArray name = QFile::encodeName(path);
        AVFormatContext* raw = nullptr;
        checkFfmpeg(avformat_alloc_output_context2(&raw, nullptr, "ipod", name.constData()), "Couldn't write the sound");
        output_.reset(raw);
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            throw ExportFailure(QStringLiteral("No AAC encoder"));
        encoder_.reset(avcodec_alloc_context3(codec));
        encoder_->sample_rate = kRate;
        encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder_->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        encoder_->bit_rate = 192000;
        encoder_->time_base = {1, kRate};
        if (output_->oformat->flags & AVFMT_GLOBALHEADER)
            encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        checkFfmpeg(avcodec_open2(encoder_.get(), codec, nullptr), "Couldn't start the sound encoder");
        stream_ = avformat_new_stream(output_.get(), nullptr);
        stream_->time_base = encoder_->time_base;
        checkFfmpeg(avcodec_parameters_from_context(stream_->codecpar, encoder_.get()), "Couldn't write the sound");
        checkFfmpeg(avio_open(&output_->pb, name.constData(), AVIO_FLAG_WRITE), "Couldn't write the sound");
        checkFfmpeg(avformat_write_header(output_.get(), nullptr), "Couldn't write the sound");
    }

    void encode(AVFrame* frame)
    {
        if (frame) {
            frame->pts = samples_;
            samples_ += frame->nb_samples;
        }
        checkFfmpeg(avcodec_send_frame(encoder_.get(), frame), "Couldn't encode the sound");
        while (avcodec_receive_packet(encoder_.get(), packet_.get()) >= 0) {
            packet_->stream_index = stream_->index;
            av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
            const int written = av_interleaved_write_frame(output_.get(), packet_.get());
            av_packet_unref(packet_.get());
            checkFfmpeg(written, "Couldn't write the sound");
        }
    }

    void finish()
    {
        encode(nullptr);
        checkFfmpeg(av_write_trailer(output_.get()), "Couldn't write the sound");
        checkFfmpeg(avio_closep(&output_->pb), "Couldn't write the sound");
    }

private:
    OutputFormatPtr output_;
    CodecContextPtr encoder_;
    AVStream* stream_ = nullptr;
    PacketPtr packet_;
    long long samples_ = 0;
};

void mixInto(std::vector<std::unique_ptr<AudioTrackRenderer>>& tracks, const std::vector<double>& volumes,
             const QString& path, double durationSeconds, const CancelToken& cancel)
{
    MixGraph mix(volumes);
    AacFile aac(path);
    const long long total = std::max(1LL, std::llround(durationSeconds * kRate));
    FramePtr block = makeFrame();
    FramePtr mixed = makeFrame();
    auto drain = [&] {
        while (mix.pull(mixed.get())) {
            aac.encode(mixed.get());
            av_frame_unref(mixed.get());
        }
    };
    for (long long done = 0; done < total; done += kBlock) {
        cancel.throwIfCancelled();
        const int count = int(std::min<long long>(kBlock, total - done));
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            block->nb_samples = count;
            block->format = AV_SAMPLE_FMT_FLTP;
            block->sample_rate = kRate;
            block->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            block->pts = done;
            checkFfmpeg(av_frame_get_buffer(block.get(), 0), "Audio mix");
            tracks[i]->read(reinterpret_cast<float*>(block->data[0]), reinterpret_cast<float*>(block->data[1]), count);
            mix.push(i, block.get());
            av_frame_unref(block.get());
        }
        drain();
    }
    for (std::size_t i = 0; i < tracks.size(); ++i)
        mix.push(i, nullptr);
    drain();
    aac.finish();
}

// Picture and sound copied packet by packet into one file, in time order.
void remux(const QString& movie, const QString& sound, const QString& output)
{
    InputFormatPtr video = openInput(movie);
    InputFormatPtr audio = openInput(sound);
    if (!video || !audio)
        throw ExportFailure(ExportError(ExportError::Code::WriterFailed));
    const int videoIndex = av_find_best_stream(video.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(audio.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex < 0 || audioIndex < 0)
        throw ExportFailure(ExportError(ExportError::Code::WriterFailed));

    const QByteArray name = QFile::encodeName(output);
    AVFormatContext* raw = nullptr;
    checkFfmpeg(avformat_alloc_output_context2(&raw, nullptr, nullptr, name.constData()), "Couldn't write the export file");
    OutputFormatPtr out(raw);
    AVFormatContext* inputs[2] = {video.get(), audio.get()};
    const int indexes[2] = {videoIndex, audioIndex};
    AVStream* streams[2] = {};
    for (int i = 0; i < 2; ++i) {
        const AVStream* from = inputs[i]->streams[indexes[i]];
        streams[i] = avformat_new_stream(out.get(), nullptr);
        checkFfmpeg(avcodec_parameters_copy(streams[i]->codecpar, from->codecpar), "Couldn't write the export file");
        streams[i]->codecpar->codec_tag = 0;
        streams[i]->time_base = from->time_base;
        streams[i]->avg_frame_rate = from->avg_frame_rate;
        streams[i]->r_frame_rate = from->r_frame_rate;
    }
    checkFfmpeg(avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE), "Couldn't write the export file");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int header = avformat_write_header(out.get(), &options);
    av_dict_free(&options);
    checkFfmpeg(header, "Couldn't write the export file");

    PacketPtr packets[2] = {makePacket(), makePacket()};
    bool has[2] = {false, false};
    bool done[2] = {false, false};
    auto fetch = [&](int i) {
        while (!done[i] && !has[i]) {
            if (av_read_frame(inputs[i], packets[i].get()) < 0) {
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
            if (av_compare_ts(packets[1]->dts, b->time_base, packets[0]->dts, a->time_base) < 0)
                pick = 1;
        }
        AVPacket* packet = packets[pick].get();
        av_packet_rescale_ts(packet, inputs[pick]->streams[indexes[pick]]->time_base, streams[pick]->time_base);
        packet->stream_index = streams[pick]->index;
        packet->pos = -1;
        const int written = av_interleaved_write_frame(out.get(), packet);
        has[pick] = false;
        checkFfmpeg(written, "Couldn't write the export file");
    }
    checkFfmpeg(av_write_trailer(out.get()), "Couldn't write the export file");
    checkFfmpeg(avio_closep(&out->pb), "Couldn't write the export file");
}

} // namespace

bool muxAudio(const std::vector<ExportAudioTrack>& tracks, const ExportLayout& layout, const QString& silentMovie,
              const QString& output, double durationSeconds, const CancelToken& cancel)
{
    const std::vector<AudioPiece> pieces = layout.audioPieces();
    std::vector<std::unique_ptr<AudioTrackRenderer>> renderers;
    std::vector<double> volumes;
    for (const ExportAudioTrack& track : tracks) {
        if (auto renderer = AudioTrackRenderer::open(track.path, track.offset, pieces)) {
            renderers.push_back(std::move(renderer));
            volumes.push_back(std::isfinite(track.volume) ? std::max(0.0, track.volume) : 1.0);
        }
    }
    if (renderers.empty())
        return false;
    const WorkFile sound(ReplacingFile::besideDestination(output, QStringLiteral("m4a")));
    mixInto(renderers, volumes, sound.path(), durationSeconds, cancel);
    cancel.throwIfCancelled();
    remux(silentMovie, sound.path(), output);
    return true;
}

} // namespace ostrel
