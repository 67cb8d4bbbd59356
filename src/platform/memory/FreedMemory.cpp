#include "platform/memory/FreedMemory.h"

// Defines __GLIBC__ where the C library is glibc.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ostrel {

namespace {

// A 1080p frame of any pixel format is larger, a line or an audio packet
// far smaller.
constexpr int mappedBlockBytes = 1 << 20;
constexpr int keptHeapTopBytes = 4 << 20;
// Enough for the main thread and a few busy workers to rarely wait on each
// other; the decoder, compositor and encoder threads spend their time in
// codec and GL code, not in malloc.
constexpr int heapCount = 4;

} // namespace

void FreedMemory::returnLargeBlocksPromptly()
{
#if defined(__GLIBC__)
    // Setting either threshold also keeps the C library from moving them.
    mallopt(M_MMAP_THRESHOLD, mappedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, keptHeapTopBytes);
    mallopt(M_ARENA_MAX, heapCount);
#endif
}

void FreedMemory::release()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace ostrel
