#include "platform/media/MovieWriter.h"

#include "platform/media/EncoderSpeed.h"

#include "platform/media/FragmentedFileEnd.h"
#include "platform/media/FfmpegError.h"
#include "platform/media/FfmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ostrel::media {

namespace {

// Marks the calling thread as batch work, which threads it starts later
// inherit: it keeps its full share of the cores, but waking up it never
// preempts a running thread, so the capture and conversion threads are not
// pushed off a core by encoder threads. Needs no privileges; failing to is
// harmless. (A higher nice value was tried: on loaded machines it starved
// the encoder.)
void makeThisThreadBatchWork()
{
    sched_param parameters{};
    parameters.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters);
}

// Maps the pages of a fresh allocation in one call. Touched one page at a
// time, each page is a fault of its own, and on virtual machines those cost
// tens of microseconds each: converting into a fresh picture took 60 ms
// instead of 1. Kernels before 5.14 refuse; the pages are then mapped as
// they are first written.
void mapPagesAhead(void* data, size_t bytes)
{
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(data) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// Screens are sRGB; the movie says BT.709 in limited range, and is. Chroma is
// the mean of each 2 × 2 block.
Yuv420Converter::Setup conversionFor(const MovieSettings& settings)
{
    Yuv420Converter::Setup setup;
    setup.width = settings.width;
    setup.height = settings.height;
    setup.order = Yuv420Converter::ByteOrder::Bgra;
    setup.chroma = Yuv420Converter::ChromaRows::Pair;
    setup.matrix = Yuv420Converter::Matrix::Bt709;
    setup.fullRange = false;
    return setup;
}

} // namespace

struct MovieWriter::Buffer {
    FramePtr picture = makeFrame();
    // The grabbed BGRX pixels for fill(), rows packed; allocated on the first
    // fill, so that a writer whose pictures are all lent maps none of them.
    std::unique_ptr<uint8_t[]> pixels;
    // What the conversion reads: pixels, or lent memory until giveBack runs.
    const uint8_t* source = nullptr;
    int sourceStride = 0;
    std::function<void()> giveBack;

    ~Buffer() { giveBackPixels(); }
    void giveBackPixels()
    {
        source = nullptr;
        if (giveBack)
            std::exchange(giveBack, nullptr)();
    }
};

// The FFmpeg side; lives on the encoder thread once the writer runs.
struct MovieWriter::Encoder {
    FragmentedFileEnd end;  // outlives format, which writes through it
    // The output context closes its file, when still open, on destruction.
    OutputContextPtr format;
    CodecContextPtr codec;
    AVStream* stream = nullptr;
    PacketPtr packet;
    bool headerWritten = false;
    std::atomic<int64_t>* packetsWritten = nullptr;

    std::string open(const std::string& path, const MovieSettings& settings);
    // Drains the encoder into the file and goes on with one at `preset`,
    // which starts with a key frame; a negative AVERROR on failure.
    int changePreset(const MovieSettings& settings, const std::string& preset);
    CodecContextPtr openCodec(const MovieSettings& settings, const std::string& preset, int* error) const;
    const AVCodec* h264 = nullptr;
    int encode(const AVFrame* frame);  // nullptr drains; returns a negative AVERROR on failure
};

CodecContextPtr MovieWriter::Encoder::openCodec(const MovieSettings& settings,
                                                const std::string& preset, int* error) const
{
    CodecContextPtr opened(avcodec_alloc_context3(h264));
    if (!opened) {
        *error = AVERROR(ENOMEM);
        return nullptr;
    }
    opened->width = settings.width;
    opened->height = settings.height;
    opened->pix_fmt = AV_PIX_FMT_YUV420P;
    opened->time_base = AVRational{1, settings.framesPerSecond};
    opened->framerate = AVRational{settings.framesPerSecond, 1};
    opened->gop_size = settings.framesPerSecond;
    opened->max_b_frames = 0;
    opened->color_range = AVCOL_RANGE_MPEG;
    opened->color_primaries = AVCOL_PRI_BT709;
    opened->color_trc = AVCOL_TRC_BT709;
    opened->colorspace = AVCOL_SPC_BT709;
    opened->thread_count = 0;
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        opened->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(opened->priv_data, "preset", preset.c_str(), 0);
    av_opt_set_double(opened->priv_data, "crf", settings.crf, 0);
    // Every key frame carries its parameter sets: the encoder may change
    // presets part way (and with them the parameter sets), and a decoder
    // that seeks to a key frame must find the ones that picture uses there.
    av_opt_set(opened->priv_data, "x264-params", "repeat-headers=1", 0);
    *error = avcodec_open2(opened.get(), h264, nullptr);
    return *error < 0 ? nullptr : std::move(opened);
}

std::string MovieWriter::Encoder::open(const std::string& path, const MovieSettings& settings)
{
    h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        return "The H.264 encoder is not available.";
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "mov", path.c_str()) < 0)
        return "Could not create the movie.";
    format.reset(output);
    int result = 0;
    codec = openCodec(settings, settings.preset, &result);
    if (!codec)
        return result == AVERROR(ENOMEM) ? "Could not start the H.264 encoder."
                                         : "Could not start the H.264 encoder: " + ffmpegErrorText(result).toStdString();
    stream = avformat_new_stream(format.get(), nullptr);
    if (!stream)
        return "Could not create the movie.";
    avcodec_parameters_from_context(stream->codecpar, codec.get());
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    result = end.open(&format->pb, path.c_str());
    if (result < 0)
        return "Could not create the movie: " + ffmpegErrorText(result).toStdString();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    result = avformat_write_header(format.get(), &options);
    av_dict_free(&options);
    if (result >= 0 && !end.markWhole(format->pb))
        result = format->pb->error < 0 ? format->pb->error : AVERROR(EIO);
    if (result < 0) {
        // A movie that cannot even take its header (a full disk) is no
        // recording: a refused start leaves nothing that would show as one.
        avio_closep(&format->pb);
        ::unlink(path.c_str());
        return "Could not write the movie: " + ffmpegErrorText(result).toStdString();
    }
    headerWritten = true;

    packet = makePacket();
    if (!packet)
        return "Could not write the movie: " + ffmpegErrorText(AVERROR(ENOMEM)).toStdString();
    return {};
}

int MovieWriter::Encoder::changePreset(const MovieSettings& settings, const std::string& preset)
{
    int result = encode(nullptr);
    if (result < 0)
        return result;
    CodecContextPtr next = openCodec(settings, preset, &result);
    if (!next)
        return result;
    codec = std::move(next);
    return 0;
}

int MovieWriter::Encoder::encode(const AVFrame* frame)
{
    int result = avcodec_send_frame(codec.get(), frame);
    if (result < 0)
        return result;
    while ((result = avcodec_receive_packet(codec.get(), packet.get())) >= 0) {
        // Every packet carries its duration, or players misjudge the frame rate.
        packet->duration = 1;
        const bool keyframe = packet->flags & AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        result = av_write_frame(format.get(), packet.get());
        av_packet_unref(packet.get());
        if (result < 0) {
            end.cutToWhole();
            return result;
        }
        ++*packetsWritten;
        // A key frame starts a fragment: the one before it is on disk whole.
        if (keyframe && !end.markWhole(format->pb)) {
            end.cutToWhole();
            return format->pb->error;
        }
    }
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? 0 : result;
}

std::unique_ptr<MovieWriter> MovieWriter::create(const std::string& path, const MovieSettings& settings,
                                                 std::function<void(const std::string&)> onFailure,
                                                 std::string* error)
{
    std::unique_ptr<MovieWriter> writer(new MovieWriter);
    writer->settings_ = settings;
    writer->onFailure_ = std::move(onFailure);
    writer->encoder_ = std::make_unique<Encoder>();
    writer->encoder_->packetsWritten = &writer->packetsWritten_;
    writer->converter_.emplace(conversionFor(settings));
    // One buffer being filled, one being converted, one being encoded, the
    // rest waiting.
    for (int i = 0; i < settings.queueCapacity + 3; ++i) {
        auto buffer = std::make_unique<Buffer>();
        AVFrame* picture = buffer->picture.get();
        if (!picture) {
            if (error)
                *error = "Could not allocate a picture.";
            return nullptr;
        }
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = settings.width;
        picture->height = settings.height;
        if (av_frame_get_buffer(picture, 0) < 0) {
            if (error)
                *error = "Could not allocate a picture.";
            return nullptr;
        }
        mapPagesAhead(picture->buf[0]->data, picture->buf[0]->size);
        picture->color_range = AVCOL_RANGE_MPEG;
        picture->colorspace = AVCOL_SPC_BT709;
        picture->color_primaries = AVCOL_PRI_BT709;
        picture->color_trc = AVCOL_TRC_BT709;
        writer->free_.push_back(buffer.get());
        writer->buffers_.push_back(std::move(buffer));
    }
    // The encoder is opened on its own thread, so that the threads it starts
    // inherit that thread's lower priority.
    std::promise<std::string> opened;
    std::future<std::string> problem = opened.get_future();
    writer->thread_ = std::thread(
        [raw = writer.get(), opened = std::move(opened), path]() mutable { raw->runEncoder(opened, path); });
    if (const std::string text = problem.get(); !text.empty()) {
        if (error)
            *error = text;
        return nullptr;
    }
    writer->conversionThread_ = std::thread([raw = writer.get()] { raw->runConversion(); });
    return writer;
}

MovieWriter::~MovieWriter()
{
    finish();
}

bool MovieWriter::fill(Buffer* buffer, const uint8_t* bgrx, int stride)
{
    const size_t row = size_t(settings_.width) * 4;
    if (stride < 0 || size_t(stride) < row)
        return false;
    if (!buffer->pixels) {
        // Left uninitialised: only the pages a picture touches are mapped.
        buffer->pixels.reset(new (std::nothrow) uint8_t[row * size_t(settings_.height)]);
        if (!buffer->pixels)
            return false;
    }
    buffer->source = buffer->pixels.get();
    buffer->sourceStride = int(row);
    if (size_t(stride) == row) {
        std::memcpy(buffer->pixels.get(), bgrx, row * size_t(settings_.height));
        return true;
    }
    for (int y = 0; y < settings_.height; ++y)
        std::memcpy(buffer->pixels.get() + size_t(y) * row, bgrx + size_t(y) * size_t(stride), row);
    return true;
}

bool MovieWriter::lend(Buffer* buffer, const uint8_t* bgrx, int stride, std::function<void()> giveBack)
{
    buffer->giveBack = std::move(giveBack);
    if (stride < 0 || size_t(stride) < size_t(settings_.width) * 4)
        return false;
    buffer->source = bgrx;
    buffer->sourceStride = stride;
    return true;
}

MovieWriter::Buffer* MovieWriter::acquire()
{
    std::lock_guard lock(mutex_);
    if (free_.empty() || closing_ || failure_
        || unconverted_.size() + queue_.size() >= size_t(settings_.queueCapacity)) {
        ++framesDropped_;
        return nullptr;
    }
    Buffer* buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void MovieWriter::submit(Buffer* buffer, int64_t frameIndex)
{
    {
        std::lock_guard lock(mutex_);
        if (closing_ || failure_) {
            recycle(buffer);
            return;
        }
        unconverted_.emplace_back(buffer, frameIndex);
    }
    wake_.notify_all();
}

void MovieWriter::release(Buffer* buffer)
{
    std::lock_guard lock(mutex_);
    recycle(buffer);
}

void MovieWriter::recycle(Buffer* buffer)
{
    buffer->giveBackPixels();
    free_.push_back(buffer);
}

std::optional<std::string> MovieWriter::failureText() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

void MovieWriter::fail(const std::string& text)
{
    {
        std::lock_guard lock(mutex_);
        if (failure_)
            return;
        failure_ = text;
        for (auto* waiting : {&unconverted_, &queue_}) {
            for (auto& [buffer, index] : *waiting)
                recycle(buffer);
            waiting->clear();
        }
    }
    if (onFailure_)
        onFailure_(text);
}

void MovieWriter::runConversion()
{
    pthread_setname_np(pthread_self(), "ostrel-convert");
    for (;;) {
        std::pair<Buffer*, int64_t> item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !unconverted_.empty(); });
            if (unconverted_.empty()) {
                conversionDone_ = true;
                break;
            }
            item = unconverted_.front();
            unconverted_.pop_front();
        }
        auto [buffer, index] = item;
        const bool converted = buffer->source != nullptr;
        if (converted) {
            // Read where they are: the pixels stay the buffer's or the lender's.
            const AVFrame* picture = buffer->picture.get();
            Yuv420Converter::Planes planes;
            for (int plane = 0; plane < 3; ++plane) {
                planes.data[plane] = picture->data[plane];
                planes.stride[plane] = picture->linesize[plane];
            }
            converter_->convert(buffer->source, buffer->sourceStride, planes);
        }
        buffer->giveBackPixels();
        {
            std::lock_guard lock(mutex_);
            if (converted && !failure_) {
                queue_.emplace_back(buffer, index);
            } else {
                // A picture that cannot be converted is lost like one the
                // encoder had no room for.
                if (!converted)
                    ++framesDropped_;
                recycle(buffer);
            }
        }
        wake_.notify_all();
    }
    wake_.notify_all();
}

void MovieWriter::runEncoder(std::promise<std::string>& opened, const std::string& path)
{
    pthread_setname_np(pthread_self(), "ostrel-encode");
    makeThisThreadBatchWork();
    Encoder& encoder = *encoder_;
    {
        const std::string problem = encoder.open(path, settings_);
        opened.set_value(problem);
        if (!problem.empty())
            return;
    }
    int64_t nextKeyFrame = 0;
    EncoderSpeed speed(settings_.queueCapacity, settings_.framesPerSecond);
    for (;;) {
        std::pair<Buffer*, int64_t> item;
        size_t waiting = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return conversionDone_ || !queue_.empty(); });
            if (queue_.empty())
                break;
            item = queue_.front();
            queue_.pop_front();
            waiting = queue_.size() + unconverted_.size();
        }
        auto [buffer, index] = item;
        buffer->picture->pts = index;
        // Shedding the encoder's cost (or taking it up again) starts a new
        // encoder, whose first picture is a key frame.
        if (!settings_.cheapPreset.empty() && speed.changeBefore(waiting) && !failureText()) {
            const int result =
                encoder.changePreset(settings_, speed.cheap() ? settings_.cheapPreset : settings_.preset);
            if (result < 0)
                fail("Could not write the movie: " + ffmpegErrorText(result).toStdString());
            else
                ++presetChanges_;
            nextKeyFrame = index;
        }
        // A key frame, and with it a fragment on disk, at least every second
        // of recording time, however few pictures reach the encoder (a busy
        // machine, dropped pictures): counted in pictures, a starved encoder
        // spaced them seconds apart, and a crash lost all of that.
        const bool keyDue = index >= nextKeyFrame;
        buffer->picture->pict_type = keyDue ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (keyDue)
            nextKeyFrame = index + settings_.framesPerSecond;
        bool failed = false;
        {
            std::lock_guard lock(mutex_);
            failed = failure_.has_value();
        }
        const int result = failed ? 0 : encoder.encode(buffer->picture.get());
        release(buffer);
        if (result < 0)
            fail("Could not write the movie: " + ffmpegErrorText(result).toStdString());
        else if (!failed)
            ++framesWritten_;
    }
}

bool MovieWriter::finish()
{
    std::lock_guard finishing(finishMutex_);
    {
        std::lock_guard lock(mutex_);
        if (finished_)
            return *finished_;
        closing_ = true;
    }
    wake_.notify_all();
    if (conversionThread_.joinable())
        conversionThread_.join();
    if (thread_.joinable())
        thread_.join();
    Encoder& encoder = *encoder_;
    bool completed = false;
    if (encoder.headerWritten) {
        int result = failureText() ? -1 : encoder.encode(nullptr);
        if (result < 0 && !failureText())
            fail("Could not write the movie: " + ffmpegErrorText(result).toStdString());
        result = av_write_trailer(encoder.format.get());
        avio_flush(encoder.format->pb);
        if (result < 0 || encoder.format->pb->error < 0)
            encoder.end.cutToWhole();
        completed = result >= 0 && encoder.format->pb->error >= 0 && !failureText();
        if (result < 0 && !failureText())
            fail("Could not write the movie: " + ffmpegErrorText(result).toStdString());
    }
    if (encoder.format && encoder.format->pb)
        avio_closep(&encoder.format->pb);
    std::lock_guard lock(mutex_);
    finished_ = completed;
    return completed;
}

} // namespace ostrel::media
