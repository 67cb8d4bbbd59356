#pragma once

#include "platform/media/player/PlaybackProgram.h"
#include "platform/media/player/StreamDecoder.h"
#include "platform/media/player/TempoFilter.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::player {

// Turns a file's audio into what the speakers play: decoded, converted to
// 48 kHz stereo float, starting exactly at the requested time, padded with
// silence up to the end of the item (so that the clock runs to the item's
// end) and sped up or slowed down at constant pitch. Given a program, it
// plays the program's stretches one after another, each exactly as long as
// the program says, with its silences between them: the sound crosses an
// edit's joins as one stream.
// Not thread-safe: it belongs to the player's audio thread.
class AudioRenderer {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;

    // Empty when the file has no decodable audio.
    static std::optional<AudioRenderer> open(const std::string& path, double endSeconds);

    // Restarts output at media time `fromSeconds` at `speed`.
    void start(double fromSeconds, double speed);
    // Restarts output with the first step of `program`.
    void start(PlaybackProgram program);
    // Appends the next output samples (interleaved) to `out`. False once
    // everything up to the end has been delivered. Damaged audio on the way
    // is passed over (the padding keeps the timing) and kept for takeDamage().
    bool read(std::vector<float>& out);
    // FFmpeg's error code of damage met since the last call; 0 when none.
    int takeDamage() { return std::exchange(damage_, 0); }

private:
    explicit AudioRenderer(StreamDecoder decoder, double endSeconds);
    void beginStep(const ProgramStep& step);
    void readStretch(std::vector<float>& out);
    bool decodeChunk(std::vector<float>& chunk);
    void resample(AVFrame* frame, std::vector<float>& chunk);
    void appendSilence(double seconds, std::vector<float>& chunk);

    StreamDecoder decoder_;
    TempoFilter tempo_;
    media::ResamplerPtr resampler_;
    media::FramePtr frame_;
    double endSeconds_;
    PlaybackProgram program_;
    size_t step_ = 0;
    bool stepBegun_ = false;
    size_t silenceLeft_ = 0;         // frames of the step's silence still to deliver
    size_t stretchLeft_ = 0;         // frames of the step's stretch still to deliver
    bool stretchDecoded_ = false;    // the tempo filter has given its tail
    double stretchEndSeconds_ = 0;   // media time where the stretch ends
    std::vector<float> carry_;       // decoded beyond the last stretch's end
    double carrySeconds_ = 0;        // media time of carry_'s first sample
    bool positioned_ = false;        // the decoder reads on from nextSeconds_
    double startSeconds_ = 0;
    double nextSeconds_ = 0;  // media time of the next sample to deliver
    bool started_ = false;    // first frame after the seek seen
    bool decoderEnded_ = false;
    bool finished_ = false;
    int damage_ = 0;
};

}  // namespace ostrel::player
