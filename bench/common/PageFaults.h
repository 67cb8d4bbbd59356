#pragma once
// Minor page faults: pages the kernel hands over, zeroed, as memory is first
// touched. A buffer of a picture's size mapped afresh for every picture
// shows as hundreds of them a picture (a 1080p RGBA picture is 2,025 pages);
// memory reused from picture to picture as none.

#include <sys/resource.h>

namespace ostrel::bench {

// This process's minor page faults so far, all threads.
inline long long minorPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace ostrel::bench
