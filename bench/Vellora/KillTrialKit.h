#pragma once

// What the crash trials share: files with known bytes, a private home for
// the child processes, and the start of a child that is killed with SIGKILL
// a given time after it says it is ready.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

namespace killtrial {

// The one program of a trial: "child …" is the process that gets killed,
// "check" looks at what it left, anything else runs the trials with the
// arguments given.
template <class Child, class Check, class Trials>
int trialMain(int argc, char **argv, Child child, Check check, Trials trials)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("child"))
        return child(args.mid(1));
    if (args.value(0) == QLatin1String("check"))
        return check();
    return trials(args);
}

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray filler(int seed, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random{quint32(seed)};
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Hidden files and folders below folder: copies a move or a save left.
inline int hiddenLeftovers(const QString &folder)
{
    int count = 0;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.startsWith(u'.'))
            ++count;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += hiddenLeftovers(dir.filePath(name));
    return count;
}

inline QProcessEnvironment homeEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    return env;
}

// Runs this program again with args under home and returns its output
// lines. With killAfterMs at 0 or more, the child is killed that long after
// its first line; elapsed (when given) receives the time from that line to
// the end, so that it is the span a kill can land in.
inline QStringList run(const QString &home, const QStringList &args, int killAfterMs, qint64 *elapsed = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(homeEnvironment(home));
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    process.waitForStarted();
    QElapsedTimer clock;
    while (!process.canReadLine() && process.state() == QProcess::Running)
        process.waitForReadyRead(5);
    clock.start();
    if (killAfterMs >= 0) {
        QThread::usleep(ulong(killAfterMs) * 1000);
        process.kill();
    }
    process.waitForFinished(120000);
    if (elapsed)
        *elapsed = clock.elapsed();
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace killtrial
