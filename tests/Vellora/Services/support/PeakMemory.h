#pragma once

#include <QFile>
#include <QRegularExpression>

// The process's resident memory and its peak since the last reset: what a
// reader that buffers without bound costs, whatever its speed.
namespace PeakMemory {

// A "Vm…: N kB" line of /proc/self/status in bytes, or -1.
inline qint64 field(const QString &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(name + QStringLiteral(":\\s*(\\d+) kB"));
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

// Starts a new peak; false where the kernel does not allow it.
inline bool reset()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

inline qint64 peak() { return field(QStringLiteral("VmHWM")); }
inline qint64 now() { return field(QStringLiteral("VmRSS")); }

} // namespace PeakMemory
