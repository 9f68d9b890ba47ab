#include "PoolDraw.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QVarLengthArray>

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

void drawPartsOnPool(int parts, const std::function<void(int part)> &draw)
{
    if (parts <= 0)
        return;
    // tryStart never queues, so no part waits for a thread that is itself
    // waiting: the parts that find no free thread are drawn here.
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore done;
    int handed = 0;
    QVarLengthArray<int, 8> here{0};
    for (int part = 1; part < parts; ++part) {
        if (pool->tryStart([&draw, &done, part] {
                draw(part);
                done.release();
            }))
            ++handed;
        else
            here.append(part);
    }
    drawOnPool([&draw, &here] {
        for (int part : here)
            draw(part);
    });
    done.acquire(handed);
}

} // namespace vellora
