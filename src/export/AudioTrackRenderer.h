#pragma once
// One audio track laid out on the export's output axis: the stretches of the
// recording that the export shows (ExportLayout::audioPieces), taken from the
// track's file (file time = recording time − offset), time-stretched with
// the pitch kept (libavfilter's atempo) where a clip plays at another speed,
// and silence everywhere else (holds, dwells, gaps, before and after the
// file). Output: 48 kHz stereo float planes, pulled in blocks.
// Each piece is decoded from a little before its start, so its first
// sample is the file's own and not a decoder's warm-up; and it fades in and
// out over a few milliseconds wherever its sound does not simply go on
// from the piece before (a cut, a speed change, a pause, the start and end
// of the movie, the file's own edges), so no cut clicks. Fades change only
// the level: every sample stays at its time.
//
// Thread: one thread. Failure: open() and read() throw ExportFailure naming
// the file, with FFmpeg's text, for a file that cannot be opened, has no
// decodable audio stream, or is damaged (a read error, a packet the decoder
// rejects): an export never turns lost sound into silence. A file cut short
// (a crash while recording) ends at its last complete sample, as if it were
// that long. Filter failures throw ExportFailure too.

#include "export/ExportLayout.h"
#include "export/ExportFfmpeg.h"
#include "platform/media/ReadableEnd.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <QString>

#include <memory>
#include <vector>

namespace ostrel {

class AudioTrackRenderer {
public:
    static constexpr int kSampleRate = 48000;
    // The abuffer arguments of this output format.
    static QByteArray bufferArguments();

    // Never null.
    static std::unique_ptr<AudioTrackRenderer> open(const QString& path, double offset,
                                                    std::vector<AudioPiece> pieces);
    ~AudioTrackRenderer();

    // Fills `count` samples of both channels at the current output position.
    void read(float* left, float* right, int count);

private:
    struct Placement {
        long long outputSample = 0; // where the piece starts on the output axis
        long long samples = 0;      // its length there
        double fileStart = 0;       // seconds of the file
        double fileEnd = 0;
        double speed = 1;
        bool fadesIn = true;  // false where the piece before goes on into it
        bool fadesOut = true; // false where the next piece goes on from it
    };

    AudioTrackRenderer() = default;
    void place(const std::vector<AudioPiece>& pieces, double offset);
    void startPiece(const Placement& piece);
    // Decodes (and stretches) more of the current piece into the fifo; false when it has no more.
    bool refill();
    void pushStretched(AVFrame* frame);
    // Flushes the stretch of a piece whose source is done.
    void endStretch(double speed);
    void silence(float* left, float* right, int count);
    // Scales `count` samples that lie `from` samples into the active piece by its fades.
    void fade(float* left, float* right, int count, long long from) const;

    [[noreturn]] void fail(int ffmpegError) const;
    [[noreturn]] void fail(const QString& reason) const;

    QString path_;
    media::InputContextPtr input_;
    media::CodecContextPtr decoder_;
    int stream_ = -1;
    media::ReadableEnd readableEnd_; // stream time base
    double fileDuration_ = 0;
    media::ResamplerPtr resampler_;
    media::AudioFifoPtr fifo_;
    std::unique_ptr<media::FilterGraph> tempo_; // atempo for a piece at another speed
    media::PacketPtr packet_;
    media::FramePtr frame_;
    media::FramePtr converted_;

    std::vector<Placement> placements_;
    std::size_t next_ = 0;
    bool active_ = false;
    bool sourceDone_ = false;
    long long remaining_ = 0;  // samples of the active piece still to hand out
    long long toSkip_ = 0;     // leading samples of the active piece to drop
    long long decodedSample_ = 0; // first sample of the file range still to drop up to (file samples)
    long long position_ = 0;   // output samples handed out
    long long stretchedUntil_ = 0; // end of the last frame given to the stretch (file samples)
};

} // namespace ostrel
