#include "SelfTestKit.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace vellora::SelfTest {

void wait(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

bool check(bool passed, const QString &label, const QString &detail)
{
    QString line = (passed ? QStringLiteral("✔ ") : QStringLiteral("✘ ")) + label;
    if (!detail.isEmpty())
        line += u' ' + detail;
    line += u'\n';
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
    return passed;
}

} // namespace vellora::SelfTest
