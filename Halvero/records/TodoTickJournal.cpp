/*
 * Stores the pending ticks as one JSON record under the root folder and reads them back. Each save
 * replaces the whole list, so a caller that adds or settles one tick must pass all the others too.
 * Reading is lenient, skipping entries it cannot use, while a failed removal is reported by an
 * exception.
 */
#include "records/TodoTickJournal.h"

#include "records/FileError.h"
#include "records/FileOps.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvero {

TodoTickJournal::TodoTickJournal(QString root) : m_root(std::move(root)) {}

QString TodoTickJournal::file() const
{
    return QDir(m_root).filePath(fileName);
}

QList<PendingTick> TodoTickJournal::load() const
{
    QByteArray bytes;
    try {
        bytes = FileOps::readRecord(file(), m_root, FileOps::metadataCap);
    } catch (const FileError &) {
        return {};
    }
    QList<PendingTick> ticks;
    // Malformed JSON or a missing list falls through these calls as empty values and ends as no
    // ticks.
    const QJsonArray list = QJsonDocument::fromJson(bytes).object().value(u"ticks"_s).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject o = value.toObject();
        PendingTick tick{o.value(u"todo"_s).toString(), o.value(u"note"_s).toString(), o.value(u"text"_s).toString(),
                         o.value(u"done"_s).toBool(), o.value(u"lineWas"_s).toBool()};
        // toBool() turns a missing flag into false, so the raw values are checked: a guessed state
        // could otherwise be written into the minutes.
        if (!tick.todoID.isEmpty() && !tick.noteID.isEmpty() && o.value(u"done"_s).isBool()
            && o.value(u"lineWas"_s).isBool())
            ticks.append(tick);
    }
    return ticks;
}

void TodoTickJournal::save(const QList<PendingTick> &ticks) const
{
    if (ticks.isEmpty()) {
        // A file that is already gone counts as success; QFile::remove alone would report it as a
        // failure.
        if (FileOps::exists(file()) && !QFile::remove(file()))
            throw FileError(FileError::Kind::write, file());
        return;
    }
    QJsonArray list;
    for (const PendingTick &tick : ticks)
        list.append(QJsonObject{{u"todo"_s, tick.todoID},
                                {u"note"_s, tick.noteID},
                                {u"text"_s, tick.text},
                                {u"done"_s, tick.done},
                                {u"lineWas"_s, tick.lineWas}});
    FileOps::writeRecord(file(), QJsonDocument(QJsonObject{{u"version"_s, 1}, {u"ticks"_s, list}}).toJson(), m_root);
}

} // namespace halvero
