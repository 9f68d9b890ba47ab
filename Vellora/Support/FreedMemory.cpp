#include "Support/FreedMemory.h"

// Any C library header says which library this is; without one, __GLIBC__
// is not yet defined here and both functions would do nothing.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vellora {

void mapLargeBlocks()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Fixing that bound fixes the heaps' trim bound at 128 KB too, and a
    // frame's small blocks freed together at the top of a heap would then be
    // handed back and faulted in again on every frame of an animated page.
    // What stays free above 2 MB is handed back at once, the rest when a
    // page goes.
    mallopt(M_TRIM_THRESHOLD, 2 * 1024 * 1024);
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace vellora
