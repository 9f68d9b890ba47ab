#include "records/Todos.h"

#include "command/Calendar.h"
#include "records/FileError.h"
#include "records/FileOps.h"
#include "records/JsonWriter.h"
#include "records/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <mutex>

#include <sys/stat.h>

namespace halvero {

QString rawValue(TodoOwner owner)
{
    return owner == TodoOwner::others ? QStringLiteral("others") : QStringLiteral("me");
}

std::optional<TodoOwner> todoOwnerFromRawValue(const QString &raw)
{
    for (TodoOwner owner : allTodoOwners) {
        if (rawValue(owner) == raw)
            return owner;
    }
    return std::nullopt;
}

bool TodoItem::isOverdue(const QDateTime &now, const Calendar &calendar) const
{
    if (done || !due)
        return false;
    if (dueHasTime)
        return *due < now;
    return calendar.startOfDay(*due) < calendar.startOfDay(now);
}

void TodoItem::setDone(bool isDone, const QDateTime &at)
{
    done = isDone;
    completed = isDone ? std::optional<QDateTime>(at) : std::nullopt;
}

TodoDraft::TodoDraft(QString title, TodoOwner owner, std::optional<QString> assignee, std::optional<QDateTime> due,
                     bool dueHasTime, std::optional<qint64> index)
    : id(QUuid::createUuid())
    , title(std::move(title))
    , owner(owner)
    , assignee(std::move(assignee))
    , due(std::move(due))
    , dueHasTime(dueHasTime)
    , index(index)
{
}

TodoItem TodoDraft::makeItem(const QDateTime &created, const std::optional<TodoSource> &source) const
{
    TodoItem item;
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    item.title = title;
    item.owner = owner;
    item.assignee = owner == TodoOwner::others ? assignee : std::nullopt;
    item.created = created;
    item.due = due;
    item.dueHasTime = due ? dueHasTime : false;
    item.done = false;
    item.source = source;
    return item;
}

namespace {

// Strict readers: a key of the wrong JSON type fails the whole file, as a
// missing required key does; only the optional keys may be missing or null.
struct Reader {
    const QJsonObject &object;
    bool ok = true;

    QString string(QLatin1StringView key)
    {
        const QJsonValue v = object.value(key);
        if (!v.isString())
            ok = false;
        return v.toString();
    }
    bool boolean(QLatin1StringView key)
    {
        const QJsonValue v = object.value(key);
        if (!v.isBool())
            ok = false;
        return v.toBool();
    }
    QDateTime date(QLatin1StringView key)
    {
        const QJsonValue v = object.value(key);
        std::optional<QDateTime> d = v.isString() ? IsoDate::parse(v.toString()) : std::nullopt;
        if (!d)
            ok = false;
        return d.value_or(QDateTime());
    }
    bool absent(QLatin1StringView key) const
    {
        const QJsonValue v = object.value(key);
        return v.isUndefined() || v.isNull();
    }
    std::optional<QString> optionalString(QLatin1StringView key)
    {
        return absent(key) ? std::nullopt : std::optional<QString>(string(key));
    }
    std::optional<QDateTime> optionalDate(QLatin1StringView key)
    {
        return absent(key) ? std::nullopt : std::optional<QDateTime>(date(key));
    }
};

std::optional<TodoSource> readSource(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Reader r{object};
    TodoSource source{r.string(QLatin1StringView("noteID")), r.string(QLatin1StringView("noteTitle")),
                      r.string(QLatin1StringView("text"))};
    return r.ok ? std::optional<TodoSource>(source) : std::nullopt;
}

std::optional<TodoItem> readItem(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Reader r{object};
    TodoItem item;
    item.id = r.string(QLatin1StringView("id"));
    item.title = r.string(QLatin1StringView("title"));
    const std::optional<TodoOwner> owner = todoOwnerFromRawValue(r.string(QLatin1StringView("owner")));
    if (!owner)
        return std::nullopt;
    item.owner = *owner;
    item.assignee = r.optionalString(QLatin1StringView("assignee"));
    item.created = r.date(QLatin1StringView("created"));
    item.due = r.optionalDate(QLatin1StringView("due"));
    item.dueHasTime = r.boolean(QLatin1StringView("dueHasTime"));
    item.done = r.boolean(QLatin1StringView("done"));
    item.completed = r.optionalDate(QLatin1StringView("completed"));
    if (!r.absent(QLatin1StringView("source"))) {
        item.source = readSource(object.value(QLatin1StringView("source")));
        if (!item.source)
            return std::nullopt;
    }
    return r.ok ? std::optional<TodoItem>(item) : std::nullopt;
}

// Writes one item as JsonWriter would write its object: members sorted by
// key, the same indentation and escaping. Building a QJsonObject per item
// first cost more than everything else a tick does with a long list.
class ItemWriter {
public:
    explicit ItemWriter(QByteArray &out)
        : out(out)
    {
    }

    void write(const TodoItem &item)
    {
        out.append("    {\n");
        if (item.assignee)
            member("assignee", *item.assignee);
        if (item.completed)
            member("completed", IsoDate::format(*item.completed));
        member("created", IsoDate::format(item.created));
        member("done", item.done);
        if (item.due)
            member("due", IsoDate::format(*item.due));
        member("dueHasTime", item.dueHasTime);
        member("id", item.id);
        member("owner", rawValue(item.owner));
        if (item.source) {
            key("source");
            out.append("{\n");
            const int outer = level;
            level = 8;
            member("noteID", item.source->noteID);
            member("noteTitle", item.source->noteTitle);
            member("text", item.source->text, true);
            level = outer;
            out.append("      },\n");
        }
        member("title", item.title, true);
        out.append("    }");
    }

private:
    void key(const char *name)
    {
        out.append(level, ' ');
        out.append('"').append(name).append("\" : ");
    }
    void end(bool last) { out.append(last ? "\n" : ",\n"); }
    void member(const char *name, const QString &value, bool last = false)
    {
        key(name);
        JsonWriter::appendString(out, value);
        end(last);
    }
    void member(const char *name, bool value)
    {
        key(name);
        out.append(value ? "true" : "false");
        end(false);
    }

    QByteArray &out;
    int level = 6;
};

// nullopt when the file is missing or cannot be used; a file that is there
// but cannot be used sets unusable.
std::optional<QByteArray> readBytes(const QString &path, const QString &root, bool *unusable)
{
    try {
        return FileOps::readRecord(path, root, FileOps::metadataCap);
    } catch (const FileError &error) {
        if (unusable)
            *unusable = FileOps::exists(path);
        return std::nullopt;
    }
}

QString canonicalFile(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Files this process last wrote or read whole, by path. Before a save the
// existing file must be known to decode, and decoding a long list costs as
// much as writing it; a file that still has the identity, size and change
// time it had then needs no second look. Anything else written to it since
// changes one of these.
struct Fingerprint {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed{};

    bool operator==(const Fingerprint &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<Fingerprint> fingerprint(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return Fingerprint{info.st_dev, info.st_ino, info.st_size, info.st_ctim};
}

class KnownGoodFiles {
public:
    static KnownGoodFiles &shared()
    {
        static KnownGoodFiles files;
        return files;
    }
    void remember(const QString &path, const std::optional<Fingerprint> &print)
    {
        std::lock_guard guard(lock);
        if (print)
            prints.insert(path, *print);
        else
            prints.remove(path);
    }
    bool isKnownGood(const QString &path)
    {
        const std::optional<Fingerprint> print = fingerprint(path);
        std::lock_guard guard(lock);
        const auto it = prints.constFind(path);
        return print && it != prints.constEnd() && *it == *print;
    }

private:
    std::mutex lock;
    QHash<QString, Fingerprint> prints;
};

// The file's items, remembering the file as good when they decode.
std::optional<QList<TodoItem>> readItems(const QString &path, const QString &root, bool *unusable = nullptr)
{
    const std::optional<Fingerprint> before = fingerprint(path);
    const std::optional<QByteArray> bytes = readBytes(path, root, unusable);
    if (!bytes)
        return std::nullopt;
    std::optional<QList<TodoItem>> items = TodoRepository::decode(*bytes);
    if (!items && unusable)
        *unusable = true;
    if (items && before && fingerprint(path) == before)
        KnownGoodFiles::shared().remember(path, before);
    return items;
}

} // namespace

std::optional<QList<TodoItem>> TodoRepository::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject envelope = doc.object();
    // The version is required and must be a whole number, but its value is
    // not looked at: a newer file with the same items still loads.
    const QJsonValue version = envelope.value(QLatin1StringView("version"));
    if (!version.isDouble() || version.toInteger(0) != version.toInteger(1))
        return std::nullopt;
    const QJsonValue items = envelope.value(QLatin1StringView("items"));
    if (!items.isArray())
        return std::nullopt;
    const QJsonArray array = items.toArray();
    QList<TodoItem> result;
    result.reserve(array.size());
    for (const QJsonValue &value : array) {
        std::optional<TodoItem> item = readItem(value);
        if (!item)
            return std::nullopt; // one bad item fails the file, never skipped alone
        result.append(std::move(*item));
    }
    return result;
}

QByteArray TodoRepository::encode(const QList<TodoItem> &items)
{
    QByteArray out;
    if (items.isEmpty()) {
        out.append("{\n  \"items\" : [],\n  \"version\" : 1\n}");
        return out;
    }
    // Sourced items run to about 300 bytes; one reservation spares the
    // regrowth of a long list.
    out.reserve(items.size() * 320 + 64);
    out.append("{\n  \"items\" : [\n");
    ItemWriter writer(out);
    for (qsizetype i = 0; i < items.size(); ++i) {
        writer.write(items[i]);
        out.append(i + 1 < items.size() ? ",\n" : "\n");
    }
    out.append("  ],\n  \"version\" : 1\n}");
    return out;
}

TodoRepository::TodoRepository(QString root, std::function<QDateTime()> clock)
    : m_root(std::move(root))
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); })
{
}

QString TodoRepository::file() const
{
    return QDir(m_root).filePath(fileName);
}

QList<TodoItem> TodoRepository::load(QString *problem) const
{
    bool unusable = false;
    std::optional<QList<TodoItem>> items = readItems(file(), m_root, &unusable);
    if (unusable && problem)
        *problem = QStringLiteral("待办文件“%1”无法读取，先按空列表打开；原文件会在下次保存前改名保留").arg(file());
    return items.value_or(QList<TodoItem>());
}

std::optional<QString> TodoRepository::setAsideUnreadable() const
{
    const QString path = file();
    // A dangling link is there too: written through, it would create its target.
    if (!FileOps::exists(path))
        return std::nullopt;
    if (KnownGoodFiles::shared().isKnownGood(path) || readItems(path, m_root))
        return std::nullopt;
    const QString stamp = m_clock().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; FileOps::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    // Renames a link as the link: what it points to stays as it is.
    FileOps::moveItem(path, aside);
    return aside;
}

std::optional<QString> TodoRepository::save(const QList<TodoItem> &items) const
{
    if (!QDir().mkpath(m_root))
        throw FileError(FileError::Kind::createFolder, m_root);
    const QByteArray bytes = encode(items);
    const std::optional<QString> aside = setAsideUnreadable();
    FileOps::writeRecord(file(), bytes, m_root);
    KnownGoodFiles::shared().remember(file(), fingerprint(file()));
    return aside;
}

std::optional<QString> TodoRepository::move(const QString &targetRoot) const
{
    const QString source = file();
    if (!QFileInfo::exists(source))
        return std::nullopt;
    const TodoRepository target(targetRoot, m_clock);
    const QString targetFile = target.file();
    if (!FileOps::exists(targetFile)) {
        // Across file systems the file is copied; the copy takes the place of
        // the list only once it reads back as the same list.
        // (A file that does not decode is carried as it is, checked by size.)
        const std::optional<QList<TodoItem>> items = readItems(source, m_root);
        FileOps::moveItem(source, targetFile, [&](const QString &copy) {
            return !items
                || decode(readBytes(copy, QFileInfo(copy).absolutePath(), nullptr).value_or(QByteArray())) == items;
        });
        return std::nullopt;
    }
    // Merging a file into itself and then trashing the source would throw
    // the only copy away.
    if (canonicalFile(source) == canonicalFile(targetFile))
        return std::nullopt;
    const std::optional<QString> aside = mergeInto(targetRoot);
    if (!Trash::moveToTrash(source))
        throw FileError(FileError::Kind::trash, source);
    return aside;
}

std::optional<QString> TodoRepository::mergeInto(const QString &targetRoot) const
{
    const TodoRepository target(targetRoot, m_clock);
    QList<TodoItem> merged = target.load();
    QSet<QString> ids;
    for (const TodoItem &item : std::as_const(merged))
        ids.insert(item.id);
    for (const TodoItem &item : load()) {
        if (!ids.contains(item.id))
            merged.append(item);
    }
    return target.save(merged);
}

QDebug operator<<(QDebug debug, TodoOwner owner)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "TodoOwner::" << rawValue(owner);
    return debug;
}

QDebug operator<<(QDebug debug, const TodoSource &source)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "TodoSource(" << source.noteID << ", " << source.noteTitle << ", " << source.text << ')';
    return debug;
}

namespace {
template <typename T>
void printOptional(QDebug &debug, const char *name, const std::optional<T> &value)
{
    if (value)
        debug << ", " << name << '=' << *value;
}
} // namespace

QDebug operator<<(QDebug debug, const TodoItem &item)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "TodoItem(" << item.id << ", " << item.title << ", " << item.owner;
    printOptional(debug, "assignee", item.assignee);
    debug << ", created=" << item.created;
    printOptional(debug, "due", item.due);
    debug << ", dueHasTime=" << item.dueHasTime << ", done=" << item.done;
    printOptional(debug, "completed", item.completed);
    printOptional(debug, "source", item.source);
    debug << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const TodoDraft &draft)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "TodoDraft(" << draft.title << ", " << draft.owner;
    printOptional(debug, "assignee", draft.assignee);
    printOptional(debug, "due", draft.due);
    debug << ", dueHasTime=" << draft.dueHasTime;
    printOptional(debug, "index", draft.index);
    debug << ')';
    return debug;
}

} // namespace halvero
