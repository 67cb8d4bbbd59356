#pragma once
// A busy desktop for measuring capture: a page of small "text" blocks that
// scrolls by one line a frame and a large picture sliding across the screen,
// redrawn 60 times a second on its own X connection until stopped.

namespace ostrel::bench {

// Runs until the process is killed. Returns non-zero when DISPLAY is unusable.
int runMovingScene();

} // namespace ostrel::bench
