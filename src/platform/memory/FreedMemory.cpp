#include "platform/memory/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ostrel {

void FreedMemory::release()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace ostrel
