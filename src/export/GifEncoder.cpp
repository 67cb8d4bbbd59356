#include "export/GifEncoder.h"

#include "export/ExportError.h"
#include "export/FfmpegHandles.h"
#include "export/GifLocalPalettes.h"
#include "export/MovieFrameReader.h"
#include "export/ReplacingFile.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <QFile>

namespace ostrel {

namespace {

// buffer → split → per-frame palette → palette applied → sink.
class PaletteGraph {
public:
    PaletteGraph(QSize size, int fps)
    {
        graph_.reset(avfilter_graph_alloc());
        if (!graph_)
            throw std::bad_alloc();
        const QByteArray source = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/%4:pixel_aspect=1/1")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(int(AV_PIX_FMT_RGBA))
                                      .arg(fps)
                                      .toUtf8();
        checkFfmpeg(avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", source.constData(),
                                                 nullptr, graph_.get()),
                    "GIF palette");
        checkFfmpeg(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                                 graph_.get()),
                    "GIF palette");
        const AVPixelFormat formats[] = {AV_PIX_FMT_PAL8, AV_PIX_FMT_NONE};
        checkFfmpeg(av_opt_set_int_list(sink_, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN),
                    "GIF palette");
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        const int parsed = avfilter_graph_parse_ptr(
            graph_.get(),
            "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];[b][p]paletteuse=new=1",
            &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        checkFfmpeg(parsed, "GIF palette");
        checkFfmpeg(avfilter_graph_config(graph_.get(), nullptr), "GIF palette");
    }

    void push(AVFrame* frame) { checkFfmpeg(av_buffersrc_add_frame_flags(source_, frame, 0), "GIF palette"); }
    // The next paletted frame; false when none is ready yet (or at the end).
    bool pull(AVFrame* frame)
    {
        const int received = av_buffersink_get_frame(sink_, frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return false;
        checkFfmpeg(received, "GIF palette");
        return true;
    }

private:
    FilterGraphPtr graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

class GifFile {
public:
    GifFile(const QString& path, QSize size, int fps) : packet_(makePacket())
    {
        const QByteArray name = path.toUtf8();
        AVFormatContext* raw = nullptr;
        checkFfmpeg(avformat_alloc_output_context2(&raw, nullptr, "gif", name.constData()), "Couldn't write the GIF");
        output_.reset(raw);
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
        if (!codec)
            throw ExportFailure(QStringLiteral("No GIF encoder"));
        encoder_.reset(avcodec_alloc_context3(codec));
        encoder_->width = size.width();
        encoder_->height = size.height();
        encoder_->pix_fmt = AV_PIX_FMT_PAL8;
        encoder_->time_base = {1, fps};
        checkFfmpeg(avcodec_open2(encoder_.get(), codec, nullptr), "Couldn't start the GIF encoder");
        stream_ = avformat_new_stream(output_.get(), nullptr);
        stream_->time_base = encoder_->time_base;
        checkFfmpeg(avcodec_parameters_from_context(stream_->codecpar, encoder_.get()), "Couldn't write the GIF");
        checkFfmpeg(avio_open(&output_->pb, name.constData(), AVIO_FLAG_WRITE), "Couldn't write the GIF");
        AVDictionary* options = nullptr;
        av_dict_set(&options, "loop", "0", 0); // forever
        const int header = avformat_write_header(output_.get(), &options);
        av_dict_free(&options);
        checkFfmpeg(header, "Couldn't write the GIF");
    }

    void encode(AVFrame* frame)
    {
        if (frame)
            frame->pts = frames_++;
        checkFfmpeg(avcodec_send_frame(encoder_.get(), frame), "Couldn't encode the GIF");
        while (avcodec_receive_packet(encoder_.get(), packet_.get()) >= 0) {
            packet_->stream_index = stream_->index;
            packet_->duration = 1;
            av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
            const int written = av_interleaved_write_frame(output_.get(), packet_.get());
            av_packet_unref(packet_.get());
            checkFfmpeg(written, "Couldn't write the GIF");
        }
    }

    void finish()
    {
        encode(nullptr);
        checkFfmpeg(av_write_trailer(output_.get()), "Couldn't write the GIF");
        checkFfmpeg(avio_closep(&output_->pb), "Couldn't write the GIF");
    }

    long long frames() const { return frames_; }

private:
    OutputFormatPtr output_;
    CodecContextPtr encoder_;
    AVStream* stream_ = nullptr;
    PacketPtr packet_;
    long long frames_ = 0;
};

} // namespace

bool videoToGif(const QString& movie, const QString& output, int fps, const CancelToken& cancel)
{
    const int rate = fps < 2 ? 1 : fps;
    std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(movie);
    if (!reader)
        return false;
    const QSize size = reader->size();
    ReplacingFile file(output);
    const WorkFile encodedFile(ReplacingFile::besideDestination(output, QStringLiteral("gif")));
    const QString& encoded = encodedFile.path();
    PaletteGraph palette(size, rate);
    std::unique_ptr<GifFile> gif;
    FramePtr input = makeFrame();
    FramePtr paletted = makeFrame();
    long long pushed = 0;
    auto drain = [&] {
        while (palette.pull(paletted.get())) {
            if (!gif)
                gif = std::make_unique<GifFile>(encoded, size, rate);
            gif->encode(paletted.get());
            av_frame_unref(paletted.get());
        }
    };
    while (std::optional<MovieFrameReader::Frame> frame = reader->next()) {
        cancel.throwIfCancelled();
        if (!frame->image || frame->image->width() != size.width() || frame->image->height() != size.height())
            continue;
        input->format = AV_PIX_FMT_RGBA;
        input->width = size.width();
        input->height = size.height();
        input->buf[0] = av_buffer_ref(frame->image->buffer());
        input->data[0] = frame->image->data();
        input->linesize[0] = frame->image->stride();
        input->pts = pushed++;
        palette.push(input.get());
        av_frame_unref(input.get());
        drain();
    }
    if (reader->failed())
        throw ExportFailure(QStringLiteral("Could not read the recording. (%1)").arg(reader->error()));
    palette.push(nullptr);
    drain();
    if (!gif || gif->frames() == 0)
        return false;
    gif->finish();
    gif.reset();
    QFile from(encoded);
    QFile to(file.temporaryPath());
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly) || !moveGlobalPaletteToFrames(from, to)
        || !to.flush())
        throw ExportFailure(ExportError(ExportError::Code::WriterFailed));
    to.close();
    file.commit();
    return true;
}

} // namespace ostrel
