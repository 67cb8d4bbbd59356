#include "platform/memory/FreedMemory.h"

// Defines __GLIBC__ where the C library is glibc.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ostrel {

namespace {

// Enough for the main thread and a few busy workers to rarely wait on each
// other; the decoder, compositor and encoder threads spend their time in
// codec and GL code, not in malloc.
constexpr int heapCount = 4;

} // namespace

void FreedMemory::setUpAllocator()
{
#if defined(__GLIBC__)
    // No threshold is set: setting either the mapping or the trimming one
    // also stops the C library from raising them to the sizes of the blocks
    // the program frees. Fixed at a size below a picture's, every picture
    // made while playing was a fresh mapping, tens of thousands of page
    // faults a second and a quarter fewer preview redraws (bench/editor,
    // bench/app).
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
