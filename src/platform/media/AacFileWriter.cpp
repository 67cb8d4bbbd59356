/*
 * Encodes audio to AAC and muxes it into a fragmented file. Samples given to the write methods go
 * to the encoder, which passes finished packets back through the callback to mux(), and that
 * writes them and marks how far the file is whole. create() must have written the header before
 * samples come in; finish() drains the encoder, writes the trailer and closes, and the destructor
 * calls it if the owner did not.
 */
#include "platform/media/AacFileWriter.h"

#include <unistd.h>

namespace ostrel::media {

void setFragmentedOptions(AVDictionary** options, int fragmentUs)
{
    // empty_moov writes the header before there are samples; default_base_moof makes data offsets
    // count from the fragment's own start.
    av_dict_set(options, "movflags", "empty_moov+default_base_moof", 0);
    av_dict_set_int(options, "frag_duration", fragmentUs, 0);
    av_dict_set_int(options, "flush_packets", 1, 0);
}

std::unique_ptr<AacFileWriter> AacFileWriter::create(const QString& path, Settings settings, QString* error)
{
    auto setError = [error](const QString& text) {
        if (error)
            *error = text;
        return nullptr;
    };
    std::unique_ptr<AacFileWriter> writer(new AacFileWriter);
    const QByteArray file = path.toUtf8();
    AVFormatContext* output = nullptr;
    int code = avformat_alloc_output_context2(&output, nullptr, "ipod", file.constData());
    if (code < 0)
        return setError(mediaError(QStringLiteral("Could not create the audio file"), code));
    writer->output_.reset(output);
    // The callback holds a plain pointer, which stays valid because the writer lives on the heap
    // and owns the encoder.
    AacFileWriter* self = writer.get();
    writer->encoder_ = AudioEncoder::open(settings, true, [self](AVPacket* packet) { return self->mux(packet); },
                                          error);
    if (!writer->encoder_)
        return nullptr;
    writer->stream_ = avformat_new_stream(output, nullptr);
    avcodec_parameters_from_context(writer->stream_->codecpar, writer->encoder_->context());
    writer->stream_->time_base = writer->encoder_->context()->time_base;
    if (code = writer->end_.open(&output->pb, file.constData()); code < 0)
        return setError(mediaError(QStringLiteral("Could not create the audio file"), code));
    AVDictionary* options = nullptr;
    // In microseconds: 1000000 is one second.
    setFragmentedOptions(&options, 1000000);
    code = avformat_write_header(output, &options);
    // avformat_write_header leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (code >= 0 && !writer->end_.markWhole(output->pb))
        code = output->pb->error;
    if (code < 0) {
        // A file that could not even take its header (a full disk) is no
        // recording: nothing of it stays, and no trailer goes after a
        // header that was never written.
        writer->finished_ = true;
        avio_closep(&output->pb);
        ::unlink(file.constData());
        return setError(mediaError(QStringLiteral("Could not write the audio file"), code));
    }
    return writer;
}

AacFileWriter::~AacFileWriter()
{
    // pb is still null when create() gave up before opening the file, and then there is nothing to
    // finish.
    if (!finished_ && output_ && output_->pb)
        finish();
}

bool AacFileWriter::mux(AVPacket* packet)
{
    // Writing the header may change the stream's time base from the one create() asked for. From
    // 1/48000 to 1/1000, for example, a timestamp of 1024 becomes 21.
    av_packet_rescale_ts(packet, encoder_->context()->time_base, stream_->time_base);
    packet->stream_index = stream_->index;
    const int code = av_write_frame(output_.get(), packet);
    if (code < 0 || !end_.markWhole(output_->pb)) {
        muxError_ = mediaError(QStringLiteral("Could not write the audio file"), code < 0 ? code : output_->pb->error);
        end_.cutToWhole();
        return false;
    }
    return true;
}

bool AacFileWriter::write(const float* interleaved, std::size_t frames, int sampleRate, int channels)
{
    return !finished_ && encoder_->writeInterleaved(interleaved, frames, sampleRate, channels);
}

bool AacFileWriter::writeFrame(const AVFrame* frame)
{
    return !finished_ && encoder_->writeFrame(frame);
}

bool AacFileWriter::writeSilence(std::int64_t frames)
{
    return !finished_ && encoder_->writeSilence(frames);
}

bool AacFileWriter::finish()
{
    if (finished_)
        return false;
    // Set before any step can fail, so a second call, or the destructor, does not write another
    // trailer.
    finished_ = true;
    // Flushing sends the encoder's last packets through mux(), so it has to come before the
    // trailer.
    bool ok = encoder_->flush() && muxError_.isEmpty();
    const int code = av_write_trailer(output_.get());
    if (code < 0 && muxError_.isEmpty())
        muxError_ = mediaError(QStringLiteral("Could not finish the audio file"), code);
    ok = ok && code >= 0;
    // Pushes out buffered bytes, so that a late disk error shows in pb->error while pb still
    // exists.
    avio_flush(output_->pb);
    // Unlike ok, this covers just the trailer and the closing of the file. If the encoder's flush
    // failed but the trailer went through, ok is false, written is true and the file is not cut.
    bool written = code >= 0 && output_->pb->error >= 0;
    if (output_->pb->error < 0) {
        if (muxError_.isEmpty())
            muxError_ = mediaError(QStringLiteral("Could not finish the audio file"), output_->pb->error);
        ok = false;
    }
    if (avio_closep(&output_->pb) < 0)
        ok = written = false;
    if (!written)
        end_.cutToWhole();
    return ok;
}

QString AacFileWriter::lastError() const
{
    return muxError_.isEmpty() ? encoder_->lastError() : muxError_;
}

} // namespace ostrel::media
