#pragma once

#include "platform/media/player/AudioOutput.h"
#include "platform/pulse/PulseConnection.h"

#include <pulse/stream.h>

namespace ostrel::player {

// Audio output to the default sink of the audio server: one playback stream
// per segment, fed a second ahead (what a busy machine keeps a player's
// threads, or the server, from running for) and started once a fifth of a
// second is queued; timing from the server so that playedSeconds() counts
// what the speakers have played. The volume is the stream's own, applied by
// the server, so a change does not wait for the queued second.
class PulseAudioOutput final : public AudioOutput {
public:
    // Null when no audio server answers.
    static std::unique_ptr<PulseAudioOutput> create();
    ~PulseAudioOutput() override;

    bool begin(int sampleRate, int channels) override;
    bool write(const float* samples, int frames) override;
    bool drain() override;
    void reset() override;
    double playedSeconds() const override;
    bool failed() const override;
    void setVolume(float volume) override;
    // Seconds of sound queued ahead of the speakers once the current segment
    // is full: its own queue and the sink's latency, as the audio server has
    // set them (what a stalled feeding thread may lose without a gap); 0
    // without a segment, the queue alone until the server has said the rest.
    double queueSeconds() const;

private:
    explicit PulseAudioOutput(std::shared_ptr<PulseConnection> connection);
    void dropStream();      // call locked
    void releaseStandby();  // call locked
    void applyVolume();     // call locked
    void setVolumeAndWait(uint64_t segment);  // call locked
    // Waits until the operation ends (its callback sets `done`) or the
    // segment's stream goes; whether it ended. Call locked.
    bool waitForOperation(pa_operation* operation, const bool& done, uint64_t segment);
    bool streamUsable(uint64_t segment) const;  // call locked

    std::shared_ptr<PulseConnection> connection_;
    // The fields below are guarded by the connection's loop lock.
    pa_stream* stream_ = nullptr;
    pa_stream* standby_ = nullptr;  // the previous stream, corked, until the next plays
    uint64_t segment_ = 0;
    int bytesPerFrame_ = 0;
    int channels_ = 0;
    float volume_ = 1.0f;
    bool failed_ = false;
};

}  // namespace ostrel::player
