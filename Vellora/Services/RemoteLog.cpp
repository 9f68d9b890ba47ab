/*
 * Appends lines to a log file under the user's state directory, opening and closing it for each
 * line.
 */
#include "Services/RemoteLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vellora::RemoteLog {

QString path()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rules have relative paths ignored, so they fall back like an unset variable.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + u"/.local/state"_s;
    return state + u"/Vellora/remote.log"_s;
}

void write(const QString &line)
{
    const QString file = path();
    const QByteArray text =
        (QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u' ' + line + u'\n').toUtf8();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A missing file has size 0. The size is tested before writing, so the last line may pass the
    // limit.
    if (QFileInfo(file).size() > 200000)
        QFile::remove(file);
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write(text);
}

} // namespace vellora::RemoteLog
