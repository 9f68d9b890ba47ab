#include "Platform/CommandRecognizer.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace vellora;

namespace {

// A wrapper as users write them: it starts the real recogniser as a child
// and waits for it, so ending the wrapper alone leaves the child running.
const QByteArray wrapper = R"(#!/bin/sh
echo $$ > "$1.pid"
sleep 300 &
echo $! > "$1.child"
case "$2" in
final) printf '{"text": "好", "final": true}\n' ;;
malformed) echo 'not json' ;;
exit) exit 0 ;;
esac
wait
)";

// The numbers of the processes that are alive (not zombies) and, when group
// is given, belong to that process group.
QList<qint64> living(std::optional<qint64> group = std::nullopt, std::optional<qint64> pid = std::nullopt)
{
    QList<qint64> found;
    const QStringList names = pid ? QStringList{QString::number(*pid)}
                                  : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool numeric = false;
        const qint64 number = name.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(u"/proc/"_s + name + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid pgrp …"; the name may hold spaces.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || fields[0] == "Z")
            continue;
        if (!group || fields[2].toLongLong() == *group)
            found.append(number);
    }
    return found;
}

// The wrapper as an executable file in folder; empty when it cannot be written.
QString writeWrapper(const QTemporaryDir &folder)
{
    const QString program = folder.filePath(u"wrapper"_s);
    QFile file(program);
    if (!file.open(QIODevice::WriteOnly) || file.write(wrapper) != wrapper.size())
        return {};
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

qint64 readNumber(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

} // namespace

class CommandRecognizerTest : public QObject {
    Q_OBJECT
private slots:
    void wholeGroupEndsWithTheTurn_data();
    void wholeGroupEndsWithTheTurn();
    // Last: it runs and ends the application's event loop.
    void quitEndsAnOpenTurnAtOnce();
};

// However the turn ends, nothing the recogniser started outlives it.
void CommandRecognizerTest::wholeGroupEndsWithTheTurn_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("ending");
    QTest::newRow("cancelled") << u"wait"_s << u"cancel"_s;
    QTest::newRow("session dropped") << u"wait"_s << u"drop"_s;
    QTest::newRow("final words") << u"final"_s << u"none"_s;
    QTest::newRow("malformed output") << u"malformed"_s << u"none"_s;
    QTest::newRow("wrapper exits") << u"exit"_s << u"none"_s;
}

void CommandRecognizerTest::wholeGroupEndsWithTheTurn()
{
    QFETCH(QString, script);
    QFETCH(QString, ending);
    QTemporaryDir tmp;
    const QString program = writeWrapper(tmp);
    QVERIFY(!program.isEmpty());
    const QString stem = tmp.filePath(u"run"_s);

    CommandRecognizer recognizer({program, stem, script});
    QList<RecognitionResult> results;
    auto session = recognizer.startSession({}, [&](const RecognitionResult &r) { results.append(r); });
    QVERIFY(session);
    QTRY_VERIFY(readNumber(stem + u".child"_s) > 0);
    const qint64 leader = readNumber(stem + u".pid"_s);
    const qint64 child = readNumber(stem + u".child"_s);
    // A turn that ends by itself may already have ended the child.
    if (ending != u"none"_s)
        QVERIFY(!living(std::nullopt, child).isEmpty());
    const auto cleanup = qScopeGuard([child] {
        if (!living(std::nullopt, child).isEmpty())
            ::kill(pid_t(child), SIGKILL);
    });

    if (ending == u"cancel"_s)
        session->cancel();
    else if (ending == u"drop"_s)
        session.reset();
    else
        QTRY_VERIFY(!results.isEmpty());

    // TERM reaches the sleeping child at once; KILL would follow after a second.
    QTRY_VERIFY_WITH_TIMEOUT(living(std::nullopt, child).isEmpty(), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(living(leader), QList<qint64>{}, 3000);
    session.reset();
}

// A quit while the recogniser listens: its group goes on TERM, and the quit
// waits only as long as it takes to go, not the whole grace time, though
// the recogniser, our own child, is not reaped while the loop has ended.
void CommandRecognizerTest::quitEndsAnOpenTurnAtOnce()
{
    QTemporaryDir tmp;
    const QString program = writeWrapper(tmp);
    QVERIFY(!program.isEmpty());
    const QString stem = tmp.filePath(u"run"_s);
    CommandRecognizer recognizer({program, stem, u"wait"_s});
    auto session = recognizer.startSession({}, [](const RecognitionResult &) {});
    QVERIFY(session);
    QTRY_VERIFY(readNumber(stem + u".child"_s) > 0);
    const qint64 leader = readNumber(stem + u".pid"_s);

    QElapsedTimer clock;
    QTimer::singleShot(0, QCoreApplication::instance(), [&clock] {
        clock.start();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    const qint64 took = clock.elapsed();
    QCOMPARE(living(leader), QList<qint64>{});
    QVERIFY2(took < 500, qPrintable(QString::number(took)));
    session.reset();
}

QTEST_GUILESS_MAIN(CommandRecognizerTest)
#include "CommandRecognizerTest.moc"
