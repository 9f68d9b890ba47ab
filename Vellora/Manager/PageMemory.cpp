#include "Manager/PageMemory.h"

#include "Duo/Neon.h"
#include "Writing/ImageCache.h"

#include <malloc.h>

namespace vellora::PageMemory {

namespace {

void handBackFreePages()
{
    // glibc returns the top of a heap on its own, but not the free pages
    // between live blocks nor those of the decoder threads' arenas; after a
    // page of pictures or animation frames that is most of what it freed.
    // A walk of the heaps on a page change costs a few milliseconds.
    malloc_trim(0);
}

} // namespace

void pageGone(ManagerTab tab)
{
    ImageCache::trim();
    if (tab == ManagerTab::duo)
        Neon::releaseSprites();
    handBackFreePages();
}

void windowClosed()
{
    ImageCache::trim(0);
    Neon::releaseSprites();
    handBackFreePages();
}

} // namespace vellora::PageMemory
