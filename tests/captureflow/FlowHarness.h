/*
 * Owns the fakes and wires them into one controller, so a test sets a fake, drives flow and checks
 * state() or the fakes' records. Permission and countdown are read through lambdas at each call,
 * so changing the fields after construction takes effect. The controller holds pointers into this
 * object, which must therefore stay at one address.
 */
#pragma once
// A capture flow controller on fakes with a hand-driven clock, and the flow's
// state read back as the capture bar sees it.

#include "FlowFakes.h"
#include "captureflow/CaptureFlowController.h"
#include "uikit/KitClock.h"

#include <QStringList>

#include <memory>

namespace ostrel::test {

inline const QDateTime epoch = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// The flow's states, read from the controller and the fakes as the bar would.
enum class FlowState { Idle, Setup, Armed, Countdown, Starting, Recording, Stopping };

struct FlowHarness {
    FakeMovieRecorder screen;
    FakeMovieRecorder device;
    FakeCompanion camera;
    FakeCompanion microphone;
    FakeSelection selection;
    FakeBar bar;
    FakeKey key;
    FakeEscape escape;
    FakeStatus status;
    ManualKitClock clock;
    int countdown = 0;
    bool permitted = true;
    QStringList opened;
    // Declared after the fakes so that it is destroyed first, while everything it points to still
    // exists.
    std::unique_ptr<CaptureFlowController> flow;

    FlowHarness()
    {
        CaptureFlowController::Parts parts;
        parts.screen = &screen;
        parts.device = &device;
        parts.camera = &camera;
        parts.microphone = &microphone;
        parts.selection = &selection;
        parts.stopKey = &key;
        parts.escapeWatch = &escape;
        parts.status = &status;
        parts.clock = &clock;
        // Wall time follows the manual clock: at 2500 ms, now is epoch plus 2.5 s.
        parts.now = [this] { return epoch.addMSecs(clock.nowMs()); };
        parts.screenCaptureAllowed = [this] { return permitted; };
        parts.countdownSeconds = [this] { return countdown; };
        parts.setCountdownSeconds = [this](int seconds) { countdown = seconds; };
        flow = std::make_unique<CaptureFlowController>(parts);
        flow->setCaptureBar(&bar);
        flow->openEditor = [this](const QString& path) { opened.append(path); };
        // Differs from the screen recorder's path, so opened shows which recorder a movie came
        // from.
        device.nextPath = QStringLiteral("/tmp/movies/Ostrel device.mov");
    }

    FlowState state() const
    {
        // The first match wins, so the order matters: if stopping and recording both hold, the
        // answer is Stopping.
        if (flow->isStopping())
            return FlowState::Stopping;
        // Tests whether a countdown exists, not its number, so 0 remaining still reads as
        // Countdown.
        if (flow->countdownRemaining())
            return FlowState::Countdown;
        if (flow->isRecording())
            return FlowState::Recording;
        if (flow->isStarting())
            return FlowState::Starting;
        if (flow->armedMode())
            return FlowState::Armed;
        return bar.shown ? FlowState::Setup : FlowState::Idle;
    }

    void recordDisplay()
    {
        flow->begin();
        flow->toggleMode(CaptureMode::FullScreen);
        // Answers the selection that toggleMode() opened; without one, pick() has no completion to
        // run. With screen.answerAtOnce off, a start stays pending until screen.answerStart().
        selection.pick(CaptureTarget{CaptureTarget::FullScreen{1}});
    }
};

} // namespace ostrel::test
