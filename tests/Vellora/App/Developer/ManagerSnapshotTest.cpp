/*
 * Checks the memory figure read from a process status file: RssAnon plus RssShmem in megabytes, or
 * -1 if it cannot be worked out. Made-up files cover the parsing, and the running process the
 * default path.
 */
#include "App/Developer/ManagerSnapshot.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

class ManagerSnapshotTest : public QObject {
    Q_OBJECT

private slots:
    void memoryFromStatus_data();
    void memoryFromStatus();
    void memoryOfThisProcess();
};

void ManagerSnapshotTest::memoryFromStatus_data()
{
    QTest::addColumn<QByteArray>("status"); // empty: no file at all
    QTest::addColumn<double>("expected");

    // VmRSS is a decoy: taken by mistake, it would give about 976.6.
    const QByteArray head = "Name:\tvellora\nVmRSS:\t  999999 kB\n";
    // (10240 + 2048) / 1024 = 12; RssFile is left out of the sum.
    QTest::newRow("anon and shmem") << head + "RssAnon:\t   10240 kB\nRssFile:\t 50000 kB\nRssShmem:\t    2048 kB\n"
                                    << 12.0;
    QTest::newRow("fractions of a MB") << head + "RssAnon:\t 512 kB\nRssShmem:\t 0 kB\n" << 0.5;
    QTest::newRow("no shmem line") << head + "RssAnon:\t 10240 kB\n" << -1.0;
    QTest::newRow("not a number") << head + "RssAnon:\t lots kB\nRssShmem:\t 0 kB\n" << -1.0;
    QTest::newRow("other unit") << head + "RssAnon:\t 10 MB\nRssShmem:\t 0 kB\n" << -1.0;
    QTest::newRow("unreadable") << QByteArray() << -1.0;
}

void ManagerSnapshotTest::memoryFromStatus()
{
    QFETCH(QByteArray, status);
    QFETCH(double, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"status"_s);
    // The inner scope closes the file, so its content is written out before memoryMB() reads it.
    if (!status.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(status);
    }
    QCOMPARE(ManagerSnapshot::memoryMB(path), expected);
}

// Above 0 also rules out the -1 for failure.
void ManagerSnapshotTest::memoryOfThisProcess()
{
    // A live process always has anonymous pages of its own.
    QVERIFY(ManagerSnapshot::memoryMB() > 0);
}

QTEST_GUILESS_MAIN(ManagerSnapshotTest)
#include "ManagerSnapshotTest.moc"
