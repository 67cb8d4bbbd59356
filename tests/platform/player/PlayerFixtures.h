#pragma once
// Media files generated once per test process with the ffmpeg command from
// lavfi sources, plus helpers that wait on the Qt event loop.

#include "common/EventLoopWait.h"
#include "platform/media/player/MediaItem.h"

#include <QString>

#include <functional>

namespace ostrel::player {
class MediaPlayer;
class VideoFrame;
}

namespace ostrel::test {

// 3 s of 320×240 video at 30 fps, keyframe every 30 frames, B-frames on;
// each frame carries its number as eight black/white stripes (bit i in
// stripe i), so a decoded frame tells which frame it is.
QString codedVideo();
// The same pictures with one keyframe at the start: long stretches for a
// seek to decode.
QString codedLongGroupVideo();
// 2 s of the coded picture at a variable rate: frame 29 starts at 29/30 s
// and lasts until 1.5 s, where frame 30 starts (the rest follows 0.5 s late).
QString codedVariableRateVideo();
// The 90 coded pictures in one group, sparse and uneven: frame n starts at
// sparseFrameStart(n), every fourth after a gap of 0.4 s.
QString codedSparseVideo();
inline double sparseFrameStart(int frame)
{
    return (3 * frame + 9 * (frame / 4)) / 30.0;
}
// The coded picture as a recording writes it: a fragmented QuickTime movie
// with a fragment every keyframe.
QString codedFragmentedVideo();
// The same picture with a 1000 Hz tone, 3 s.
QString codedVideoWithTone();
// 2 s of a 1000 Hz tone at 48 kHz (AAC).
QString tone();
// The same tone, 30 s: long enough to play on while the audio server restarts.
QString longTone();
// 2 s: silence, then a 880 Hz tone from exactly 1.0 s (PCM WAV).
QString toneFromOneSecond();

constexpr double codedFrameRate = 30;
constexpr int codedFrameCount = 90;

// The item for a generated file (a failed expectation when it cannot be opened).
player::MediaItemPtr openItem(const QString& path);

// The frame number read back from a decoded coded frame; -1 for a null frame.
int frameNumber(const player::VideoFrame& frame);

// Seeks and waits for the seek to complete; whether it completed and landed
// (a seek that never completes is a failed expectation too).
bool seekAndWait(player::MediaPlayer& player, double seconds);

// Dominant frequency of interleaved stereo samples (zero crossings of the left channel).
double toneFrequency(const float* samples, size_t frames, int sampleRate);

}  // namespace ostrel::test
