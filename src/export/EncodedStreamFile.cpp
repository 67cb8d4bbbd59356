/*
 * Wires one encoder to one muxer and moves packets between them. The constructor opens everything
 * in the order FFmpeg needs, up to the file header; encode() may then be called repeatedly, and
 * finish() comes once, last, to drain the encoder and complete the file.
 */
#include "export/EncodedStreamFile.h"

#include "export/ExportError.h"

#include <QFile>

#include <cerrno>

namespace ostrel {

EncodedStreamFile::EncodedStreamFile(Setup setup) : packet_(allocatePacket()), what_(setup.what)
{
    // Owns both dictionaries from here on, so they are freed on a throw too. FFmpeg swaps in the
    // entries it did not use, and those are freed the same way.
    struct Dictionaries {
        AVDictionary* codec;
        AVDictionary* mux;
        ~Dictionaries()
        {
            av_dict_free(&codec);
            av_dict_free(&mux);
        }
    } options{setup.codecOptions, setup.muxOptions};

    const QByteArray path = QFile::encodeName(setup.path);
    AVFormatContext* raw = nullptr;
    checkFfmpeg(avformat_alloc_output_context2(&raw, nullptr, setup.format, path.constData()), what_);
    output_.reset(raw);
    if (!setup.codec)
        throw ExportFailure(QString::fromUtf8(what_) + QStringLiteral(": no encoder"));
    encoder_.reset(avcodec_alloc_context3(setup.codec));
    if (!encoder_)
        throw std::bad_alloc();
    setup.configure(*encoder_);
    // Must precede avcodec_open2(): such containers keep the codec's headers in the file header,
    // not in the packets.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The encoder library tells running out of memory only in errno.
    errno = 0;
    checkFfmpeg(avcodec_open2(encoder_.get(), setup.codec, &options.codec), what_);
    stream_ = avformat_new_stream(output_.get(), nullptr);
    if (!stream_)
        throw std::bad_alloc();
    stream_->time_base = encoder_->time_base;
    stream_->avg_frame_rate = encoder_->framerate;
    stream_->r_frame_rate = encoder_->framerate;
    // Copied after opening, when the encoder has filled in its extradata.
    checkFfmpeg(avcodec_parameters_from_context(stream_->codecpar, encoder_.get()), what_);
    checkFfmpeg(avio_open(&output_->pb, path.constData(), AVIO_FLAG_WRITE), what_);
    checkFfmpeg(avformat_write_header(output_.get(), &options.mux), what_);
}

EncodedStreamFile::~EncodedStreamFile() = default;

void EncodedStreamFile::encode(AVFrame* frame, const std::function<void(AVPacket&)>& adjust)
{
    checkFfmpeg(avcodec_send_frame(encoder_.get(), frame), what_);
    for (;;) {
        const int received = avcodec_receive_packet(encoder_.get(), packet_.get());
        // Neither is an error: EAGAIN means the encoder wants another frame, EOF that a flush has
        // drained it.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        checkFfmpeg(received, what_);
        if (adjust)
            adjust(*packet_);
        packet_->stream_index = stream_->index;
        // Writing the header may have changed the stream's time base: with 1/60 in the encoder and
        // 1/15360 in the stream, timestamp 2 becomes 512.
        av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
        const int written = av_interleaved_write_frame(output_.get(), packet_.get());
        av_packet_unref(packet_.get());
        checkFfmpeg(written, what_);
        ++packets_;
    }
}

void EncodedStreamFile::finish()
{
    encode(nullptr);
    checkFfmpeg(av_write_trailer(output_.get()), what_);
    checkFfmpeg(avio_closep(&output_->pb), what_);
}

} // namespace ostrel
