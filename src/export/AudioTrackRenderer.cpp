/*
 * Turns one audio file into an unbroken run of output samples. Opening it prepares decoder and
 * resampler and fixes a list of placements, which say which stretch of the file sounds at which
 * output sample. Reading walks that list forward, writing silence between placements and, inside
 * one, taking samples from a fifo that is refilled by decoding, resampling, trimming and, at other
 * speeds, stretching. The active piece is always placements_[next_ - 1], and the output position
 * only grows, so blocks have to be read in order.
 */
#include "export/AudioTrackRenderer.h"

#include "export/ExportError.h"
#include "platform/media/FfmpegError.h"
#include "platform/media/ReadableEnd.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFileInfo>
#include <QStringList>

namespace ostrel {

namespace {

constexpr const char* kSpeedStep = "Audio speed";
// Silence after a stretched piece, in seconds of output.
constexpr double kStretchPaddingSeconds = 0.1;
// How far before a piece decoding starts: a decoder that starts cold (AAC
// after a seek) makes a fade-in of its first frame, not the file's sound.
constexpr double kPreRollSeconds = 0.1;
// The fade at each edge of a piece: long enough that a cut in a tone does
// not click, short enough that no sound moves or dips audibly.
constexpr double kFadeSeconds = 0.005;

AVChannelLayout stereoLayout()
{
    return AV_CHANNEL_LAYOUT_STEREO;
}

// atempo takes 0.5 … 100 per instance; slower speeds chain several.
QString tempoChain(double speed)
{
    // Halves until the rest is in range: 0.2 gives two steps of 0.5 and a last one of 0.8, and 0.5
    // × 0.5 × 0.8 = 0.2. The speed must be above 0, or the loop would not end.
    QStringList steps;
    while (speed < 0.5) {
        steps << QStringLiteral("atempo=0.5");
        speed /= 0.5;
    }
    steps << QStringLiteral("atempo=%1").arg(speed, 0, 'f', 6);
    return steps.join(',');
}

} // namespace

// The time base of one sample makes every pts a sample count. The stretch graph here and the mix
// graph both take their input in this form.
QByteArray AudioTrackRenderer::bufferArguments()
{
    return QStringLiteral("sample_rate=%1:sample_fmt=fltp:channel_layout=stereo:time_base=1/%1").arg(kSampleRate).toUtf8();
}

// The path is stored first because fail() puts the file's name in its message. Placing the pieces
// comes last, as it needs the file's duration.
std::unique_ptr<AudioTrackRenderer> AudioTrackRenderer::open(const QString& path, double offset,
                                                             std::vector<AudioPiece> pieces)
{
    std::unique_ptr<AudioTrackRenderer> track(new AudioTrackRenderer);
    track->path_ = path;
    int error = 0;
    track->input_ = openInput(path, &error);
    if (!track->input_)
        track->fail(error);
    track->stream_ = av_find_best_stream(track->input_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (track->stream_ < 0)
        track->fail(track->stream_);
    AVStream* stream = track->input_->streams[track->stream_];
    track->decoder_ = openDecoder(stream, 1);
    if (!track->decoder_)
        track->fail(AVERROR_DECODER_NOT_FOUND);
    track->readableEnd_ = media::readableEnd(track->input_.get(), stream);
    // The stream's own length, in its time base, is preferred; otherwise the container's is used,
    // which counts microseconds: 2500000 is 2.5 s.
    if (stream->duration > 0)
        track->fileDuration_ = stream->duration * av_q2d(stream->time_base);
    else if (track->input_->duration > 0)
        track->fileDuration_ = double(track->input_->duration) / AV_TIME_BASE;
    AVChannelLayout stereo = stereoLayout();
    // A file that names no layout (a WAV's mono) gets the usual one for its
    // channel count; the resampler refuses to mix one it does not know.
    AVChannelLayout& layout = track->decoder_->ch_layout;
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC && layout.nb_channels > 0) {
        // Saved first, because uninit clears the layout together with its channel count.
        const int channels = layout.nb_channels;
        av_channel_layout_uninit(&layout);
        av_channel_layout_default(&layout, channels);
    }
    SwrContext* resampler = nullptr;
    const int configured = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLTP, kSampleRate, &layout,
                                               track->decoder_->sample_fmt, track->decoder_->sample_rate, 0, nullptr);
    track->resampler_.reset(resampler);
    if (configured < 0)
        track->fail(configured);
    if (const int initialised = swr_init(track->resampler_.get()); initialised < 0)
        track->fail(initialised);
    // 4096 samples is only the starting size; av_audio_fifo_write() enlarges the fifo when needed.
    track->fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, 4096));
    if (!track->fifo_)
        throw std::bad_alloc();
    track->packet_ = allocatePacket();
    track->frame_ = allocateFrame();
    track->converted_ = allocateFrame();
    track->place(pieces, offset);
    return track;
}

AudioTrackRenderer::~AudioTrackRenderer() = default;

void AudioTrackRenderer::fail(int ffmpegError) const
{
    fail(ffmpegErrorText(ffmpegError));
}

void AudioTrackRenderer::fail(const QString& reason) const
{
    throw ExportFailure(QStringLiteral("Could not read the audio file \u201C%1\u201D. (%2)")
                            .arg(QFileInfo(path_).fileName(), reason));
}

// Converts pieces from recording time to file time and cuts them to what the file holds. With
// offset 2, a piece from 1 to 5 s at speed 2 and output start 0 covers the file from 0 to 3 s; the
// missing first second takes 0.5 s of output, so it starts at sample 24000 and lasts 72000. Pieces
// must come in output order, since read() goes through the list once and each piece is compared
// with the one before.
void AudioTrackRenderer::place(const std::vector<AudioPiece>& pieces, double offset)
{
    for (const AudioPiece& piece : pieces) {
        const double fileStart = std::max(0.0, piece.sourceStart - offset);
        const double fileEnd = std::min(piece.sourceEnd - offset, fileDuration_);
        // Nothing of this piece lies in the file. Without a placement, read() fills its time with
        // silence.
        if (fileEnd <= fileStart)
            continue;
        const double leadIn = fileStart - (piece.sourceStart - offset);
        // A lead-in of up to 1 ms is ignored, so a tiny mismatch at the file's start does not move
        // the piece off its own output sample.
        const double outputStart = piece.outputStart + (leadIn > 0.001 ? leadIn / piece.speed : 0.0);
        Placement placement;
        placement.outputSample = std::llround(outputStart * kSampleRate);
        placement.samples = std::llround((fileEnd - fileStart) / piece.speed * kSampleRate);
        placement.fileStart = fileStart;
        placement.fileEnd = fileEnd;
        placement.speed = piece.speed;
        if (placement.samples <= 0)
            continue;
        // Sound that goes on from the piece before, at the same place in the
        // file and on the output, at normal speed, needs no fade between them.
        if (!placements_.empty()) {
            // The output must join to the exact sample, while the file times may differ by less
            // than one sample: 0.00001 s is 0.48 samples and passes. The speed tolerance is the
            // one startPiece() uses, so neither piece goes through a stretch. The first piece's
            // fade-in and the last one's fade-out keep their default of true.
            Placement& before = placements_.back();
            const bool goesOn = before.outputSample + before.samples == placement.outputSample
                && std::fabs(before.fileEnd - placement.fileStart) * kSampleRate < 1.0
                && std::fabs(before.speed - 1.0) <= 0.001 && std::fabs(placement.speed - 1.0) <= 0.001;
            before.fadesOut = !goesOn;
            placement.fadesIn = !goesOn;
        }
        placements_.push_back(placement);
    }
}

void AudioTrackRenderer::fade(float* left, float* right, int count, long long from) const
{
    const Placement& piece = placements_[next_ - 1];
    // Normally 240 samples. A piece of 100 samples gets 50, so its two ramps never overlap, and a
    // single sample is left as it is.
    const long long length = std::min<long long>(std::llround(kFadeSeconds * kSampleRate), piece.samples / 2);
    if (length <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        // Counted from the start of the piece and not of the block, so a fade carries on correctly
        // across several reads.
        const long long at = from + i;
        // Raised cosine from silence to full level over `length` samples.
        double gain = 1;
        // The half sample makes both ramps mirror images: over 240 samples the gain goes from
        // about 0.00001 to just under 1.
        if (piece.fadesIn && at < length)
            gain = 0.5 - 0.5 * std::cos(M_PI * (double(at) + 0.5) / double(length));
        // Samples that follow this one in the piece; 0 for the last.
        const long long toEnd = piece.samples - 1 - at;
        if (piece.fadesOut && toEnd < length)
            gain = std::min(gain, 0.5 - 0.5 * std::cos(M_PI * (double(toEnd) + 0.5) / double(length)));
        if (gain < 1) {
            left[i] *= float(gain);
            right[i] *= float(gain);
        }
    }
}

// Clears everything the previous piece left behind, then seeks to a little before the new one.
// What is decoded ahead of the piece's start is cut off in refill().
void AudioTrackRenderer::startPiece(const Placement& piece)
{
    active_ = true;
    sourceDone_ = false;
    remaining_ = piece.samples;
    // Rounding can let the piece before end past this one's start. At position 48001 with a start
    // at 48000, one sample is dropped and the rest stays on time.
    toSkip_ = std::max(0LL, position_ - piece.outputSample);
    // Samples left over from the last piece, such as the tail of its stretch, must not sound in
    // this one.
    av_audio_fifo_reset(fifo_.get());
    const AVStream* stream = input_->streams[stream_];
    // The target is in ticks of the stream: for a start at 2 s and a time base of 1/44100 it is
    // 1.9 s, or 83790. Seeking backward lands at or before it.
    const int64_t target = int64_t(std::max(0.0, piece.fileStart - kPreRollSeconds) / av_q2d(stream->time_base));
    av_seek_frame(input_.get(), stream_, target, AVSEEK_FLAG_BACKWARD);
    // Also takes the decoder out of its drained state if the last piece ran to the end of the
    // file; otherwise it would accept no more packets.
    avcodec_flush_buffers(decoder_.get());
    // Drops the samples the resampler still holds from the old place in the file.
    swr_init(resampler_.get());
    // Negative means the position is not known until the first frame is decoded.
    decodedSample_ = -1;
    stretchedUntil_ = 0;
    tempo_.reset();
    if (std::fabs(piece.speed - 1.0) > 0.001) {
        media::FilterGraph::Settings settings;
        settings.sourceArguments = {bufferArguments().toStdString()};
        settings.description = tempoChain(piece.speed).toStdString();
        settings.sinkFormats = {AV_SAMPLE_FMT_FLTP};
        // A new graph for each stretched piece, since the last one was ended by endStretch() and
        // takes no more input.
        tempo_ = openFilterGraph(settings, kSpeedStep);
    }
}

void AudioTrackRenderer::endStretch(double speed)
{
    if (!tempo_)
        return;
    // atempo hands out nothing for input shorter than half its window
    // (about 21 ms), which a piece cut short by a pause can be: silence after
    // the piece lets all of it through. The piece still ends at its own
    // length, so the silence never shows.
    media::FramePtr padding = allocateFrame();
    padding->ch_layout = stereoLayout();
    padding->sample_rate = kSampleRate;
    padding->format = AV_SAMPLE_FMT_FLTP;
    // The padding is measured at the input, so it grows with the speed: at speed 4 about 19200
    // samples go in and about 4800, or 0.1 s, come out.
    padding->nb_samples = int(std::ceil(kStretchPaddingSeconds * std::max(1.0, speed) * kSampleRate));
    // Joins on directly after the last real sample, so the filter sees no gap.
    padding->pts = stretchedUntil_;
    checkFfmpeg(av_frame_get_buffer(padding.get(), 0), kSpeedStep);
    av_samples_set_silence(padding->extended_data, 0, padding->nb_samples, 2, AV_SAMPLE_FMT_FLTP);
    pushStretched(padding.get());
    // Ends the stream so that atempo gives out what it still buffers; nothing can be pushed after
    // this.
    pushStretched(nullptr);
}

// The one way into the fifo, direct at normal speed and through atempo otherwise. A null frame
// ends the stretch and does nothing when there is none.
void AudioTrackRenderer::pushStretched(AVFrame* frame)
{
    // Noted before the push, as the graph may take over the frame and leave it empty.
    if (frame)
        stretchedUntil_ = frame->pts + frame->nb_samples;
    if (!tempo_) {
        if (frame)
            av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(frame->extended_data), frame->nb_samples);
        return;
    }
    checkFfmpeg(tempo_->push(0, frame), kSpeedStep);
    media::FramePtr out = allocateFrame();
    // One push can yield no frame or several. Their timestamps are not used: the order in the fifo
    // alone sets the timing.
    while (checkFfmpeg(tempo_->pull(out.get()), kSpeedStep) > 0) {
        av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(out->extended_data), out->nb_samples);
        av_frame_unref(out.get());
    }
}

// Runs the decoder until the fifo has grown or the piece's source is used up. The samples may come
// out only with the final flush, so the result depends on the fifo's size and not on how the loop
// ended.
bool AudioTrackRenderer::refill()
{
    if (sourceDone_)
        return false;
    const Placement& piece = placements_[next_ - 1];
    const AVStream* stream = input_->streams[stream_];
    const long long firstSample = std::llround(piece.fileStart * kSampleRate);
    const long long endSample = std::llround(piece.fileEnd * kSampleRate);
    const int before = av_audio_fifo_size(fifo_.get());
    // A decoded frame may add nothing, because it lies wholly before the piece or because atempo
    // is still collecting input.
    while (av_audio_fifo_size(fifo_.get()) == before) {
        int received = avcodec_receive_frame(decoder_.get(), frame_.get());
        // EAGAIN means that the decoder wants another packet before it can give a frame.
        if (received == AVERROR(EAGAIN)) {
            const int read = av_read_frame(input_.get(), packet_.get());
            if (read < 0 && read != AVERROR_EOF)
                fail(read);
            const bool ours = read >= 0 && packet_->stream_index == stream_;
            if (read < 0 || (ours && media::pastReadableEnd(*packet_, readableEnd_.timestamp))) {
                if (read >= 0)
                    av_packet_unref(packet_.get());
                if (read >= 0 && readableEnd_.damaged)
                    fail(media::dataCutShortText());
                // The null packet starts draining: the decoder hands out the frames it still holds
                // and then reports the end of file.
                avcodec_send_packet(decoder_.get(), nullptr);
                continue;
            }
            const int sent = ours ? avcodec_send_packet(decoder_.get(), packet_.get()) : 0;
            av_packet_unref(packet_.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                fail(sent);
            continue;
        }
        if (received < 0 && received != AVERROR_EOF)
            fail(received);
        if (received < 0) {
            sourceDone_ = true;
            endStretch(piece.speed);
            return av_audio_fifo_size(fifo_.get()) > before;
        }
        // Where this frame's first sample lies, in 48 kHz samples of the file.
        if (decodedSample_ < 0 && frame_->best_effort_timestamp != AV_NOPTS_VALUE)
            decodedSample_ = std::llround(frame_->best_effort_timestamp * av_q2d(stream->time_base) * kSampleRate);
        if (decodedSample_ < 0)
            decodedSample_ = firstSample;
        converted_->ch_layout = stereoLayout();
        converted_->sample_rate = kSampleRate;
        converted_->format = AV_SAMPLE_FMT_FLTP;
        // The decoded frame is described by the decoder's layout, which a file may leave unnamed.
        av_channel_layout_uninit(&frame_->ch_layout);
        av_channel_layout_copy(&frame_->ch_layout, &decoder_->ch_layout);
        const int converted = swr_convert_frame(resampler_.get(), converted_.get(), frame_.get());
        av_frame_unref(frame_.get());
        if (converted < 0) {
            av_frame_unref(converted_.get());
            fail(converted); // never silence in place of sound
        }
        // The resampler can keep a short frame back entirely and give it out with a later one.
        if (converted_->nb_samples <= 0) {
            av_frame_unref(converted_.get());
            continue;
        }
        long long start = decodedSample_;
        long long count = converted_->nb_samples;
        // From here on the position is counted from the samples themselves and not read from
        // timestamps.
        decodedSample_ += count;
        // Keep only [firstSample, endSample).
        long long dropFront = std::clamp(firstSample - start, 0LL, count);
        // For a piece from 96000 to 144000, a frame of 1024 samples at 95500 loses its first 500
        // and keeps 524; one at 143500 keeps only its first 500.
        long long keep = std::clamp(endSample - (start + dropFront), 0LL, count - dropFront);
        if (keep > 0) {
            // Skips the front without copying, by moving the plane pointers in bytes: 500 float
            // samples are 2000 bytes.
            for (int channel = 0; channel < 2; ++channel)
                converted_->extended_data[channel] += dropFront * sizeof(float);
            converted_->nb_samples = int(keep);
            // The place in the file, in samples, which is the time base the stretch graph expects.
            converted_->pts = start + dropFront;
            pushStretched(converted_.get());
            for (int channel = 0; channel < 2; ++channel)
                converted_->extended_data[channel] -= dropFront * sizeof(float);
        }
        av_frame_unref(converted_.get());
        // The piece's end is reached, so the rest of the file is not decoded; the next piece seeks
        // for itself.
        if (start + count >= endSample) {
            sourceDone_ = true;
            endStretch(piece.speed);
            return av_audio_fifo_size(fifo_.get()) > before;
        }
    }
    return true;
}

// Moves the output position itself, so callers must not add the count again.
void AudioTrackRenderer::silence(float* left, float* right, int count)
{
    std::fill_n(left, count, 0.0f);
    std::fill_n(right, count, 0.0f);
    position_ += count;
}

// Always fills the whole block. Each turn of the loop either writes some samples or moves the
// state on: to the next piece, out of a finished one, or past samples to be dropped.
void AudioTrackRenderer::read(float* left, float* right, int count)
{
    int produced = 0;
    while (produced < count) {
        const int wanted = count - produced;
        if (!active_) {
            // After the last piece there is silence for as long as the caller keeps reading.
            if (next_ >= placements_.size()) {
                silence(left + produced, right + produced, wanted);
                return;
            }
            const Placement& piece = placements_[next_];
            if (position_ < piece.outputSample) {
                const int gap = int(std::min<long long>(wanted, piece.outputSample - position_));
                silence(left + produced, right + produced, gap);
                produced += gap;
                continue;
            }
            // Advanced before the piece starts, because refill() and fade() find the active piece
            // at next_ - 1.
            ++next_;
            startPiece(piece);
        }
        // A piece ends by its planned length, however much the fifo still holds, so the pieces
        // after it stay in time.
        if (remaining_ <= 0) {
            active_ = false;
            continue;
        }
        if (av_audio_fifo_size(fifo_.get()) == 0 && !refill()) {
            // The file ran out early: the rest of the piece is silence.
            const int gap = int(std::min<long long>(wanted, remaining_));
            silence(left + produced, right + produced, gap);
            produced += gap;
            // Silence counts towards the piece as well, so it ends where it was placed.
            remaining_ -= gap;
            continue;
        }
        if (toSkip_ > 0) {
            const int dropped = int(std::min<long long>(toSkip_, av_audio_fifo_size(fifo_.get())));
            av_audio_fifo_drain(fifo_.get(), dropped);
            // The output position stays put, since the time of these samples has already been
            // filled. The remaining length does shrink, which keeps the piece's end and its fades
            // in place.
            toSkip_ -= dropped;
            remaining_ -= dropped;
            continue;
        }
        const int take = int(std::min<long long>({(long long)wanted, remaining_, (long long)av_audio_fifo_size(fifo_.get())}));
        void* planes[2] = {left + produced, right + produced};
        av_audio_fifo_read(fifo_.get(), planes, take);
        // Must come before remaining_ is lowered, because the difference is the block's offset in
        // the piece: 72000 samples with 71000 left means it starts at 1000.
        fade(left + produced, right + produced, take, placements_[next_ - 1].samples - remaining_);
        produced += take;
        remaining_ -= take;
        position_ += take;
    }
}

} // namespace ostrel
