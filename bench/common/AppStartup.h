#pragma once
// What the application's main sets up before anything else, done the same
// way for every benchmark, so that a benchmark's figure is a figure of the
// application: the C library's allocator as FreedMemory sets it up.
// OSTREL_BENCH_DEFAULT_MALLOC=1 keeps the library's defaults instead, for
// comparison. Call first thing in main, before any thread starts.

#include "platform/memory/FreedMemory.h"

#include <cstdio>
#include <cstdlib>

namespace ostrel::bench {

inline void startAsTheApplication()
{
    const char* defaults = std::getenv("OSTREL_BENCH_DEFAULT_MALLOC");
    if (defaults && *defaults) {
        std::printf("allocator: the C library's defaults (OSTREL_BENCH_DEFAULT_MALLOC)\n");
        return;
    }
    FreedMemory::setUpAllocator();
    std::printf("allocator: as the application sets it up\n");
}

} // namespace ostrel::bench
