#include "Support/FreedMemory.h"

#include <QFile>
#include <QtTest>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vellora;

namespace {

// The process's anonymous resident memory in MB.
double anonymousMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

} // namespace

class FreedMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void largeBlocksStayMappedAfterALargerOneIsFreed();
    void freedSmallBlocksLeaveTheResidentSize();
};

void FreedMemoryTest::initTestCase()
{
#ifdef __SANITIZE_ADDRESS__
    // The address sanitizer brings its own allocator, which neither takes
    // glibc's tuning nor hands freed blocks back through it.
    QSKIP("glibc's allocator is replaced by the address sanitizer's");
#endif
}

// Left to itself glibc would serve the second block from a heap, having
// raised its bound to the first block's size when that was freed.
void FreedMemoryTest::largeBlocksStayMappedAfterALargerOneIsFreed()
{
    mapLargeBlocks();
    void *photograph = std::malloc(8 << 20);
    QVERIFY(photograph);
    std::free(photograph);
    const size_t mappedBefore = mallinfo2().hblkhd;
    void *frame = std::malloc(1 << 20);
    QVERIFY(frame);
    QVERIFY(mallinfo2().hblkhd >= mappedBefore + (1 << 20));
    std::free(frame);
    QCOMPARE(mallinfo2().hblkhd, mappedBefore);
}

// 48 MB of small blocks, all freed but the last, which keeps the heap's top
// in use so that nothing is handed back on its own.
void FreedMemoryTest::freedSmallBlocksLeaveTheResidentSize()
{
    std::vector<char *> blocks;
    for (int i = 0; i < 48 * 1024; ++i) {
        blocks.push_back(static_cast<char *>(std::malloc(1000)));
        std::memset(blocks.back(), 1, 1000);
    }
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
        std::free(blocks[i]);
    const double before = anonymousMegabytes();
    returnFreedMemory();
    const double after = anonymousMegabytes();
    std::free(blocks.back());
    QVERIFY2(before - after > 30, qPrintable(QStringLiteral("%1 MB → %2 MB").arg(before).arg(after)));
}

QTEST_GUILESS_MAIN(FreedMemoryTest)
#include "FreedMemoryTest.moc"
