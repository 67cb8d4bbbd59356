#include "export/GifEncoder.h"

#include "export/ExportError.h"
#include "export/EncodedStreamFile.h"
#include "export/ExportFfmpeg.h"
#include "export/GifLocalPalettes.h"
#include "export/MovieFrameReader.h"
#include "export/ReplacingFile.h"

#include <QFile>

#include <cmath>
#include <optional>

namespace ostrel {

namespace {

constexpr const char* kPaletteStep = "GIF palette";

// Per frame: a palette from its own pixels, then the frame mapped onto it.
std::unique_ptr<media::FilterGraph> paletteChain(QSize size, int fps)
{
    const QString source = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/%4:pixel_aspect=1/1")
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(int(AV_PIX_FMT_RGBA))
                                  .arg(fps);
    media::FilterGraph::Settings settings;
    settings.media = media::FilterGraph::Media::video;
    settings.sourceArguments = {source.toStdString()};
    settings.description =
        "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];[b][p]paletteuse=new=1";
    settings.sinkFormats = {AV_PIX_FMT_PAL8};
    return openFilterGraph(settings, kPaletteStep);
}

std::unique_ptr<EncodedStreamFile> openGif(const QString& path, QSize size, int fps)
{
    EncodedStreamFile::Setup setup;
    setup.path = path;
    setup.format = "gif";
    setup.codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    setup.configure = [&](AVCodecContext& encoder) {
        encoder.width = size.width();
        encoder.height = size.height();
        encoder.pix_fmt = AV_PIX_FMT_PAL8;
        encoder.time_base = {1, fps};
        encoder.framerate = {fps, 1};
    };
    av_dict_set(&setup.muxOptions, "loop", "0", 0); // forever
    // The muxer takes each delay from the next frame's time; the last frame
    // would otherwise repeat the delay before it, however long that was.
    av_dict_set_int(&setup.muxOptions, "final_delay", std::lround(100.0 / fps), 0);
    setup.what = "Couldn't write the GIF";
    return std::make_unique<EncodedStreamFile>(std::move(setup));
}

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
    std::unique_ptr<media::FilterGraph> palette = paletteChain(size, rate);
    std::unique_ptr<EncodedStreamFile> gif;
    long long written = 0;
    media::FramePtr input = allocateFrame();
    media::FramePtr paletted = allocateFrame();
    // A movie with pauses or an idle screen has frames further apart than
    // 1 ÷ fps: each frame is placed at its own time on the GIF's grid and
    // lasts until the next one (the muxer takes delays from the times).
    long long lastTick = -1;
    std::optional<double> firstPts;
    auto drain = [&] {
        while (checkFfmpeg(palette->pull(paletted.get()), kPaletteStep) > 0) {
            if (!gif)
                gif = openGif(encoded, size, rate);
            ++written;
            gif->encode(paletted.get(), [](AVPacket& packet) { packet.duration = 1; });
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
        if (!firstPts)
            firstPts = frame->pts;
        // The tick at or before the frame's time (within rounding of the
        // time itself): rounding to the nearest tick could start the last
        // frame up to half a tick late, and the GIF would outlast the
        // movie by as much.
        const long long tick = std::llround(std::floor((frame->pts - *firstPts) * rate + 1e-6));
        if (tick <= lastTick)
            continue; // two frames on one tick: the first one shows
        lastTick = tick;
        input->pts = tick;
        checkFfmpeg(palette->push(0, input.get()), kPaletteStep);
        av_frame_unref(input.get());
        drain();
    }
    if (reader->failed())
        throw ExportFailure(QStringLiteral("Could not read the recording. (%1)").arg(reader->error()));
    checkFfmpeg(palette->push(0, nullptr), kPaletteStep);
    drain();
    if (!gif || written == 0)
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
