#pragma once
// A transport on fake players and a fake clock, over a real editor model.

#include "FakePlayer.h"
#include "FakeTaskClock.h"

#include "canvas/PlaybackTransport.h"
#include "editor/EditorModel.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace ostrel::test {

class TransportFixture : public ::testing::Test {
protected:
    TransportFixture() { transport.installObserver(); }

    void setClips(std::initializer_list<Clip> clips) { editor.setClips(clips); }
    static Clip clip(double start, double end, std::optional<double> speed = {})
    {
        Clip c;
        c.start = start;
        c.end = end;
        c.speed = speed;
        return c;
    }
    Dwell addDwell(double time, double duration)
    {
        Dwell d;
        d.time = time;
        d.duration = duration;
        auto dwells = editor.dwells();
        dwells.push_back(d);
        editor.setDwells(dwells);
        return d;
    }
    void setEnterHold(double seconds)
    {
        editor.setEnterHold(true);
        editor.setEnterAnimation(CardAnimationType::Fade);
        editor.setEnterDuration(seconds);
    }
    void setExitHold(double seconds)
    {
        editor.setExitHold(true);
        editor.setExitAnimation(CardAnimationType::Fade);
        editor.setExitDuration(seconds);
    }
    // The player plays `seconds` of movie time (at its rate) in ticks of
    // 0.03 s of wall time, reporting each.
    void play(double seconds)
    {
        for (double spent = 0; spent < seconds - 1e-9; spent += 0.03) {
            clock.advance(0.03);
            main.report(main.currentTimeSeconds() + 0.03 * main.rate());
        }
    }

    FakeTaskClock clock;
    EditorModel editor;
    FakePlayer main{clock};
    PlaybackTransport transport{editor, main, clock};
};

} // namespace ostrel::test
