/*
 * Trims the shared caches first and hands the heap's free memory back last, so that what the
 * caches have just let go is returned too.
 */
#include "Manager/PageMemory.h"

#include "Duo/Neon.h"
#include "Meetings/MonthPage.h"
#include "Support/FreedMemory.h"
#include "Writing/ImageCache.h"

namespace vellora::PageMemory {

void pageGone(ManagerTab tab)
{
    ImageCache::trim();
    if (tab == ManagerTab::duo)
        Neon::releaseSprites();
    returnFreedMemory();
}

void windowClosed()
{
    ImageCache::trim(0);
    Neon::releaseSprites();
    MonthPage::releaseHelpers();
    returnFreedMemory();
}

} // namespace vellora::PageMemory
