#pragma once
// A player that only records: its time moves when the test says so, seeks
// land on the fake clock's next flush, and time reports are sent by hand.

#include "FakeTaskClock.h"

#include "platform/media/player/TransportPlayer.h"

#include <vector>

namespace ostrel::test {

class FakePlayer : public player::TransportPlayer {
public:
    explicit FakePlayer(FakeTaskClock& clock) : clock_(clock) {}

    void replaceItem(player::MediaItemPtr item) override { item_ = std::move(item); ++itemChanges; }
    const player::MediaItemPtr& item() const override { return item_; }
    void setRate(float rate) override
    {
        rate_ = rate;
        rates.push_back(rate);
        playsProgram_ = false;
    }
    void playProgram(player::PlaybackProgram program) override
    {
        rate_ = float(player::firstRate(program));
        programs.push_back(std::move(program));
        playsProgram_ = true;
    }
    bool playsProgram() const override { return playsProgram_; }
    float rate() const override { return rate_; }
    void preroll(float rate) override { prerolls.push_back(rate); }
    void seek(double seconds, SeekCompletion completion = {}) override
    {
        time_ = seconds;
        seeks.push_back(seconds);
        playsProgram_ = false;
        if (completion)
            pending_.push_back(clock_.after(0, [completion] { completion(true); }));
    }
    // Its seeks land at once; only their completions wait for the clock.
    bool isSeeking() const override { return false; }
    double currentTimeSeconds() const override { return time_; }
    void setMuted(bool muted) override { muted_ = muted; }
    bool isMuted() const override { return muted_; }
    void setVolume(float volume) override { volume_ = volume; }
    float volume() const override { return volume_; }

    // The player's clock moved to `seconds` without a seek.
    void setTime(double seconds) { time_ = seconds; }
    // The periodic observer fires at `seconds`.
    void report(double seconds)
    {
        time_ = seconds;
        emit timeReported(seconds);
    }
    void clearLog()
    {
        seeks.clear();
        rates.clear();
        prerolls.clear();
        programs.clear();
    }

    std::vector<double> seeks;
    std::vector<float> rates;
    std::vector<float> prerolls;
    std::vector<player::PlaybackProgram> programs;
    int itemChanges = 0;

private:
    FakeTaskClock& clock_;
    player::MediaItemPtr item_;
    float rate_ = 0;
    double time_ = 0;
    bool muted_ = false;
    bool playsProgram_ = false;
    float volume_ = 1;
    std::vector<TaskPtr> pending_;
};

} // namespace ostrel::test
