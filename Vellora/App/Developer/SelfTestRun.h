#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <cstdio>

namespace vellora::SelfTestRun {

// Lets timers, animations and drawing happen for that long.
inline void wait(double seconds)
{
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One check line, at once, even when the output is a pipe.
inline void print(const QString &line)
{
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace vellora::SelfTestRun
