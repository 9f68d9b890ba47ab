#include "PoolDraw.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace vellora {

void drawOnPool(const std::function<void()> &draw)
{
    // Already on one: it fills in place here too.
    if (QThreadPool::globalInstance()->contains(QThread::currentThread())) {
        draw();
        return;
    }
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
