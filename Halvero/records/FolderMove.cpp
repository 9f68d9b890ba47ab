#include "records/FolderMove.h"

#include "records/FileError.h"
#include "records/FileOps.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace halvero {

namespace {

bool isRelativePath(const QString &path)
{
    const QStringList parts = path.split(u'/');
    return std::all_of(parts.cbegin(), parts.cend(), [](const QString &part) { return FileOps::isPlainName(part); });
}

QByteArray encode(const FolderMove::Plan &plan)
{
    QJsonArray steps;
    for (const FolderMove::Step &step : plan.steps)
        steps.append(QJsonArray{step.from, step.to});
    QJsonObject o = plan.extra;
    o.insert(u"version"_s, 2);
    o.insert(u"from"_s, plan.from);
    o.insert(u"to"_s, plan.to);
    o.insert(u"steps"_s, steps);
    o.insert(u"done"_s, plan.done);
    return QJsonDocument(o).toJson();
}

std::optional<FolderMove::Plan> decode(const QByteArray &bytes, const FolderMove::Kind &kind)
{
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    FolderMove::Plan plan;
    plan.from = o.value(u"from"_s).toString();
    plan.to = o.value(u"to"_s).toString();
    if (o.contains(u"steps"_s)) {
        for (const QJsonValue &value : o.value(u"steps"_s).toArray()) {
            const QJsonArray pair = value.toArray();
            plan.steps.append({pair.at(0).toString(), pair.at(1).toString()});
        }
    } else {
        // Journals written before items could be renamed on the way list
        // the minutes' record folders alone.
        for (const QJsonValue &value : o.value(u"notes"_s).toArray())
            plan.steps.append({value.toString(), value.toString()});
    }
    const bool stepsReadable = std::all_of(plan.steps.cbegin(), plan.steps.cend(), [](const FolderMove::Step &step) {
        return isRelativePath(step.from) && isRelativePath(step.to);
    });
    if (plan.from.isEmpty() || plan.to.isEmpty() || !stepsReadable || (kind.readable && !kind.readable(o)))
        return std::nullopt;
    plan.extra = o;
    plan.done = o.value(u"done"_s).toBool();
    return plan;
}

void writeJournal(const QString &journal, const FolderMove::Plan &plan)
{
    FileOps::makeFolder(QFileInfo(journal).absolutePath());
    FileOps::writeAtomically(journal, encode(plan));
}

std::optional<FolderMove::Plan> readJournal(const QString &journal, const FolderMove::Kind &kind)
{
    try {
        return decode(FileOps::readRecord(journal, QFileInfo(journal).absolutePath(), FileOps::metadataCap), kind);
    } catch (const FileError &) {
        return std::nullopt;
    }
}

// Undoes the first taken steps of the plan, last first; returns what could
// not be put back.
QStringList rollBack(const FolderMove::Plan &plan, const FolderMove::Kind &kind, qsizetype taken)
{
    QStringList stranded = kind.rollBack ? kind.rollBack(plan) : QStringList();
    // Which item each target name reaches, before anything goes back. Where
    // the target folds names in a way the plan did not foresee (another
    // normalisation, a short name), a later step's name may reach an
    // earlier step's item, which may even hold the same bytes as the later
    // step's source: that is never the later step's copy.
    QHash<std::pair<dev_t, ino_t>, qsizetype> first;
    QList<std::optional<std::pair<dev_t, ino_t>>> reached(taken);
    for (qsizetype i = 0; i < taken; ++i) {
        struct stat st;
        if (::lstat(QFile::encodeName(FolderMove::path(plan.to, plan.steps[i].to)).constData(), &st) != 0)
            continue;
        reached[i] = std::pair(st.st_dev, st.st_ino);
        first.insert(*reached[i], std::min(first.value(*reached[i], i), i));
    }
    QStringList kept;
    for (qsizetype i = taken - 1; i >= 0; --i) {
        const QString to = FolderMove::path(plan.to, plan.steps[i].to);
        const QString from = FolderMove::path(plan.from, plan.steps[i].from);
        if (reached[i] && first.value(*reached[i]) < i && FileOps::exists(from))
            continue;
        try {
            FolderMove::putBack(from, to);
        } catch (const std::exception &) {
            kept.append(to);
        }
    }
    // Where the target ignores case, a kept item may have been another
    // step's, which that step has put back since.
    for (const QString &path : std::as_const(kept))
        if (FileOps::exists(path))
            stranded.append(path);
    return stranded;
}

void finishPlan(const FolderMove::Plan &plan, const FolderMove::Kind &kind)
{
    if (kind.finish)
        kind.finish(plan);
    for (const FolderMove::Step &step : plan.steps)
        FileOps::removeMoveLeftovers(FolderMove::path(plan.from, step.from));
}

// The folder's name inside a sentence: a Latin word at its start keeps a
// space from the Chinese before it.
QString named(const QString &name)
{
    return !name.isEmpty() && name.at(0).unicode() < 0x80 ? u' ' + name : name;
}

} // namespace

FolderMove::Error::Error(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

QString FolderMove::path(const QString &folder, const QString &relative)
{
    return folder + u'/' + relative;
}

void FolderMove::putBack(const QString &from, const QString &to)
{
    const bool moved = FileOps::exists(to);
    if (moved && !FileOps::exists(from)) {
        FileOps::moveItem(to, from);
    } else if (moved) {
        // Only a copy that holds what the source holds is this move's: on a
        // target that ignores case the name may reach another item, perhaps
        // the only copy of another note.
        if (!FileOps::sameContents(from, to))
            throw FileError(FileError::Kind::move, to);
        FileOps::removeItem(to);
    }
    FileOps::removeMoveLeftovers(from);
    FileOps::removeMoveLeftovers(to);
}

void FolderMove::run(Plan &plan, const QString &journal, const Kind &kind)
{
    // Steps that have moved; a step that fails moves nothing (FileOps), and
    // a step never tried must not be put back: where the target ignores
    // case its name may already be another step's item.
    qsizetype moved = 0;
    try {
        if (!journal.isEmpty())
            writeJournal(journal, plan);
        for (const Step &step : std::as_const(plan.steps)) {
            const QString to = path(plan.to, step.to);
            FileOps::makeFolder(QFileInfo(to).absolutePath());
            FileOps::moveItem(path(plan.from, step.from), to);
            ++moved;
        }
        if (kind.carry)
            kind.carry(plan);
        if (!journal.isEmpty()) {
            plan.done = true;
            writeJournal(journal, plan);
        }
    } catch (const std::exception &error) {
        plan.done = false;
        const QStringList stranded = rollBack(plan, kind, moved);
        if (stranded.isEmpty() && !journal.isEmpty())
            QFile::remove(journal);
        if (stranded.isEmpty())
            throw Error(kind.name + u"没有移动，所有内容都还在原目录“"_s + plan.from + u"”："_s + messageOf(error));
        throw Error(kind.name + u"没有移动："_s + messageOf(error) + u"；这些没能放回原目录，还在新目录里："_s
                    + stranded.join(u"、"_s));
    }
    if (journal.isEmpty())
        finishPlan(plan, kind);
}

QString FolderMove::setAsidePath(const QString &journal)
{
    return journal + u".set-aside"_s;
}

FolderMove::Recovery FolderMove::recover(const QString &journal, const QString &inUse, const Kind &kind)
{
    Recovery recovery;
    if (!FileOps::exists(journal))
        return recovery;
    const std::optional<Plan> plan = readJournal(journal, kind);
    if (!plan) {
        // Torn before the move began (the journal is written whole before
        // anything moves): there is nothing to put back.
        QFile::remove(journal);
        return recovery;
    }
    recovery.from = plan->from;
    recovery.to = plan->to;
    // A journal of this kind always names the folder in use: the old one
    // until the switch, the new one after it. One that does not was written
    // for other folders (or tampered with), and acting on it would move or
    // remove files that have nothing to do with this move.
    const QString current = FileOps::canonicalPath(inUse);
    if (FileOps::canonicalPath(plan->from) != current && FileOps::canonicalPath(plan->to) != current) {
        recovery.outcome = Recovery::Outcome::setAside;
        QString kept = setAsidePath(journal);
        try {
            FileOps::moveReplacing(journal, kept);
        } catch (const std::exception &) {
            kept = journal; // looked at again, and reported again, at the next start
        }
        recovery.message = u"发现一份移动"_s + named(kind.name) + u"的记录，它说的目录“"_s + plan->from + u"”和“"_s
            + plan->to + u"”都不是现在使用的“"_s + inUse + u"”，所以没有按它移动或删除任何文件，仍使用“"_s + inUse
            + u"”；这份记录已放到一边："_s + kept;
        return recovery;
    }
    const QString moving = u"上次移动"_s + named(kind.name) + u"时程序中断，"_s;
    if (plan->done) {
        recovery.outcome = Recovery::Outcome::finished;
        recovery.message = moving + u"内容已全部移到“"_s + plan->to + u"”，现在使用这个目录"_s;
        return recovery;
    }
    recovery.outcome = Recovery::Outcome::rolledBack;
    const QStringList stranded = rollBack(*plan, kind, plan->steps.size());
    if (stranded.isEmpty()) {
        QFile::remove(journal);
        recovery.message = moving + u"移动没有完成：已移过去的内容都放回了原目录“"_s + plan->from + u"”，仍使用原目录"_s;
    } else {
        recovery.message = moving + u"移动没有完成；这些没能放回原目录“"_s + plan->from + u"”，还在新目录里："_s
            + stranded.join(u"、"_s);
    }
    return recovery;
}

void FolderMove::finish(const QString &journal, const Kind &kind)
{
    if (const std::optional<Plan> plan = readJournal(journal, kind); plan && plan->done)
        finishPlan(*plan, kind);
    QFile::remove(journal);
}

} // namespace halvero
