#pragma once

#include <QFile>

// What the process has read from files and sockets so far, in bytes (-1
// where the kernel does not say): a decode that should not have happened
// shows here, however fast it was.
inline qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
