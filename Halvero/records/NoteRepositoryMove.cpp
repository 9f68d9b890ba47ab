#include "records/NoteRepository.h"

#include "records/FileError.h"
#include "records/FileOps.h"
#include "records/FolderMove.h"
#include "records/Inspirations.h"
#include "records/Todos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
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

// What the minutes carry beyond their record folders, decided before
// anything moves and kept in the journal: enough to put it back, or to
// finish it, after a crash.
struct Carried {
    Carry todos = Carry::none;
    Carry ideas = Carry::none;
    QStringList audio; // recordings moved into the target's ideas by a merge
    bool targetHadIdeasFile = false;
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

QJsonObject encode(const Carried &carried)
{
    return QJsonObject{{u"todos"_s, carryNames[int(carried.todos)]},
                       {u"ideas"_s, carryNames[int(carried.ideas)]},
                       {u"audio"_s, QJsonArray::fromStringList(carried.audio)},
                       {u"targetHadIdeasFile"_s, carried.targetHadIdeasFile}};
}

std::optional<Carried> decode(const QJsonObject &o)
{
    Carried carried;
    const qsizetype todos = carryNames.indexOf(o.value(u"todos"_s).toString());
    const qsizetype ideas = carryNames.indexOf(o.value(u"ideas"_s).toString());
    if (todos < 0 || ideas < 0)
        return std::nullopt;
    for (const QJsonValue &value : o.value(u"audio"_s).toArray()) {
        if (!FileOps::isPlainName(value.toString()))
            return std::nullopt;
        carried.audio.append(value.toString());
    }
    carried.todos = Carry(todos);
    carried.ideas = Carry(ideas);
    carried.targetHadIdeasFile = o.value(u"targetHadIdeasFile"_s).toBool();
    return carried;
}

FolderMove::Plan planMove(const QString &from, const QString &to, const QStringList &ids)
{
    FolderMove::Plan plan;
    plan.from = from;
    plan.to = to;
    // Ids equal but for case are one folder where the target ignores case.
    QSet<QString> taken = FileOps::namesIgnoringCase(to);
    for (const QString &id : ids) {
        if (taken.contains(id.toCaseFolded()) || FileOps::exists(to + u'/' + id))
            continue;
        taken.insert(id.toCaseFolded());
        plan.steps.append({id, id});
    }
    Carried carried;
    if (FileOps::exists(from + u'/' + todosName))
        carried.todos = FileOps::exists(to + u'/' + todosName) ? Carry::merge : Carry::move;
    if (FileOps::exists(from + u'/' + ideasName)) {
        carried.ideas = FileOps::exists(to + u'/' + ideasName) ? Carry::merge : Carry::move;
        if (carried.ideas == Carry::merge) {
            carried.targetHadIdeasFile = FileOps::exists(ideasFile(to));
            const QDir audio(audioFolder(from));
            for (const QString &name :
                 audio.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                if (!FileOps::exists(audioFolder(to) + u'/' + name))
                    carried.audio.append(name);
        }
    }
    plan.extra = encode(carried);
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

void carry(const FolderMove::Plan &plan)
{
    const Carried carried = decode(plan.extra).value_or(Carried{});
    if (carried.todos == Carry::move) {
        TodoRepository(plan.from).move(plan.to);
    } else if (carried.todos == Carry::merge) {
        keepBackup(plan.to + u'/' + todosName, plan.to + u'/' + todosBackup);
        TodoRepository(plan.from).mergeInto(plan.to);
    }
    if (carried.ideas == Carry::move) {
        InspirationRepository(plan.from).move(plan.to);
    } else if (carried.ideas == Carry::merge) {
        if (carried.targetHadIdeasFile)
            keepBackup(ideasFile(plan.to), ideasBackupFile(plan.to));
        InspirationRepository(plan.from).mergeInto(plan.to);
    }
}

void restoreBackup(const QString &backup, const QString &file)
{
    if (FileOps::exists(backup))
        FileOps::moveReplacing(backup, file);
    dropBackup(backup);
}

// Undoes the carrying of the to-dos and ideas, last first; returns what
// could not be put back.
QStringList rollBack(const FolderMove::Plan &plan)
{
    const Carried carried = decode(plan.extra).value_or(Carried{});
    QStringList stranded;
    const auto attempt = [&](const QString &path, const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &) {
            stranded.append(path);
        }
    };
    if (carried.ideas == Carry::merge) {
        for (const QString &name : carried.audio)
            attempt(audioFolder(plan.to) + u'/' + name, [&] {
                FolderMove::putBack(audioFolder(plan.from) + u'/' + name, audioFolder(plan.to) + u'/' + name);
            });
        attempt(ideasFile(plan.to), [&] {
            if (carried.targetHadIdeasFile)
                restoreBackup(ideasBackupFile(plan.to), ideasFile(plan.to));
            else if (FileOps::exists(ideasFile(plan.to)))
                FileOps::removeItem(ideasFile(plan.to));
        });
    } else if (carried.ideas == Carry::move) {
        attempt(plan.to + u'/' + ideasName,
                [&] { FolderMove::putBack(plan.from + u'/' + ideasName, plan.to + u'/' + ideasName); });
    }
    if (carried.todos == Carry::merge)
        attempt(plan.to + u'/' + todosName,
                [&] { restoreBackup(plan.to + u'/' + todosBackup, plan.to + u'/' + todosName); });
    else if (carried.todos == Carry::move)
        attempt(plan.to + u'/' + todosName,
                [&] { FolderMove::putBack(plan.from + u'/' + todosName, plan.to + u'/' + todosName); });
    return stranded;
}

// The old folder's merged files leave once the new folder is in use.
void finish(const FolderMove::Plan &plan)
{
    const Carried carried = decode(plan.extra).value_or(Carried{});
    if (carried.todos == Carry::merge) {
        if (FileOps::exists(plan.from + u'/' + todosName))
            FileOps::moveToTrash(plan.from + u'/' + todosName);
        dropBackup(plan.to + u'/' + todosBackup);
    }
    if (carried.ideas == Carry::merge) {
        if (FileOps::exists(plan.from + u'/' + ideasName))
            InspirationRepository(plan.from).finishMerge(plan.to);
        dropBackup(ideasBackupFile(plan.to));
    }
}

const FolderMove::Kind &minutes()
{
    static const FolderMove::Kind kind{u"纪要目录"_s, carry, rollBack, finish,
                                       [](const QJsonObject &o) { return decode(o).has_value(); }};
    return kind;
}

} // namespace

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

    FolderMove::Plan plan = planMove(from, to, noteIDs());
    FolderMove::run(plan, journal, minutes());
    return int(plan.steps.size());
}

NoteRepository::MoveRecovery NoteRepository::recoverMove(const QString &journal, const QString &inUse)
{
    return FolderMove::recover(journal, inUse, minutes());
}

void NoteRepository::finishMove(const QString &journal)
{
    FolderMove::finish(journal, minutes());
}

} // namespace halvero
