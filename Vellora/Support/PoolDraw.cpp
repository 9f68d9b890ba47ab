#include "PoolDraw.h"

#include <QSemaphore>
#include <QThreadPool>

namespace vellora {

void drawOnPool(const std::function<void()> &draw)
{
    QSemaphore done;
    const bool handed = QThreadPool::globalInstance()->tryStart([&draw, &done] {
        draw();
        done.release();
    });
    if (handed)
        done.acquire();
    else
        draw();
}

} // namespace vellora
