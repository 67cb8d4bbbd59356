#pragma once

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
// end) and sped up or slowed down at constant pitch.
// Not thread-safe: it belongs to the player's audio thread.
class AudioRenderer {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;

    // Empty when the file has no decodable audio.
    static std::optional<AudioRenderer> open(const std::string& path, double endSeconds);

    // Restarts output at media time `fromSeconds` at `speed`.
    void start(double fromSeconds, double speed);
    // Appends the next output samples (interleaved) to `out`. False once
    // everything up to the end has been delivered. Damaged audio on the way
    // is passed over (the padding keeps the timing) and kept for takeDamage().
    bool read(std::vector<float>& out);
    // FFmpeg's error code of damage met since the last call; 0 when none.
    int takeDamage() { return std::exchange(damage_, 0); }

private:
    explicit AudioRenderer(StreamDecoder decoder, double endSeconds);
    bool decodeChunk(std::vector<float>& chunk);
    void resample(AVFrame* frame, std::vector<float>& chunk);
    void appendSilence(double seconds, std::vector<float>& chunk);

    StreamDecoder decoder_;
    TempoFilter tempo_;
    media::ResamplerPtr resampler_;
    media::FramePtr frame_;
    double endSeconds_;
    double startSeconds_ = 0;
    double nextSeconds_ = 0;  // media time of the next sample to deliver
    bool started_ = false;    // first frame after the seek seen
    bool decoderEnded_ = false;
    bool finished_ = false;
    int damage_ = 0;
};

}  // namespace ostrel::player
