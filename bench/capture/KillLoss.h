#pragma once
// How much of a recording a kill loses: the recorder runs in a child process
// that is killed with SIGKILL a while after its recording started, and the
// seconds between the start and the kill that its movie does not hold are
// printed: on a still screen and on a changing one, early (before the first
// fragment may be on disk) and later, and with the encoder starved (the
// child held to one CPU that busy loops share).

#include <functional>
#include <string>

namespace ostrel::bench {

// The child: records the display until killed, after writing the start's
// wall-clock time (ms since the epoch) to <folder>/started.
int recordUntilKilled(int argc, char** argv, const std::string& folder);

// Runs the kills with `self --record-until-killed`; startScene is called once
// the still screen's rows are done and the screen should start changing.
// starvedCpu is the CPU the starved rows run on.
void reportKillLoss(const std::string& self, int starvedCpu, const std::function<void()>& startScene);

} // namespace ostrel::bench
