/*
 * Drives a CaptureFlowController from idle through setup, arming, countdown, recording and
 * stopping, against the harness's clock, recorders, companions, selection overlay, stop key, tray
 * status and bar. A test calls the flow or fires one of these parts, then reads back both the
 * flow's state and what the parts were asked to do. The screen recorder normally answers within
 * the call; with answerAtOnce off it waits for answerStart() or answerStop(), which lets a test
 * act between a request and its answer. A flow needs begin() and an armed mode before a target is
 * picked, and recordDisplay() covers that path where the steps don't matter.
 */
#include "FlowHarness.h"
#include "captureflow/CaptureFlowController.h"
#include "uikit/KitClock.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using test::epoch;
using test::FlowHarness;
using test::FlowState;

// The state table walked through its transitions, one row per step.
TEST(CaptureFlowController, StateTableFollowsTheUsersSteps)
{
    FlowHarness h;
    h.countdown = 3;
    // Without this, the last tick would run on into Recording and the stop into Idle within one
    // call, and the rows that expect Countdown and Stopping there could not see them.
    h.screen.answerAtOnce = false;
    const CaptureTarget area{CaptureTarget::Region{1, QRectF(10, 20, 300, 200)}};

    struct Step {
        const char* what;
        std::function<void()> act;
        FlowState expected;
    };
    // The rows build on each other: each acts on the state the row before it left, so a row can't
    // be moved or removed alone. Arming the area twice puts the flow back in Setup, which is why
    // it is armed once more before the pick.
    const std::vector<Step> steps = {
        {"construction", [] {}, FlowState::Idle},
        {"begin", [&] { h.flow->begin(); }, FlowState::Setup},
        {"area armed", [&] { h.flow->toggleMode(CaptureMode::Region); }, FlowState::Armed},
        {"same mode again", [&] { h.flow->toggleMode(CaptureMode::Region); }, FlowState::Setup},
        {"armed again", [&] { h.flow->toggleMode(CaptureMode::Region); }, FlowState::Armed},
        {"area chosen", [&] { h.selection.pick(area); }, FlowState::Countdown},
        {"tick 3→2", [&] { h.clock.advance(1000); }, FlowState::Countdown},
        {"tick 2→1", [&] { h.clock.advance(1000); }, FlowState::Countdown},
        // The recorder has not answered: the bar keeps showing 1.
        {"last tick", [&] { h.clock.advance(1000); }, FlowState::Countdown},
        {"recorder started", [&] { h.screen.answerStart(); }, FlowState::Recording},
        {"stop", [&] { h.flow->stop(); }, FlowState::Stopping},
        {"recorder stopped", [&] { h.screen.answerStop(); }, FlowState::Idle},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(h.state(), step.expected) << step.what;
    }
    // Back in Idle, the flow must have let go of what the session took: stop key, tray status and
    // overlay. The one finished movie has gone to the editor under the path the recorder gave.
    EXPECT_EQ(h.opened, QStringList{h.screen.nextPath});
    EXPECT_FALSE(h.key.grabbed);
    EXPECT_FALSE(h.status.shown);
    EXPECT_FALSE(h.selection.openMode);
    // An assertion that ends the test, because the next line dereferences the optional.
    ASSERT_TRUE(h.screen.lastTarget);
    EXPECT_EQ(*h.screen.lastTarget, area);
}

TEST(CaptureFlowController, CountdownShowsEachSecondAndEscapeReturnsToSetup)
{
    FlowHarness h;
    h.countdown = 3;
    h.flow->begin();
    h.flow->toggleMode(CaptureMode::Region);
    h.selection.pick(CaptureTarget{CaptureTarget::Region{1, QRectF(0, 0, 100, 100)}});
    // The first value is read before the clock moves, so 3 has to show as soon as the area is
    // picked. After two advances one second is still left, so countdownRemaining() holds a value
    // at each dereference.
    std::vector<int> shown{*h.flow->countdownRemaining()};
    h.clock.advance(1000);
    shown.push_back(*h.flow->countdownRemaining());
    h.clock.advance(1000);
    shown.push_back(*h.flow->countdownRemaining());
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(h.flow->countdownTotal(), 3);
    EXPECT_TRUE(h.escape.watching);

    h.escape.press(4711);
    EXPECT_EQ(h.state(), FlowState::Setup);
    EXPECT_FALSE(h.selection.openMode) << "the area overlay goes with the countdown";
    EXPECT_FALSE(h.escape.watching);
    // The focused bar's own key event of that press comes after: it is
    // known as taken, a later press is not.
    EXPECT_TRUE(h.flow->escapeEndedCountdown(4711));
    EXPECT_FALSE(h.flow->escapeEndedCountdown(4712));
    // Five seconds is longer than the whole countdown of three. A timer left running after Escape
    // would start the recorder in this time and raise starts above 0.
    h.clock.advance(5000);
    EXPECT_EQ(h.screen.starts, 0);
    // The total outlives the cancelled countdown; it is not reset along with the remaining
    // seconds.
    EXPECT_EQ(h.flow->countdownTotal(), 3);
}

TEST(CaptureFlowController, NoCountdownStartsAtOnceAndTheClockRuns)
{
    FlowHarness h;
    // Companions are selected before the recording begins, since the flow arms and starts them
    // along with the movie.
    h.camera.selected = true;
    h.microphone.selected = true;
    h.recordDisplay();
    EXPECT_EQ(h.state(), FlowState::Recording);
    EXPECT_FALSE(h.flow->countdownRemaining());
    EXPECT_EQ(h.camera.arms, 1);
    // A companion's path is the movie's path with its extension replaced: " camera.mov" for the
    // camera and " audio.m4a" for the microphone. This keeps the files of one recording next to
    // each other under one base name.
    EXPECT_EQ(h.camera.startedPaths, QStringList{QStringLiteral("/tmp/movies/Ostrel 2026-01-01 10.00.00 camera.mov")});
    EXPECT_EQ(h.microphone.startedPaths, QStringList{QStringLiteral("/tmp/movies/Ostrel 2026-01-01 10.00.00 audio.m4a")});
    EXPECT_EQ(h.bar.showActivations.back(), false) << "the bar must not take the focus from what is recorded";
    EXPECT_TRUE(h.key.grabbed);
    EXPECT_EQ(h.status.elapsed, QStringLiteral("0:00"));
    // 3725 seconds are 62 * 60 + 5, shown as 62:05. Minutes run on past 59 instead of turning into
    // hours, and the tray and the flow give the same text.
    h.clock.advance(3725 * 1000);
    EXPECT_EQ(h.status.elapsed, QStringLiteral("62:05"));
    EXPECT_EQ(h.flow->elapsedText(), QStringLiteral("62:05"));
}

TEST(CaptureFlowController, ElapsedFormat)
{
    // The edges of the format: 59 to 60 rolls over into a minute, seconds keep two digits, 3665 is
    // 61 * 60 + 5 and so stays in minutes, and a negative time is held at 0:00.
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {3665, "61:05"}, {-3, "0:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(CaptureFlowController::formatElapsed(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(CaptureFlowController, StopHandsCompanionsWithTheirOffsets)
{
    FlowHarness h;
    h.camera.selected = true;
    h.microphone.selected = true;
    // The movie's start is the zero point for the offsets. A companion's offset is its first
    // written moment minus this date, in seconds.
    h.screen.startDate = epoch;
    h.recordDisplay();
    h.camera.keepFile = false;  // a camera that delivered no frame
    // Set while the recording runs, and still counted, as the offset is worked out at the stop:
    // 420 ms after the start becomes 0.42. The camera keeps no file, so its entry is nullopt with
    // offset 0.
    h.microphone.firstWritten = epoch.addMSecs(420);
    h.flow->stop();
    ASSERT_TRUE(h.screen.handOff);
    EXPECT_EQ(*h.screen.handOff,
              (CompanionHandOff{std::nullopt, 0, QStringLiteral("Ostrel 2026-01-01 10.00.00 audio.m4a"), 0.42}));
    // At least one, not exactly one: the devices must be released by the end, and releasing them
    // more than once is allowed.
    EXPECT_GE(h.camera.disarms, 1);
    EXPECT_GE(h.microphone.disarms, 1);
    EXPECT_EQ(h.opened.size(), 1);
    EXPECT_EQ(h.state(), FlowState::Idle);
    EXPECT_EQ(h.flow->elapsedText(), QStringLiteral("0:00")) << "the last time stays";
}

// A recorder that ends by itself (its disk full) is stopped as the stop key
// stops it: the companions are finished and handed over, the movie goes to
// the editor, the user hears why at once, and the next session starts clean.
TEST(CaptureFlowController, RecordingThatStopsByItselfIsStoppedAndHandedOverWhole)
{
    FlowHarness h;
    h.camera.selected = true;
    h.microphone.selected = true;
    h.screen.startDate = epoch;
    // Keeps the flow in Stopping after the failure, so that the state, the hand-off and a second
    // failure can be looked at before the recorder answers.
    h.screen.answerAtOnce = false;
    QStringList told;
    QObject::connect(h.flow.get(), &CaptureFlowController::recordingProblem,
                     [&](const QString& text) { told.append(text); });
    h.recordDisplay();
    h.screen.answerStart();
    ASSERT_EQ(h.state(), FlowState::Recording);
    h.microphone.firstWritten = epoch.addMSecs(250);
    h.camera.firstWritten = epoch.addMSecs(100);

    // The test never calls stop() here. The report alone has to make the flow tell the user and
    // ask the recorder for a stop that keeps the file.
    h.screen.failWhileRecording(QStringLiteral("Recording failed: No space left on device"));
    EXPECT_EQ(told, QStringList{QStringLiteral("Recording failed: No space left on device")}) << "told at once";
    EXPECT_EQ(h.state(), FlowState::Stopping);
    ASSERT_EQ(h.screen.stops, 1);
    EXPECT_EQ(h.screen.stopDiscards, std::vector<bool>{false}) << "what was written is kept";
    // The hand-off is already there although the recorder has not answered the stop, so the
    // companions must be finished before or with that request. The offsets are 100 ms and 250 ms
    // after the start, hence 0.1 and 0.25.
    ASSERT_TRUE(h.screen.handOff);
    EXPECT_EQ(*h.screen.handOff, (CompanionHandOff{QStringLiteral("Ostrel 2026-01-01 10.00.00 camera.mov"), 0.1,
                                                   QStringLiteral("Ostrel 2026-01-01 10.00.00 audio.m4a"), 0.25}));
    h.screen.failWhileRecording(QStringLiteral("again"));  // a second writer failing meanwhile
    EXPECT_EQ(h.screen.stops, 1);
    EXPECT_EQ(told.size(), 1);
    h.screen.answerStop();
    EXPECT_EQ(h.opened.size(), 1);
    EXPECT_EQ(h.state(), FlowState::Idle);
    EXPECT_FALSE(h.bar.shown);
    EXPECT_FALSE(h.key.grabbed);

    // Not recording: a late report changes nothing.
    h.screen.failWhileRecording(QStringLiteral("late"));
    EXPECT_EQ(h.screen.stops, 1);
    EXPECT_EQ(told.size(), 1) << told.join(" | ").toStdString();

    // Counted from here because the begin() of the first recording may have cleared the error too;
    // only the one clear added by the new session matters.
    const int clears = h.screen.errorClears;
    h.flow->begin();
    EXPECT_EQ(h.screen.errorClears, clears + 1) << "a new session starts without the last one's warning";
}

// A companion that ends by itself, or a track of the movie that does, leaves
// the recording running: the user is told under the bar, once each, and the
// companion's file is still finished and handed over at the stop. What comes
// while stopping is no news, and the next recording starts without notices.
TEST(CaptureFlowController, PartsThatEndByThemselvesAreToldAndTheRecordingGoesOn)
{
    FlowHarness h;
    h.microphone.selected = true;
    h.camera.selected = true;
    h.screen.startDate = epoch;
    h.microphone.firstWritten = epoch.addMSecs(300);
    QStringList problems;
    QObject::connect(h.flow.get(), &CaptureFlowController::recordingProblem,
                     [&](const QString& text) { problems.append(text); });
    // The flow is still idle, so this report must leave no trace in the notices of the recording
    // that follows.
    h.microphone.endItself(QStringLiteral("before any recording"));
    h.recordDisplay();
    ASSERT_EQ(h.state(), FlowState::Recording);
    EXPECT_TRUE(h.flow->recordingNotices().isEmpty()) << "a failure before the recording is not its notice";

    // Four reports make three notices: the microphone's second one has the same text and is
    // dropped.
    h.microphone.endItself(QStringLiteral("The audio device stopped delivering sound."));
    h.microphone.endItself(QStringLiteral("The audio device stopped delivering sound."));
    h.camera.endItself(QString());
    h.screen.notice(QStringLiteral("System audio is not recorded: The audio server went away."));
    // A companion's notice wraps the reason it gave between two fixed sentences; the camera gave
    // none, so its sentences follow each other directly. A notice from the movie's recorder is
    // passed on as it came. The order is that of the reports.
    EXPECT_EQ(h.flow->recordingNotices(),
              (QStringList{QStringLiteral("The microphone stopped recording. The audio device stopped delivering sound. "
                                          "Its sound until then is kept."),
                           QStringLiteral("The camera stopped recording. Its picture until then is kept."),
                           QStringLiteral("System audio is not recorded: The audio server went away.")}));
    EXPECT_EQ(h.state(), FlowState::Recording) << "the movie goes on";
    EXPECT_EQ(h.screen.stops, 0);
    EXPECT_TRUE(problems.isEmpty());

    // The stop has to stay unanswered, or the flow would be idle again before the microphone's
    // report and the Stopping case would go untested.
    h.screen.answerAtOnce = false;
    h.flow->stop();
    h.microphone.endItself(QStringLiteral("stopped on purpose"));
    EXPECT_EQ(h.flow->recordingNotices().size(), 3);
    ASSERT_TRUE(h.screen.handOff);
    EXPECT_EQ(h.screen.handOff->audioFile, QStringLiteral("Ostrel 2026-01-01 10.00.00 audio.m4a"))
        << "the sound recorded until the microphone went is kept";
    EXPECT_DOUBLE_EQ(h.screen.handOff->audioOffset, 0.3);
    h.screen.answerStop();
    ASSERT_EQ(h.state(), FlowState::Idle);

    // The same flow records a second time. The three notices of the first recording must be gone
    // once it starts, not only when a new harness is made.
    h.screen.answerAtOnce = true;
    h.recordDisplay();
    EXPECT_TRUE(h.flow->recordingNotices().isEmpty());
    h.flow->restart();
    // The recorder answers at once again, so the first restart is complete and this notice belongs
    // to a running recording. The second restart then has something to clear.
    h.screen.notice(QStringLiteral("on the new files"));
    h.flow->restart();
    EXPECT_TRUE(h.flow->recordingNotices().isEmpty()) << "a restart records anew";
}

// Stop from the bar, the tray and the stop key together: one stop, one editor.
TEST(CaptureFlowController, StopIsAbsorbedWhileStopping)
{
    FlowHarness h;
    h.screen.answerAtOnce = false;
    h.flow->begin();
    h.flow->toggleMode(CaptureMode::FullScreen);
    h.selection.pick(CaptureTarget{CaptureTarget::FullScreen{1}});
    h.screen.answerStart();
    ASSERT_EQ(h.state(), FlowState::Recording);

    // The recorder holds back its answer, so every call down to the restart finds the flow in
    // Stopping. Only the first may reach the recorder; a restart let through would show as a
    // second start.
    h.flow->stop();
    h.flow->stop();            // double click on Stop
    h.status.stopAction();     // the tray entry
    h.key.press();             // the stop key
    h.flow->restart();         // disabled while stopping
    EXPECT_EQ(h.screen.stops, 1);
    EXPECT_EQ(h.screen.starts, 1);
    h.screen.answerStop();
    EXPECT_EQ(h.opened.size(), 1);
    EXPECT_EQ(h.state(), FlowState::Idle);

    h.key.press();  // released with the recording
    // In Idle a stop has nothing to act on. The count stays at 1, so neither the key nor the call
    // reaches the recorder after the recording has ended.
    h.flow->stop();
    EXPECT_EQ(h.screen.stops, 1);
}

TEST(CaptureFlowController, StopKeyReleasesItselfBeforeStopping)
{
    FlowHarness h;
    h.screen.answerAtOnce = false;
    h.flow->begin();
    h.flow->toggleMode(CaptureMode::FullScreen);
    h.selection.pick(CaptureTarget{CaptureTarget::FullScreen{1}});
    h.screen.answerStart();
    // The recorder has not answered the stop when the key is checked, so the release can't depend
    // on that answer. Waiting for it would keep the key from other programs while the movie is
    // being finished.
    h.key.press();
    EXPECT_FALSE(h.key.grabbed);
    EXPECT_EQ(h.screen.stops, 1);
}

TEST(CaptureFlowController, FailedStartReturnsToSetupWithTheBarActivated)
{
    FlowHarness h;
    h.screen.startSucceeds = false;
    h.recordDisplay();
    EXPECT_EQ(h.state(), FlowState::Setup);
    // The opposite of a running recording, where the bar is shown without activation: here the
    // user has to choose again, so the bar takes the focus.
    EXPECT_TRUE(h.bar.showActivations.back());
    EXPECT_FALSE(h.status.shown);
    EXPECT_FALSE(h.key.grabbed);

    // A device that yields no movie: the same.
    h.device.startSucceeds = false;
    // No new begin() is needed, as the failed start left the flow in Setup, where a mode can be
    // armed. The device target is passed straight to start() instead of being picked on an
    // overlay.
    h.flow->toggleMode(CaptureMode::Device);
    h.flow->start(CaptureTarget{CaptureTarget::Device{QStringLiteral("card")}});
    EXPECT_EQ(h.state(), FlowState::Setup);
    EXPECT_EQ(h.device.starts, 1);
}

TEST(CaptureFlowController, RestartKeepsRecordingOnNewFiles)
{
    FlowHarness h;
    h.camera.selected = true;
    h.flow->begin();
    h.flow->toggleMode(CaptureMode::Device);
    h.flow->start(CaptureTarget{CaptureTarget::Device{QStringLiteral("card")}});
    ASSERT_EQ(h.state(), FlowState::Recording);
    h.clock.advance(65'000);
    EXPECT_EQ(h.flow->elapsedText(), QStringLiteral("1:05"));

    // A new path set before the restart tells the second movie's files from the first's; the
    // camera's new path must follow it.
    h.device.nextPath = QStringLiteral("/tmp/movies/Ostrel second.mov");
    h.flow->restart();
    // The stop behind a restart throws the old movie away, and the camera's file goes with it.
    // Nothing may reach the editor, the clock starts again at 0:00, and the stop key is held for
    // the new recording.
    EXPECT_EQ(h.device.stopDiscards, std::vector<bool>{true});
    EXPECT_EQ(h.device.starts, 2);
    EXPECT_EQ(h.camera.discards, 1);
    EXPECT_EQ(h.camera.startedPaths.last(), QStringLiteral("/tmp/movies/Ostrel second camera.mov"));
    EXPECT_EQ(h.flow->elapsedText(), QStringLiteral("0:00"));
    EXPECT_TRUE(h.key.grabbed);
    EXPECT_TRUE(h.opened.isEmpty());

    // A restart that cannot start again: back to setup, nothing handed over.
    h.device.startSucceeds = false;
    h.flow->restart();
    EXPECT_EQ(h.state(), FlowState::Setup);
    EXPECT_FALSE(h.status.shown);
    EXPECT_FALSE(h.key.grabbed);
    EXPECT_TRUE(h.opened.isEmpty());
}

TEST(CaptureFlowController, StopDuringRestartRunsOnceTheRestartIsDone)
{
    FlowHarness h;
    h.recordDisplay();
    // Turned off only after the first recording has started, so that just the restart's own stop
    // and start have to be answered by hand.
    h.screen.answerAtOnce = false;
    h.flow->restart();          // waits for the discarding stop
    // This stop is remembered, not sent: the recorder is already busy with the discarding one, and
    // the count stays at 1. It goes out as the second stop once the new movie has started, and
    // that movie alone is opened.
    h.flow->stop();
    EXPECT_EQ(h.screen.stops, 1);
    h.screen.answerStop();      // discarded; starts again
    h.screen.answerStart();     // restarted; the stop asked for now runs
    EXPECT_EQ(h.screen.stops, 2);
    h.screen.answerStop();
    EXPECT_EQ(h.opened.size(), 1);
    EXPECT_EQ(h.state(), FlowState::Idle);
}

// "Quit anyway" while a restart waits on the recorder: whichever call the
// recorder has yet to answer, the flow ends with no movie running, every
// file of it discarded, nothing handed over and the discard told only then.
TEST(CaptureFlowController, DiscardDuringRestartLeavesNothingRecording)
{
    struct Case {
        const char* what;
        std::function<void(FlowHarness&)> reach;  // from the restart's first wait
        bool startSucceeds;
    };
    // Each case begins with the restart's discarding stop unanswered. Answering it in reach moves
    // the flow on to the pending start. In the last case a stop that would keep the movie is
    // already waiting, and the discard has to win over it.
    const std::vector<Case> cases = {
        {"the old movie still being discarded", [](FlowHarness&) {}, true},
        {"the new movie starting", [](FlowHarness& h) { h.screen.answerStop(); }, true},
        {"the new movie failing to start", [](FlowHarness& h) { h.screen.answerStop(); }, false},
        {"a stop asked for first", [](FlowHarness& h) { h.flow->stop(); }, true},
    };
    for (const Case& c : cases) {
        FlowHarness h;
        h.microphone.selected = true;
        h.recordDisplay();
        h.screen.answerAtOnce = false;
        // Applies to the restart's start only, since the first recording is already running at
        // this point.
        h.screen.startSucceeds = c.startSucceeds;
        h.flow->restart();
        c.reach(h);
        int told = 0;
        h.flow->discard([&told] { ++told; });
        EXPECT_EQ(h.flow->isStopping(), true) << c.what << ": the bar offers nothing meanwhile";
        // The limit of eight answers ends the loop even if the flow kept asking for new starts and
        // stops; the checks below would then fail instead of the test hanging.
        for (int answers = 0; answers < 8 && (h.screen.pendingStart || !h.screen.pendingStops.empty()); ++answers) {
            EXPECT_EQ(told, 0) << c.what << ": told before the recorder answered";
            // In the order asked: a stop pending beside a start was asked first.
            if (!h.screen.pendingStops.empty())
                h.screen.answerStop();
            else
                h.screen.answerStart();
        }
        EXPECT_EQ(told, 1) << c.what;
        EXPECT_EQ(h.screen.running, 0) << c.what << ": a movie still records";
        // Counts the stops that keep their file. There must be none, whether the stop was meant
        // for the old movie or for one that started after the discard was asked for.
        EXPECT_EQ(std::count(h.screen.stopDiscards.begin(), h.screen.stopDiscards.end(), false), 0) << c.what;
        EXPECT_TRUE(h.opened.isEmpty()) << c.what;
        // One path means the microphone was started for the first recording only. Starting it for
        // a movie about to be discarded would leave one more file to remove.
        EXPECT_TRUE(h.microphone.startedPaths.size() == 1 && !h.microphone.recording)
            << c.what << ": the microphone was started again";
        EXPECT_EQ(h.state(), FlowState::Idle) << c.what;
        EXPECT_FALSE(h.key.grabbed) << c.what;
        EXPECT_FALSE(h.status.shown) << c.what;
    }
}

// The app is told to end (SIGTERM) at any moment of a recording: whatever
// records is stopped and kept whole, one still starting once it has started,
// and the app hears when nothing records any more.
TEST(CaptureFlowController, StopForExitKeepsTheRecordingWhateverItsMoment)
{
    struct Case {
        const char* what;
        std::function<void(FlowHarness&)> reach;
        int stopsAsked;  // stops asked of the recorder before it answers any
    };
    // With the recorder's answers held back this ends with the start still pending, which is the
    // "starting" case as it is. The other cases build on it by answering that start.
    const auto pickDisplay = [](FlowHarness& h) {
        h.flow->begin();
        h.flow->toggleMode(CaptureMode::FullScreen);
        h.selection.pick(CaptureTarget{CaptureTarget::FullScreen{1}});
    };
    // While starting, no stop is asked yet, as the flow waits for the start. The 1 in the other
    // rows is the stop for the exit, the one the user already asked for, or the restart's
    // discarding one; the exit must not add another beside a pending stop.
    const std::vector<Case> cases = {
        {"starting", pickDisplay, 0},
        {"recording", [&](FlowHarness& h) { pickDisplay(h); h.screen.answerStart(); }, 1},
        {"stopping", [&](FlowHarness& h) { pickDisplay(h); h.screen.answerStart(); h.flow->stop(); }, 1},
        {"restarting", [&](FlowHarness& h) { pickDisplay(h); h.screen.answerStart(); h.flow->restart(); }, 1},
    };
    for (const Case& c : cases) {
        FlowHarness h;
        h.screen.answerAtOnce = false;
        c.reach(h);
        int stopped = 0;
        h.flow->stopForExit([&stopped] { ++stopped; });
        EXPECT_EQ(h.screen.stops, c.stopsAsked) << c.what;
        EXPECT_EQ(stopped, 0) << c.what << ": told before the recording ended";
        // The recorder answers whatever it was asked until nothing is pending.
        for (int answers = 0; answers < 8 && (h.screen.pendingStart || !h.screen.pendingStops.empty()); ++answers) {
            if (h.screen.pendingStart)
                h.screen.answerStart();
            else
                h.screen.answerStop();
        }
        EXPECT_EQ(stopped, 1) << c.what;
        EXPECT_EQ(h.state(), FlowState::Idle) << c.what;
        ASSERT_FALSE(h.screen.stopDiscards.empty()) << c.what;
        // Only the last stop is checked, because a restart first discards the old movie. There the
        // answers run stop, start, stop, and the final one has to keep the new movie.
        EXPECT_FALSE(h.screen.stopDiscards.back()) << c.what << ": the recording is kept";
        EXPECT_EQ(h.opened.size(), 1) << c.what;
    }

    // Nothing recording, or a start that fails: told at once, nothing stopped.
    FlowHarness idle;
    // One counter serves both flows below: the idle one brings it to 1 within the call itself, the
    // failing one to 2 once its start has been answered.
    int stopped = 0;
    idle.flow->stopForExit([&stopped] { ++stopped; });
    EXPECT_EQ(stopped, 1);
    FlowHarness failing;
    failing.screen.answerAtOnce = false;
    failing.screen.startSucceeds = false;
    pickDisplay(failing);
    failing.flow->stopForExit([&stopped] { ++stopped; });
    failing.screen.answerStart();
    EXPECT_EQ(stopped, 2);
    EXPECT_EQ(failing.screen.stops, 0);
}

// Fault: the window list arrives after the user cancelled or chose another
// mode; nothing may open then.
TEST(CaptureFlowController, LateWindowListOpensNothingUnlessWindowModeIsStillArmed)
{
    const std::vector<PickableWindow> windows{{7, QRect(0, 0, 400, 300), QStringLiteral("Editor"), 42}};
    struct Case {
        const char* what;
        std::function<void(CaptureFlowController&)> meanwhile;
        bool overlayExpected;
    };
    // Having window mode armed when the list arrives is not enough. In the last row it was
    // switched off and on again, so the list belongs to the earlier arming and only the newer
    // request may open the overlay.
    const std::vector<Case> cases = {
        {"nothing", [](CaptureFlowController&) {}, true},
        {"cancel", [](CaptureFlowController& f) { f.cancel(); }, false},
        {"area mode", [](CaptureFlowController& f) { f.toggleMode(CaptureMode::Region); }, false},
        {"window mode off", [](CaptureFlowController& f) { f.toggleMode(CaptureMode::Window); }, false},
        {"off and on again", [](CaptureFlowController& f) {
             f.toggleMode(CaptureMode::Window);
             f.toggleMode(CaptureMode::Window);
         }, false},
    };
    for (const Case& c : cases) {
        FlowHarness h;
        h.flow->begin();
        h.flow->toggleMode(CaptureMode::Window);
        // Taken out of the harness before anything else happens, because arming window mode again
        // makes a new request that would replace this one.
        auto firstFetch = std::move(h.selection.pendingFetch);
        c.meanwhile(*h.flow);
        // Clears what the step in between opened, such as the area overlay, so that only an
        // overlay opened by the late list is seen below. An empty openMode compares unequal to
        // Window.
        h.selection.openMode.reset();
        firstFetch(windows);
        EXPECT_EQ(h.selection.openMode == SelectionMode::Window, c.overlayExpected) << c.what;
    }
}

TEST(CaptureFlowController, WindowPickFramesAndRaisesTheWindow)
{
    FlowHarness h;
    h.flow->begin();
    h.flow->toggleMode(CaptureMode::Window);
    // The overlay waits for the window list, so the list has to be delivered before a window can
    // be picked.
    h.selection.deliverWindows({{7, QRect(0, 0, 400, 300), QStringLiteral("Editor"), 42}});
    ASSERT_EQ(h.selection.openMode, SelectionMode::Window);
    h.selection.pick(CaptureTarget{CaptureTarget::Window{7}});
    // The frame goes around the window with the picked id, and the overlay stays in its recording
    // mode. No countdown is set, so the pick leads straight to Recording.
    EXPECT_EQ(h.selection.framedWindow, 7u);
    EXPECT_TRUE(h.selection.recordingMode);
    EXPECT_EQ(h.state(), FlowState::Recording);
}

TEST(CaptureFlowController, ModeShortcuts)
{
    FlowHarness h;
    h.flow->begin();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
        std::optional<CaptureMode> armed;
    };
    // The rows share one flow, so armed is the result of all rows so far. Ctrl+2 arms window mode
    // and the same keys disarm it; the next three are refused and change nothing. The keypad
    // modifier is ignored, while Shift or Alt in place of plain Ctrl is not accepted. Ctrl+4 then
    // replaces the armed area mode without a step in between.
    const std::vector<Case> cases = {
        {Qt::Key_2, Qt::ControlModifier, true, CaptureMode::Window},
        {Qt::Key_2, Qt::ControlModifier, true, std::nullopt},
        {Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier, false, std::nullopt},
        {Qt::Key_2, Qt::AltModifier, false, std::nullopt},
        {Qt::Key_5, Qt::ControlModifier, false, std::nullopt},
        {Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier, true, CaptureMode::Region},
        {Qt::Key_4, Qt::ControlModifier, true, CaptureMode::Device},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h.flow->handleModeShortcut(c.key, c.modifiers), c.taken) << c.key;
        EXPECT_EQ(h.flow->armedMode(), c.armed) << c.key;
    }
    h.flow->toggleMode(CaptureMode::FullScreen);
    h.selection.pick(CaptureTarget{CaptureTarget::FullScreen{1}});
    EXPECT_FALSE(h.flow->handleModeShortcut(Qt::Key_1, Qt::ControlModifier)) << "ignored while recording";
}

TEST(CaptureFlowController, MissingPermissionArmsNothing)
{
    FlowHarness h;
    h.permitted = false;
    h.flow->begin();
    EXPECT_TRUE(h.flow->permissionMissing());
    h.flow->toggleMode(CaptureMode::Region);
    EXPECT_FALSE(h.flow->armedMode());
    EXPECT_FALSE(h.selection.openMode);
    // The permission is looked at again when a mode is chosen, so granting it during setup is
    // enough and no second begin() is needed.
    h.permitted = true;
    h.flow->toggleMode(CaptureMode::Region);
    EXPECT_FALSE(h.flow->permissionMissing());
    EXPECT_EQ(h.flow->armedMode(), CaptureMode::Region);
}

TEST(CaptureFlowController, CancelLeavesEverythingAndComesBack)
{
    FlowHarness h;
    int shownAgain = 0;
    int hidden = 0;
    // Both hooks are set before begin(), which already calls the first one. The second runs on
    // cancel and returns true to say that an editor was shown.
    h.flow->hideEditor = [&] { ++hidden; };
    h.flow->showEditorIfAvailable = [&] { ++shownAgain; return true; };
    h.camera.selected = true;
    h.flow->begin();
    EXPECT_EQ(hidden, 1);
    h.flow->toggleMode(CaptureMode::Region);
    h.flow->cancel();
    EXPECT_EQ(h.state(), FlowState::Idle);
    EXPECT_FALSE(h.selection.openMode);
    EXPECT_EQ(h.camera.disarms, 1);
    EXPECT_EQ(shownAgain, 1);
}

TEST(CaptureFlowController, SystemAudioSettingTravelsWithTheStart)
{
    FlowHarness h;
    h.flow->setSystemAudioEnabled(true);
    h.recordDisplay();
    EXPECT_TRUE(h.screen.lastSystemAudio);
    // Changed while the recording runs. The restart must use the value kept from the first start,
    // not the current setting, or one recording would change its sound halfway through.
    h.flow->setSystemAudioEnabled(false);
    h.flow->restart();
    EXPECT_TRUE(h.screen.lastSystemAudio) << "a restart records as the recording began";
}

} // namespace
} // namespace ostrel

namespace ostrel {
namespace {

TEST(CaptureFlowController, DiscardKeepsNothingAndHandsNothingOver)
{
    test::FlowHarness h;
    h.microphone.selected = true;
    h.recordDisplay();
    bool done = false;
    // The recorder answers at once here, so the callback has run by the time discard() returns.
    // The movie's stop and the microphone both drop their files, and the flow ends in Idle without
    // opening the editor.
    h.flow->discard([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(h.screen.stopDiscards, std::vector<bool>{true});
    EXPECT_EQ(h.microphone.discards, 1);
    EXPECT_TRUE(h.opened.isEmpty());
    EXPECT_EQ(h.state(), test::FlowState::Idle);
    EXPECT_FALSE(h.key.grabbed);
}

} // namespace
} // namespace ostrel
