#pragma once
// The peak resident memory every benchmark prints with its figures.

#include <sys/resource.h>

namespace ostrel::bench {

// This process's peak resident memory so far, in KiB.
inline long peakMemoryKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace ostrel::bench
