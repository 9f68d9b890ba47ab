#include "Support/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vellora {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace vellora
