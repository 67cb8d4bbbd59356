/*
 * The doubles stand in for the ports in memory: a test sets plain fields as inputs, lets the
 * controller call the overrides, then reads the counters and flags left behind. Answers go back
 * through stored callbacks, run either inside the controller's own call or later from a helper the
 * test calls. Helpers that use up a one-shot callback take it out of its field before running it,
 * so a callback that asks the same double again does not have its new request wiped. Nothing is
 * posted to an event loop, so an answer's effects are complete when the helper returns.
 */
#pragma once
// Doubles of the capture flow's ports: each records what the controller asked
// and keeps the callbacks, so a test decides when (and how) the engine answers.

#include "captureflow/FlowPorts.h"

#include <QStringList>

#include <algorithm>
#include <deque>

namespace ostrel::test {

struct FakeMovieRecorder : MovieRecorderPort {
    QString nextPath = QStringLiteral("/tmp/movies/Ostrel 2026-01-01 10.00.00.mov");
    bool startSucceeds = true;
    // When true, start() and stop() run an answer before they return; when false, the test calls
    // answerStart() or answerStop() itself.
    bool answerAtOnce = true;
    int starts = 0;
    int stops = 0;
    std::vector<bool> stopDiscards;
    std::optional<CaptureTarget> lastTarget;
    bool lastSystemAudio = false;
    // Set only by a stop that keeps the movie; a later discarding stop leaves the earlier value
    // here.
    std::optional<CompanionHandOff> handOff;
    std::optional<QDateTime> startDate;
    // A single slot, unlike the stops: a second start before the answer replaces the first, whose
    // done then never runs.
    std::function<void()> pendingStart;
    // Stops asked for and not answered yet, oldest first: a recorder
    // answers every stop it is asked for.
    std::deque<std::function<void()>> pendingStops;
    int running = 0;  // movies started and not stopped since
    int errorClears = 0;

    void clearLastError() override { ++errorClears; }
    // A writer failed while recording: the recorder ended by itself.
    void failWhileRecording(const QString& reason)
    {
        // Only the callback runs here; running falls when a stop is answered.
        if (onEndedItself)
            onEndedItself(reason);
    }

    // The recording goes on without something (its system audio, say).
    void notice(const QString& text)
    {
        if (onNotice)
            onNotice(text);
    }

    void start(const CaptureTarget& target, bool systemAudio,
               std::function<void(std::optional<QString>)> done) override
    {
        ++starts;
        lastTarget = target;
        lastSystemAudio = systemAudio;
        // startSucceeds and nextPath are read when the start is answered, so a test may still
        // change them after start() was called.
        pendingStart = [this, done] {
            if (startSucceeds) {
                ++running;
                done(nextPath);
            } else {
                done(std::nullopt);
            }
        };
        if (answerAtOnce)
            answerStart();
    }
    void answerStart()
    {
        auto run = std::move(pendingStart);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly; a
        // second answerStart() then does nothing.
        pendingStart = {};
        if (run)
            run();
    }
    std::optional<QDateTime> captureStartDate() const override { return startDate; }
    void stop(bool discard, const CompanionHandOff& companions, std::function<void()> done) override
    {
        ++stops;
        stopDiscards.push_back(discard);
        if (!discard)
            handOff = companions;
        pendingStops.push_back([this, discard, done] {
            // Clamped because a stop can be answered with no movie running: 0 - 1 stays 0, and the
            // next successful start counts as 1.
            running = std::max(0, running - 1);
            // onFinish comes before done, so a kept movie's path has arrived by the time the stop
            // reports its end. A discarded one reports no path.
            if (!discard && onFinish)
                onFinish(nextPath);
            done();
        });
        // Answers the oldest stop waiting, which is this one only if the queue was empty. With one
        // left from before answerAtOnce was turned on, that one is answered and this one stays
        // queued.
        if (answerAtOnce)
            answerStop();
    }
    void answerStop()
    {
        if (pendingStops.empty())
            return;
        auto run = std::move(pendingStops.front());
        pendingStops.pop_front();
        run();
    }
};

// Serves as camera or microphone. Stopping and discarding answer within the call, so there is no
// pending state to drive.
struct FakeCompanion : CompanionPort {
    bool selected = false;
    bool recording = false;
    // When false, stopRecording() reports no file, though firstWritten is still passed on.
    bool keepFile = true;
    std::optional<QDateTime> firstWritten;
    QStringList startedPaths;
    int arms = 0;
    int disarms = 0;
    int discards = 0;

    // The device failed while recording (unplugged, the audio server gone).
    void endItself(const QString& reason)
    {
        // recording keeps its value, and a later stopRecording() can still hand over the last
        // started path.
        if (onEndedItself)
            onEndedItself(reason);
    }

    void refreshDevices() override {}
    bool hasSelection() const override { return selected; }
    void arm() override { ++arms; }
    void disarm() override { ++disarms; }
    bool isRecording() const override { return recording; }
    void startRecording(const QString& path) override
    {
        startedPaths.append(path);
        recording = true;
    }
    void stopRecording(std::function<void(std::optional<QString>, std::optional<QDateTime>)> done) override
    {
        recording = false;
        // With keepFile set, a startRecording() must have come first, since last() needs a
        // non-empty list.
        done(keepFile ? std::optional<QString>(startedPaths.last()) : std::nullopt, firstWritten);
    }
    void discardRecording(std::function<void()> done) override
    {
        // Counts only discards that ended a running recording; done runs either way.
        if (recording)
            ++discards;
        recording = false;
        done();
    }
};

struct FakeSelection : SelectionPort {
    std::optional<SelectionMode> openMode;  // the overlay on screen, if any
    std::vector<PickableWindow> openWindows;
    std::function<void(std::optional<CaptureTarget>)> completion;
    std::function<void(std::vector<PickableWindow>)> pendingFetch;
    bool recordingMode = false;
    std::optional<uint32_t> framedWindow;
    int cleanups = 0;

    void begin(SelectionMode mode, const std::vector<PickableWindow>& windows,
               std::function<void(std::optional<CaptureTarget>)> done) override
    {
        openMode = mode;
        openWindows = windows;
        completion = std::move(done);
        recordingMode = false;
    }
    void fetchWindows(std::function<void(std::vector<PickableWindow>)> done) override { pendingFetch = std::move(done); }
    void deliverWindows(std::vector<PickableWindow> windows)
    {
        auto run = std::move(pendingFetch);
        pendingFetch = {};
        // Needs a fetchWindows() still unanswered: calling an empty std::function throws
        // std::bad_function_call.
        run(std::move(windows));
    }
    void frameWindow(uint32_t windowID) override { framedWindow = windowID; }
    void enterRecordingMode() override { recordingMode = true; }
    // Only counted: confirming produces no target, so the test follows with pick() to supply one.
    void confirm() override { ++confirms; }
    int confirms = 0;
    // completion is left in place, so closing the overlay does not by itself answer the selection.
    void cleanup() override
    {
        ++cleanups;
        openMode.reset();
        recordingMode = false;
    }
    // The user picks (or cancels): region and window targets leave the overlay up.
    void pick(std::optional<CaptureTarget> target)
    {
        // The overlay closes before the completion runs, so the controller's reaction already sees
        // it gone.
        if (!target || std::holds_alternative<CaptureTarget::FullScreen>(target->value))
            cleanup();
        auto run = std::move(completion);
        completion = {};
        if (run)
            run(std::move(target));
    }
};

struct FakeBar : CaptureBarHost {
    bool shown = false;
    std::vector<bool> showActivations;
    void show(bool activate) override
    {
        shown = true;
        showActivations.push_back(activate);
    }
    void hide() override { shown = false; }
    bool isShown() const override { return shown; }
};

struct FakeKey : GlobalKeyPort {
    std::function<void()> action;
    bool grabbed = false;
    int grabs = 0;
    void grab(std::function<void()> a) override
    {
        action = std::move(a);
        grabbed = true;
        ++grabs;
    }
    // The action is kept, but press() ignores it until the next grab.
    void release() override { grabbed = false; }
    // The key pressed: only a grabbed key reaches the action.
    void press()
    {
        if (grabbed && action)
            action();
    }
};

struct FakeEscape : EscapeWatchPort {
    std::function<void(uint32_t)> onEscape;
    bool watching = false;
    void watch(std::function<void(uint32_t)> handler) override
    {
        onEscape = std::move(handler);
        watching = true;
    }
    void stop() override { watching = false; }
    void press(uint32_t time = 1)
    {
        if (watching && onEscape)
            onEscape(time);
    }
};

struct FakeStatus : StatusIndicatorPort {
    bool shown = false;
    QString elapsed;
    std::function<void()> stopAction;
    // Kept after hide(), so a test can call stopAction directly as the indicator's click.
    void show(std::function<void()> action) override
    {
        shown = true;
        stopAction = std::move(action);
    }
    void setElapsed(const QString& text) override { elapsed = text; }
    void hide() override { shown = false; }
};

} // namespace ostrel::test
