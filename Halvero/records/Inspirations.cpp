/*
 * Keeps the user's ideas under a minutes root as one JSON file with a folder of recordings beside
 * it. A snapshot is the unit of exchange: reading decodes the whole file or rejects it, and saving
 * writes the whole snapshot back after renaming aside a file that could not be used. The
 * repository holds just its root and clock and caches no ideas, so the caller carries the snapshot
 * from load to save. Changing the root either relocates the folder in one piece or merges it by id
 * into the one already there, and only then sends the source to the Trash.
 */
#include "records/Inspirations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

#include "records/FileError.h"
#include "records/FileOps.h"
#include "records/JsonWriter.h"

using namespace Qt::StringLiterals;

namespace halvero {

// MARK: - Categories

const QList<InspirationCategory> &InspirationCategory::defaults()
{
    // These colours are also the replacement values in legacyColors; change one here and older
    // files would still be mapped to the previous shade.
    static const QList<InspirationCategory> table{
        {QStringLiteral("life"), QStringLiteral("生活灵感"), QStringLiteral("#F4A27E")},
        {QStringLiteral("work"), QStringLiteral("工作灵感"), QStringLiteral("#7FA8F0")},
        {QStringLiteral("knowledge"), QStringLiteral("知识灵感"), QStringLiteral("#5FC2A0")},
    };
    return table;
}

const QStringList &InspirationCategory::palette()
{
    static const QStringList colors{
        QStringLiteral("#B79CF0"), QStringLiteral("#F28DAA"), QStringLiteral("#F2C14E"),
        QStringLiteral("#6CC6DA"), QStringLiteral("#A8C66C"), QStringLiteral("#8E9BF0"),
    };
    return colors;
}

const QHash<QString, QString> &InspirationCategory::legacyColors()
{
    // Keys must stay upper-case, because read looks a stored colour up after toUpper; a key with
    // lower-case digits would never match.
    static const QHash<QString, QString> colors{
        {QStringLiteral("#E8925A"), QStringLiteral("#F4A27E")},
        {QStringLiteral("#5B8DEF"), QStringLiteral("#7FA8F0")},
        {QStringLiteral("#3FA888"), QStringLiteral("#5FC2A0")},
    };
    return colors;
}

size_t qHash(const InspirationCategory &category, size_t seed)
{
    // Hashes the same three fields that operator== compares, so equal categories get equal hashes,
    // as QSet and QHash require.
    return qHashMulti(seed, category.id, category.name, category.color);
}

// MARK: - Months

InspirationMonth Inspiration::month(const Calendar &calendar) const
{
    return InspirationMonth(created, calendar);
}

InspirationMonth::InspirationMonth(const QDateTime &date, const Calendar &calendar)
    : year(calendar.component(Calendar::Unit::Year, date)), month(calendar.component(Calendar::Unit::Month, date))
{
}

QString InspirationMonth::title() const
{
    return QStringLiteral("%1年%2月").arg(year).arg(month);
}

QDateTime InspirationMonth::start(const Calendar &calendar) const
{
    // Gives an invalid QDateTime when the calendar has no such day, so callers should check
    // isValid before counting with it.
    return calendar.date(year, month, 1).value_or(QDateTime());
}

InspirationMonth InspirationMonth::adding(int months) const
{
    // Counts months from year 0 with January as 0, in 64 bits so that year * 12 cannot overflow.
    // January 2024 plus -1 gives 24287, which is year 2023 with 11 left over, so December 2023.
    // For t = -1 the floor gives year -1 and again 11, December; plain division would give year 0
    // and month 0.
    const qint64 t = qint64(year) * 12 + (month - 1) + months;
    // Floor division keeps months before year 0 in range too.
    const qint64 y = t >= 0 ? t / 12 : -((-t + 11) / 12);
    return InspirationMonth(int(y), int(t - y * 12) + 1);
}

size_t qHash(const InspirationMonth &month, size_t seed)
{
    return qHashMulti(seed, month.year, month.month);
}

// MARK: - File form

namespace {

QJsonObject encodeCategory(const InspirationCategory &category)
{
    return QJsonObject{{u"id"_s, category.id}, {u"name"_s, category.name}, {u"color"_s, category.color}};
}

QJsonObject encodeItem(const Inspiration &item)
{
    QJsonObject object{
        {u"id"_s, item.id},
        {u"created"_s, IsoDate::format(item.created)},
        {u"title"_s, item.title},
        {u"content"_s, item.content},
        {u"raw"_s, item.raw},
        {u"tags"_s, QJsonArray::fromStringList(item.tags)},
    };
    // An unset optional is left out rather than written as null; decode turns the missing key back
    // into nullopt, so the round trip keeps the difference between unset and empty.
    if (item.categoryID)
        object.insert(u"categoryID"_s, *item.categoryID);
    if (item.audioFile)
        object.insert(u"audioFile"_s, *item.audioFile);
    if (item.audioDuration)
        object.insert(u"audioDuration"_s, *item.audioDuration);
    if (item.organizedBy)
        object.insert(u"organizedBy"_s, *item.organizedBy);
    return object;
}

// Strict readers: a missing required key or a value of another JSON type fails
// the whole file.
struct Reader {
    // Sticky: readers only ever clear it. After a failure they go on returning empty values, so
    // decode must check it before handing out anything it built.
    bool ok = true;

    QString string(const QJsonObject &object, const QString &key)
    {
        // A missing key yields an undefined value, which is no string either, so absence and a
        // wrong type fail through the same test.
        const QJsonValue value = object.value(key);
        if (!value.isString()) {
            ok = false;
            return {};
        }
        return value.toString();
    }

    std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
    {
        const QJsonValue value = object.value(key);
        // Null counts as absent here; only a value of another type, such as a number where a
        // string belongs, fails the file.
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString()) {
            ok = false;
            return std::nullopt;
        }
        return value.toString();
    }

    std::optional<double> optionalNumber(const QJsonObject &object, const QString &key)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isDouble()) {
            ok = false;
            return std::nullopt;
        }
        return value.toDouble();
    }

    QJsonArray array(const QJsonObject &object, const QString &key)
    {
        // An empty array is fine, but a missing one is not: a file without "items" is rejected,
        // not read as having no ideas.
        const QJsonValue value = object.value(key);
        if (!value.isArray()) {
            ok = false;
            return {};
        }
        return value.toArray();
    }

    QJsonObject object(const QJsonValue &value)
    {
        if (!value.isObject()) {
            ok = false;
            return {};
        }
        return value.toObject();
    }
};

} // namespace

QByteArray InspirationRepository::encode(const Snapshot &snapshot)
{
    QJsonArray categories;
    for (const InspirationCategory &category : snapshot.categories)
        categories.append(encodeCategory(category));
    QJsonArray items;
    for (const Inspiration &item : snapshot.items)
        items.append(encodeItem(item));
    return JsonWriter::write(QJsonObject{
        {u"version"_s, snapshot.version},
        {u"categories"_s, categories},
        {u"items"_s, items},
    });
}

// All or nothing: one bad idea makes the whole file undecodable. Returning the readable part
// instead would let the next save overwrite the rest, since save keeps aside only files that fail
// here.
std::optional<InspirationRepository::Snapshot> InspirationRepository::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    Reader reader;

    Snapshot snapshot;
    const QJsonValue version = top.value(u"version");
    const double number = version.toDouble();
    // Accepts 1 or 1.0 but not 1.5, "1" or a missing version. The bound keeps the cast to int
    // below defined. The number itself is not compared with a supported version, only carried
    // along.
    if (!version.isDouble() || std::trunc(number) != number || std::fabs(number) > 2147483647.0)
        return std::nullopt;
    snapshot.version = int(number);

    for (const QJsonValue &value : reader.array(top, u"categories"_s)) {
        const QJsonObject object = reader.object(value);
        snapshot.categories.append({reader.string(object, u"id"_s), reader.string(object, u"name"_s),
                                    reader.string(object, u"color"_s)});
    }
    for (const QJsonValue &value : reader.array(top, u"items"_s)) {
        const QJsonObject object = reader.object(value);
        Inspiration item;
        item.id = reader.string(object, u"id"_s);
        const std::optional<QDateTime> created = IsoDate::parse(reader.string(object, u"created"_s));
        // Leaves at once because there is no date to store; faults noted by the reader wait for
        // the check at the end.
        if (!created)
            return std::nullopt;
        item.created = *created;
        item.title = reader.string(object, u"title"_s);
        item.content = reader.string(object, u"content"_s);
        item.raw = reader.string(object, u"raw"_s);
        for (const QJsonValue &tag : reader.array(object, u"tags"_s)) {
            if (!tag.isString())
                return std::nullopt;
            item.tags.append(tag.toString());
        }
        item.categoryID = reader.optionalString(object, u"categoryID"_s);
        item.audioFile = reader.optionalString(object, u"audioFile"_s);
        // A stored name that could reach outside the audio folder means the
        // idea has no recording we may touch.
        if (item.audioFile && !FileOps::isPlainName(*item.audioFile))
            item.audioFile.reset();
        // Read independently of the name, so an idea whose audioFile was dropped above still keeps
        // its duration.
        item.audioDuration = reader.optionalNumber(object, u"audioDuration"_s);
        item.organizedBy = reader.optionalString(object, u"organizedBy"_s);
        snapshot.items.append(item);
    }
    if (!reader.ok)
        return std::nullopt;
    return snapshot;
}

// MARK: - Repository

InspirationRepository::Snapshot InspirationRepository::Snapshot::defaultSnapshot()
{
    return Snapshot(InspirationCategory::defaults(), {});
}

// cleanPath tidies the text only, "/a/b/" becoming "/a/b"; it does not resolve symbolic links,
// which is why move compares canonical paths.
InspirationRepository::InspirationRepository(QString root, Clock clock)
    : m_root(QDir::cleanPath(root)), m_clock(std::move(clock))
{
}

QString InspirationRepository::folder() const
{
    return m_root + u'/' + QString::fromUtf16(folderName);
}

QString InspirationRepository::file() const
{
    return folder() + u"/inspirations.json"_s;
}

QString InspirationRepository::audioFolder() const
{
    return folder() + u"/audio"_s;
}

QDateTime InspirationRepository::now() const
{
    // Calling an empty std::function throws, so the default clock has to be tested for first.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// Writes to snapshot only when it returns Read. load and mergeInto rely on this: they fill in the
// defaults first and keep them when the file is missing or unusable.
InspirationRepository::ReadState InspirationRepository::read(Snapshot &snapshot) const
{
    if (!FileOps::exists(file()))
        return ReadState::Missing;
    std::optional<Snapshot> decoded;
    try {
        decoded = decode(FileOps::readRecord(file(), m_root, FileOps::metadataCap));
    } catch (const FileError &) {
        return ReadState::Unusable;
    }
    if (!decoded)
        return ReadState::Unusable;
    for (InspirationCategory &category : decoded->categories) {
        // A stored "#e8925a" is looked up as "#E8925A" and becomes "#F4A27E". This changes the
        // snapshot in memory; the file keeps the old colour until a save.
        const auto legacy = InspirationCategory::legacyColors().constFind(category.color.toUpper());
        if (legacy != InspirationCategory::legacyColors().constEnd())
            category.color = *legacy;
    }
    snapshot = *decoded;
    return ReadState::Read;
}

InspirationRepository::Snapshot InspirationRepository::load(QString *problem) const
{
    Snapshot snapshot = Snapshot::defaultSnapshot();
    // A missing file is the normal first start and reports nothing. problem is not cleared on
    // success, so the caller should pass an empty string.
    if (read(snapshot) == ReadState::Unusable && problem)
        *problem = QStringLiteral("灵感文件“%1”无法读取，先用默认内容打开；原文件会在下次保存前改名保留").arg(file());
    return snapshot;
}

QString InspirationRepository::keepAside(const QString &unreadable, const QString &intoFolder) const
{
    const QString stamp = Calendar::chinaWeek().format(u"yyyyMMdd-HHmmss"_s, now());
    const QString base = intoFolder + u"/inspirations.json.unreadable-"_s + stamp;
    QString aside = base;
    // Two files kept aside within the same second share a stamp; the second gets "-2", the third
    // "-3", so no earlier one is replaced.
    for (int n = 2; FileOps::exists(aside); ++n)
        aside = base + u'-' + QString::number(n);
    FileOps::moveItem(unreadable, aside);
    return QFileInfo(aside).fileName();
}

void InspirationRepository::save(const Snapshot &snapshot, QString *keptAs) const
{
    // An ideas folder that leads out of the minutes folder is not ours to
    // fill, nor to rename things in.
    if (!FileOps::staysInside(folder(), m_root))
        throw FileError(FileError::Kind::outsideRoot, folder());
    FileOps::makeFolder(folder());
    // Read for its state alone; the contents are dropped. The check runs on each save because the
    // file may have become unusable since it was loaded.
    Snapshot current;
    if (read(current) == ReadState::Unusable) {
        // Never write over what we could not read: the user may still get the
        // ideas back from it by hand.
        const QString name = keepAside(file(), folder());
        if (keptAs)
            *keptAs = name;
    }
    // If keeping the old file aside throws, control never gets here, and the unreadable file is
    // still under its own name.
    FileOps::writeRecord(file(), encode(snapshot), m_root);
}

std::optional<QString> InspirationRepository::audioURL(const QString &name) const
{
    // Checks the name, not the disk: a path comes back even when no such recording exists.
    if (!FileOps::isPlainName(name))
        return std::nullopt;
    return audioFolder() + u'/' + name;
}

QString InspirationRepository::importAudio(const QString &source, const QString &id) const
{
    if (!FileOps::staysInside(audioFolder(), m_root))
        throw FileError(FileError::Kind::outsideRoot, audioFolder());
    FileOps::makeFolder(audioFolder());
    // suffix takes what follows the last dot, so id "7" with source "talk.v2.wav" is stored as
    // "7.wav".
    QString ext = QFileInfo(source).suffix();
    if (ext.isEmpty())
        ext = QStringLiteral("m4a");
    const QString name = id + u'.' + ext;
    const std::optional<QString> target = audioURL(name);
    // The id becomes part of a file name, so the joined name has to pass the same check as a
    // stored one; the source has not been moved yet when this throws.
    if (!target)
        throw FileError(FileError::Kind::notFound, name);
    // Renaming over the old recording keeps it until the new one is in place.
    FileOps::moveReplacing(source, *target);
    return name;
}

void InspirationRepository::removeAudio(const QString &name) const
{
    const std::optional<QString> path = audioURL(name);
    // The empty test must come first, since the next one dereferences path. A refused name, a
    // missing recording and a folder leading outside the root all end quietly.
    if (!path || !FileOps::exists(*path) || !FileOps::staysInside(audioFolder(), m_root))
        return;
    try {
        FileOps::moveToTrash(*path);
    } catch (const FileError &) {
        // A recording that cannot go to the Trash simply stays.
    }
}

void InspirationRepository::move(const QString &newRoot) const
{
    if (!FileOps::exists(folder()))
        return;
    // Shares the clock, so files kept aside in the target are stamped from the same time source.
    const InspirationRepository target(newRoot, m_clock);
    // The same folder reached by another path must not be merged into itself
    // and then thrown away.
    if (FileOps::canonicalPath(folder()) == FileOps::canonicalPath(target.folder()))
        return;
    if (!FileOps::exists(target.folder())) {
        FileOps::makeFolder(target.root());
        // Across file systems the folder is copied; the copy takes its place
        // only once its idea file reads back as the source's did.
        const auto decoded = [](const QString &path, const QString &root) -> std::optional<Snapshot> {
            try {
                return decode(FileOps::readRecord(path, root, FileOps::metadataCap));
            } catch (const FileError &) {
                return std::nullopt;
            }
        };
        // Must be read before the move, which takes the source away. A source that is missing or
        // unreadable gives nullopt, and the check below then accepts the copy, as there is nothing
        // to compare it with.
        const std::optional<Snapshot> source = decoded(file(), m_root);
        FileOps::moveItem(folder(), target.folder(), [&](const QString &copy) {
            return !source || decoded(copy + u"/inspirations.json"_s, copy) == source;
        });
        return;
    }
    // The order matters: finishMerge trashes the source folder, so it may run only after mergeInto
    // has returned. If mergeInto throws, the source folder is not trashed.
    mergeInto(newRoot);
    finishMerge(newRoot);
}

// Can be repeated after an interruption: ids already in the target are skipped, and recordings
// already moved no longer appear in the source listing.
void InspirationRepository::mergeInto(const QString &newRoot) const
{
    const InspirationRepository target(newRoot, m_clock);
    Snapshot incoming = Snapshot::defaultSnapshot();
    read(incoming);
    Snapshot existing = Snapshot::defaultSnapshot();
    // If the target's file is unusable, existing stays at the defaults, and the save at the end
    // renames that file aside before writing the merged one.
    target.read(existing);

    // Starting from the target keeps its version and order and lets it win: if both sides have
    // "work" under different names, the target's name stays and the incoming one is dropped.
    Snapshot merged = existing;
    QSet<QString> categoryIDs;
    for (const InspirationCategory &category : existing.categories)
        categoryIDs.insert(category.id);
    for (const InspirationCategory &category : incoming.categories)
        if (!categoryIDs.contains(category.id))
            merged.categories.append(category);
    QSet<QString> itemIDs;
    for (const Inspiration &item : existing.items)
        itemIDs.insert(item.id);
    for (const Inspiration &item : incoming.items)
        if (!itemIDs.contains(item.id))
            merged.items.append(item);

    const QDir audio(audioFolder());
    // Hidden and System bring along dot files and broken links too, which would otherwise go to
    // the Trash with the source folder.
    const QStringList names =
        audio.exists() ? audio.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                       : QStringList();
    if (!names.isEmpty()) {
        FileOps::makeFolder(target.audioFolder());
        for (const QString &name : names) {
            const QString destination = target.audioFolder() + u'/' + name;
            // A recording whose name is taken in the target is not moved; it stays in the source
            // folder and leaves with it in finishMerge.
            if (!FileOps::exists(destination))
                FileOps::moveItem(audioFolder() + u'/' + name, destination);
        }
    }
    // Saved last, so the merged file does not name incoming recordings before they have been
    // moved; a failure earlier on leaves the target's idea file as it was.
    target.save(merged);
}

// Expects mergeInto to have run, whose save also creates the target folder that keepAside renames
// into. If keepAside throws, the source folder is not trashed.
void InspirationRepository::finishMerge(const QString &newRoot) const
{
    const InspirationRepository target(newRoot, m_clock);
    // A source file we could not read stays beside the merged one rather than
    // leaving with the source folder for the Trash.
    Snapshot ignored;
    if (read(ignored) == ReadState::Unusable)
        keepAside(file(), target.folder());
    FileOps::moveToTrash(folder());
}

} // namespace halvero
