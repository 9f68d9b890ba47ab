#include "records/NoteRepository.h"

#include "records/FileError.h"
#include "records/FileOps.h"
#include "records/Inspirations.h"
#include "records/Todos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvero {

namespace {

const QString todosName = u"todos.json"_s;
const QString ideasName = u"inspirations"_s;
// What the target's own files were before a merge wrote them, kept until
// the move is finished so that a move put back leaves them as they were.
const QString todosBackup = u".todos.json.before-move"_s;
const QString ideasBackup = u".inspirations.json.before-move"_s;

// How the to-dos or the ideas go: not at all, whole (the target had none),
// or merged into the target's.
enum class Carry { none, move, merge };

// Everything a move is to do, decided before anything moves: enough to put
// it all back, or to finish it, after a crash.
struct Plan {
    QString from;
    QString to;
    QStringList notes;
    Carry todos = Carry::none;
    Carry ideas = Carry::none;
    QStringList audio; // recordings moved into the target's ideas by a merge
    bool targetHadIdeasFile = false;
    bool done = false; // everything moved; only finishing is left
};

QString ideasFile(const QString &root)
{
    return root + u'/' + ideasName + u"/inspirations.json"_s;
}

QString audioFolder(const QString &root)
{
    return root + u'/' + ideasName + u"/audio"_s;
}

QString ideasBackupFile(const QString &root)
{
    return root + u'/' + ideasName + u'/' + ideasBackup;
}

const QStringList carryNames{u"none"_s, u"move"_s, u"merge"_s};

QByteArray encode(const Plan &plan)
{
    return QJsonDocument(QJsonObject{{u"version"_s, 1},
                                     {u"from"_s, plan.from},
                                     {u"to"_s, plan.to},
                                     {u"notes"_s, QJsonArray::fromStringList(plan.notes)},
                                     {u"todos"_s, carryNames[int(plan.todos)]},
                                     {u"ideas"_s, carryNames[int(plan.ideas)]},
                                     {u"audio"_s, QJsonArray::fromStringList(plan.audio)},
                                     {u"targetHadIdeasFile"_s, plan.targetHadIdeasFile},
                                     {u"done"_s, plan.done}})
        .toJson();
}

std::optional<Plan> decode(const QByteArray &bytes)
{
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    Plan plan;
    plan.from = o.value(u"from"_s).toString();
    plan.to = o.value(u"to"_s).toString();
    const auto names = [&](const char16_t *key, QStringList &into) {
        for (const QJsonValue &value : o.value(QStringView(key)).toArray()) {
            if (!FileOps::isPlainName(value.toString()))
                return false;
            into.append(value.toString());
        }
        return true;
    };
    const qsizetype todos = carryNames.indexOf(o.value(u"todos"_s).toString());
    const qsizetype ideas = carryNames.indexOf(o.value(u"ideas"_s).toString());
    if (plan.from.isEmpty() || plan.to.isEmpty() || todos < 0 || ideas < 0 || !names(u"notes", plan.notes)
        || !names(u"audio", plan.audio))
        return std::nullopt;
    plan.todos = Carry(todos);
    plan.ideas = Carry(ideas);
    plan.targetHadIdeasFile = o.value(u"targetHadIdeasFile"_s).toBool();
    plan.done = o.value(u"done"_s).toBool();
    return plan;
}

void writeJournal(const QString &journal, const Plan &plan)
{
    FileOps::makeFolder(QFileInfo(journal).absolutePath());
    FileOps::writeAtomically(journal, encode(plan));
}

std::optional<Plan> readJournal(const QString &journal)
{
    try {
        return decode(FileOps::readRecord(journal, QFileInfo(journal).absolutePath(), FileOps::metadataCap));
    } catch (const FileError &) {
        return std::nullopt;
    }
}

Plan planMove(const QString &from, const QString &to, const QStringList &ids)
{
    Plan plan;
    plan.from = from;
    plan.to = to;
    for (const QString &id : ids)
        if (!FileOps::exists(to + u'/' + id))
            plan.notes.append(id);
    if (FileOps::exists(from + u'/' + todosName))
        plan.todos = FileOps::exists(to + u'/' + todosName) ? Carry::merge : Carry::move;
    if (FileOps::exists(from + u'/' + ideasName)) {
        plan.ideas = FileOps::exists(to + u'/' + ideasName) ? Carry::merge : Carry::move;
        if (plan.ideas == Carry::merge) {
            plan.targetHadIdeasFile = FileOps::exists(ideasFile(to));
            const QDir audio(audioFolder(from));
            for (const QString &name :
                 audio.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                if (!FileOps::exists(audioFolder(to) + u'/' + name))
                    plan.audio.append(name);
        }
    }
    return plan;
}

QString partialOf(const QString &backup)
{
    return backup + u".partial"_s;
}

// Keeps a copy of the target's file before a merge writes it. The copy gets
// its name only once whole: a backup cut short by a crash must never be put
// back over the file it was taken from.
void keepBackup(const QString &file, const QString &backup)
{
    for (const QString &stale : {backup, partialOf(backup)})
        if (FileOps::exists(stale))
            FileOps::removeItem(stale);
    FileOps::copyFile(file, partialOf(backup));
    FileOps::moveItem(partialOf(backup), backup);
}

void dropBackup(const QString &backup)
{
    for (const QString &path : {backup, partialOf(backup)})
        if (FileOps::exists(path))
            FileOps::removeItem(path);
}

void carry(const Plan &plan)
{
    for (const QString &id : plan.notes)
        FileOps::moveItem(plan.from + u'/' + id, plan.to + u'/' + id);
    if (plan.todos == Carry::move) {
        TodoRepository(plan.from).move(plan.to);
    } else if (plan.todos == Carry::merge) {
        keepBackup(plan.to + u'/' + todosName, plan.to + u'/' + todosBackup);
        TodoRepository(plan.from).mergeInto(plan.to);
    }
    if (plan.ideas == Carry::move) {
        InspirationRepository(plan.from).move(plan.to);
    } else if (plan.ideas == Carry::merge) {
        if (plan.targetHadIdeasFile)
            keepBackup(ideasFile(plan.to), ideasBackupFile(plan.to));
        InspirationRepository(plan.from).mergeInto(plan.to);
    }
}

// Puts one moved item back at from. A copy the target holds while the
// source is still there is what a move cut off by a crash left: the source
// is whole, the copy goes.
void putBack(const QString &from, const QString &to)
{
    const bool moved = FileOps::exists(to);
    if (moved && !FileOps::exists(from))
        FileOps::moveItem(to, from);
    else if (moved)
        FileOps::removeItem(to);
    FileOps::removeMoveLeftovers(from);
    FileOps::removeMoveLeftovers(to);
}

void restoreBackup(const QString &backup, const QString &file)
{
    if (FileOps::exists(backup))
        FileOps::moveReplacing(backup, file);
    dropBackup(backup);
}

// Undoes the plan, last step first; returns what could not be put back.
QStringList rollBack(const Plan &plan)
{
    QStringList stranded;
    const auto attempt = [&](const QString &path, const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &) {
            stranded.append(path);
        }
    };
    if (plan.ideas == Carry::merge) {
        for (const QString &name : plan.audio)
            attempt(audioFolder(plan.to) + u'/' + name,
                    [&] { putBack(audioFolder(plan.from) + u'/' + name, audioFolder(plan.to) + u'/' + name); });
        attempt(ideasFile(plan.to), [&] {
            if (plan.targetHadIdeasFile)
                restoreBackup(ideasBackupFile(plan.to), ideasFile(plan.to));
            else if (FileOps::exists(ideasFile(plan.to)))
                FileOps::removeItem(ideasFile(plan.to));
        });
    } else if (plan.ideas == Carry::move) {
        attempt(plan.to + u'/' + ideasName, [&] { putBack(plan.from + u'/' + ideasName, plan.to + u'/' + ideasName); });
    }
    if (plan.todos == Carry::merge)
        attempt(plan.to + u'/' + todosName,
                [&] { restoreBackup(plan.to + u'/' + todosBackup, plan.to + u'/' + todosName); });
    else if (plan.todos == Carry::move)
        attempt(plan.to + u'/' + todosName, [&] { putBack(plan.from + u'/' + todosName, plan.to + u'/' + todosName); });
    for (qsizetype i = plan.notes.size() - 1; i >= 0; --i)
        attempt(plan.to + u'/' + plan.notes[i],
                [&] { putBack(plan.from + u'/' + plan.notes[i], plan.to + u'/' + plan.notes[i]); });
    return stranded;
}

// The old folder's merged files leave once the new folder is in use.
void finish(const Plan &plan)
{
    if (plan.todos == Carry::merge) {
        if (FileOps::exists(plan.from + u'/' + todosName))
            FileOps::moveToTrash(plan.from + u'/' + todosName);
        dropBackup(plan.to + u'/' + todosBackup);
    }
    if (plan.ideas == Carry::merge) {
        if (FileOps::exists(plan.from + u'/' + ideasName))
            InspirationRepository(plan.from).finishMerge(plan.to);
        dropBackup(ideasBackupFile(plan.to));
    }
    for (const QString &id : plan.notes)
        FileOps::removeMoveLeftovers(plan.from + u'/' + id);
}

} // namespace

NoteRepository::MoveError::MoveError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

int NoteRepository::moveAll(const QString &target, const QString &journal) const
{
    // Canonical paths: the same folder reached through a link or a detour
    // must be recognised, or its notes would be "moved" onto themselves.
    const QString from = FileOps::canonicalPath(m_root);
    const QString to = FileOps::canonicalPath(target);
    if (from == to)
        return 0;
    if (to.startsWith(from == u"/"_s ? from : from + u'/'))
        throw StorageError(StorageError::Kind::NestedFolder);
    FileOps::makeFolder(to);

    Plan plan = planMove(from, to, noteIDs());
    try {
        if (!journal.isEmpty())
            writeJournal(journal, plan);
        carry(plan);
        if (!journal.isEmpty()) {
            plan.done = true;
            writeJournal(journal, plan);
        }
    } catch (const std::exception &error) {
        const QStringList stranded = rollBack(plan);
        if (stranded.isEmpty() && !journal.isEmpty())
            QFile::remove(journal);
        if (stranded.isEmpty())
            throw MoveError(u"纪要目录没有移动，所有内容都还在原目录“"_s + from + u"”："_s + messageOf(error));
        throw MoveError(u"纪要目录没有移动："_s + messageOf(error) + u"；这些没能放回原目录，还在新目录里："_s
                        + stranded.join(u"、"_s));
    }
    if (journal.isEmpty())
        finish(plan);
    return int(plan.notes.size());
}

NoteRepository::MoveRecovery NoteRepository::recoverMove(const QString &journal)
{
    MoveRecovery recovery;
    if (!FileOps::exists(journal))
        return recovery;
    const std::optional<Plan> plan = readJournal(journal);
    if (!plan) {
        // Torn before the move began (the journal is written before anything
        // moves): there is nothing to put back.
        QFile::remove(journal);
        return recovery;
    }
    recovery.from = plan->from;
    recovery.to = plan->to;
    if (plan->done) {
        recovery.outcome = MoveRecovery::Outcome::finished;
        recovery.message = u"上次移动纪要目录时程序中断，内容已全部移到“"_s + plan->to + u"”，现在使用这个目录"_s;
        return recovery;
    }
    recovery.outcome = MoveRecovery::Outcome::rolledBack;
    const QStringList stranded = rollBack(*plan);
    if (stranded.isEmpty()) {
        QFile::remove(journal);
        recovery.message = u"上次移动纪要目录时程序中断，移动没有完成：已移过去的内容都放回了原目录“"_s + plan->from
            + u"”，仍使用原目录"_s;
    } else {
        recovery.message = u"上次移动纪要目录时程序中断，移动没有完成；这些没能放回原目录“"_s + plan->from
            + u"”，还在新目录里："_s + stranded.join(u"、"_s);
    }
    return recovery;
}

void NoteRepository::finishMove(const QString &journal)
{
    if (const std::optional<Plan> plan = readJournal(journal); plan && plan->done)
        finish(*plan);
    QFile::remove(journal);
}

} // namespace halvero
