/*
 * Turns starting at login on and off by writing, reading and deleting one desktop file in the
 * user's configuration folder. All three operations take the file's place from path(), so they
 * speak of the same entry. Nothing is cached: a change made outside the program shows at the next
 * isEnabled().
 */
#include "Platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace vellora::LoginItem {

QString path()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(u"autostart/vellora.desktop"_s);
}

bool isEnabled()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the main group counts; a Hidden key of an action group does not.
    bool inMain = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMain = line == u"[Desktop Entry]"_s;
            continue;
        }
        if (!inMain)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // The first Hidden key of the main group decides: "Hidden = true" gives false, any other
        // value true.
        if (equals > 0 && line.left(equals).trimmed() == u"Hidden"_s)
            return line.mid(equals + 1).trimmed() != u"true"_s;
    }
    return true;
}

QString execArgument(const QString &argument)
{
    // Inside double quotes the Exec rules escape these four with a
    // backslash; "%" would start a field code.
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // The whole value is a string of the file, where a backslash is
    // itself escaped.
    quoted.replace(u"\\"_s, u"\\\\"_s);
    // Thus a$b leaves the loop as a\$b and is returned as "a\\$b", quotes included; a single
    // backslash ends up as four.
    return quoted;
}

std::optional<QString> enable(const QString &program)
{
    const QString absolute = QFileInfo(program).absoluteFilePath();
    // A line break would end the Exec line early and leave the rest of the path as a line of its
    // own.
    if (absolute.contains(u'\n') || absolute.contains(u'\r'))
        return u"程序路径里有换行，无法写入自动启动项"_s;
    const QString target = path();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return u"无法创建文件夹："_s + QFileInfo(target).absolutePath();
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return u"无法写入自动启动项："_s + file.errorString();
    const QString entry = u"[Desktop Entry]\nType=Application\nName=澜序\nIcon=vellora\nExec="_s
                          + execArgument(absolute) + u"\n"_s;
    const QByteArray bytes = entry.toUtf8();
    // QSaveFile replaces the old entry only at commit(), so a failed write leaves it as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return u"无法写入自动启动项："_s + file.errorString();
    return std::nullopt;
}

std::optional<QString> disable()
{
    const QString target = path();
    // No entry already means disabled, so this counts as success.
    if (!QFileInfo::exists(target))
        return std::nullopt;
    QFile file(target);
    if (!file.remove())
        return u"无法删除自动启动项："_s + file.errorString();
    return std::nullopt;
}

} // namespace vellora::LoginItem
