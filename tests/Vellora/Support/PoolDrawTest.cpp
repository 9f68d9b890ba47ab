/*
 * Checks that drawPartsOnPool runs six parts exactly once, with the global thread pool free or
 * fully occupied. In the busy case blockers hold the pool's threads on a semaphore until the call
 * has returned, so the calling thread has to run the parts itself.
 */
#include "Support/Painting/PoolDraw.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <array>
#include <atomic>

using namespace vellora;

class PoolDrawTest : public QObject {
    Q_OBJECT

private slots:
    void everyPartOnceEvenWithThePoolBusy_data();
    void everyPartOnceEvenWithThePoolBusy();
};

void PoolDrawTest::everyPartOnceEvenWithThePoolBusy_data()
{
    QTest::addColumn<bool>("busy");
    QTest::newRow("free pool") << false;
    // Parts queued for a busy pool would never start while their caller
    // waits on them.
    QTest::newRow("every pool thread busy") << true;
}

void PoolDrawTest::everyPartOnceEvenWithThePoolBusy()
{
    QFETCH(bool, busy);
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore release;
    QSemaphore started;
    const int threads = pool->maxThreadCount();
    if (busy) {
        for (int i = 0; i < threads; ++i)
            pool->start([&] {
                started.release();
                release.acquire();
            });
        // Waits until the blockers are really running, so that no pool thread is left to take a
        // part.
        started.acquire(threads);
    }
    std::array<std::atomic<int>, 6> runs{};
    std::atomic<int> here = 0;
    QThread *caller = QThread::currentThread();
    drawPartsOnPool(int(runs.size()), [&](int part) {
        ++runs[part];
        here += QThread::currentThread() == caller;
    });
    // The blockers use both semaphores by reference, so they must finish before this function
    // returns.
    release.release(threads);
    pool->waitForDone();
    for (const std::atomic<int> &count : runs)
        QCOMPARE(count.load(), 1);
    if (busy)
        QCOMPARE(here.load(), int(runs.size()));
}

QTEST_MAIN(PoolDrawTest)
#include "PoolDrawTest.moc"
