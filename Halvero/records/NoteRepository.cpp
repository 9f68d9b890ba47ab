/*
 * Stores each note as a folder under m_root and builds its paths from the note's id, refusing ids
 * that are not plain names. A new note claims its folder through newID and is then filled by save;
 * listing and loading go through read, which tells a folder that is no note from a note that
 * cannot be read. What makes a folder count as a note is its meta.json. Adding or removing an
 * attachment changes the files at once but the note only in memory, so the caller must save the
 * note afterwards to keep meta.json in step.
 */
#include "records/NoteRepository.h"

#include "command/Calendar.h"
#include "records/FileError.h"
#include "records/FileOps.h"
#include "text/Text.h"
#include "text/TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

#include <unistd.h>

namespace halvero {

namespace {

const QString noteFile = u"note.md"_qs;
const QString metaFile = u"meta.json"_qs;

// Six lower-case hexadecimal digits from the head of a new random UUID.
QString randomSuffix()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(6).toLower();
}

// False also when either file cannot be opened, so the caller then treats them as different. Two
// empty files are equal, as the loop is skipped.
bool sameContents(const QString &a, const QString &b)
{
    // A pipe in the assets folder would block the comparison.
    if (!QFileInfo(a).isFile() || !QFileInfo(b).isFile())
        return false;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(chunk);
        const QByteArray y = fb.read(chunk);
        // An empty read before the end means the read failed; without this test two failing files
        // would compare equal for ever and never leave the loop.
        if (x != y || x.isEmpty())
            return false;
    }
    return fb.atEnd();
}

} // namespace

// what() hands out a bare pointer, so the text is built once and kept with the exception.
NoteRepository::StorageError::StorageError(Kind kind, QString path) : m_kind(kind), m_path(std::move(path))
{
    m_what = message().toUtf8();
}

QString NoteRepository::StorageError::message() const
{
    switch (m_kind) {
    case Kind::NotWritable:
        return u"没有权限写入“"_qs + m_path + u"”，换一个文件夹试试"_qs;
    case Kind::NestedFolder:
        return u"新目录不能放在当前纪要目录里面"_qs;
    }
    return {};
}

// The root is made absolute once, so a later change of the working directory does not move it.
NoteRepository::NoteRepository(QString root, Clock clock, SuffixSource suffix)
    : m_root(QDir::cleanPath(QDir::current().absoluteFilePath(root))), m_clock(std::move(clock)),
      m_suffix(std::move(suffix))
{
}

QDateTime NoteRepository::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

// Only composes a name, such as 20240501-093000-3fa09c; unlike newID it neither claims a folder
// nor uses m_suffix.
QString NoteRepository::makeID(const QDateTime &date)
{
    return Calendar::chinaWeek().format(u"yyyyMMdd-HHmmss"_qs, date) + u'-' + randomSuffix();
}

// The id of a note made now. The folder is claimed with a plain mkdir, which
// fails when the name is taken, so a clash of ids draws again instead of
// writing into another note.
QString NoteRepository::newID() const
{
    // The mkdir below makes one level only, so the root has to exist first.
    FileOps::makeFolder(m_root);
    const QString stamp = Calendar::chinaWeek().format(u"yyyyMMdd-HHmmss"_qs, now());
    // The stamp stays the same over the attempts and only the suffix changes. The limit ends the
    // loop when a suffix source keeps giving taken or unusable names.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString id = stamp + u'-' + (m_suffix ? m_suffix() : randomSuffix());
        if (!FileOps::isPlainName(id))
            continue;
        if (QDir().mkdir(m_root + u'/' + id))
            return id;
        // mkdir failed though nothing has that name, so the cause is no clash and another suffix
        // would not help.
        if (!FileOps::exists(m_root + u'/' + id))
            throw FileError(FileError::Kind::createFolder, m_root + u'/' + id);
    }
    throw FileError(FileError::Kind::createFolder, m_root);
}

// Builds the path without looking at the disk; a result does not mean that the folder exists.
std::optional<QString> NoteRepository::folder(const QString &id) const
{
    if (!FileOps::isPlainName(id))
        return std::nullopt;
    return m_root + u'/' + id;
}

std::optional<QString> NoteRepository::assets(const QString &id) const
{
    const auto dir = folder(id);
    if (!dir)
        return std::nullopt;
    return *dir + u"/assets"_qs;
}

std::optional<QString> NoteRepository::url(const NoteAttachment &attachment, const QString &id) const
{
    const auto dir = assets(id);
    if (!dir || !FileOps::isPlainName(attachment.file))
        return std::nullopt;
    return *dir + u'/' + attachment.file;
}

MeetingNote NoteRepository::create(const QString &title, const QDateTime &date,
                                   const std::optional<NoteMeetingLink> &meeting,
                                   const std::optional<QString> &markdown) const
{
    MeetingNote note;
    note.id = newID();
    // An empty markdown that was passed in is kept; only an absent one gets the heading.
    note.markdown = markdown.value_or(u"# "_qs + title + u"\n\n"_qs);
    note.meta.title = title;
    note.meta.date = date;
    note.meta.created = now();
    note.meta.updated = now();
    note.meta.meeting = meeting;
    save(note);
    return note;
}

void NoteRepository::save(const MeetingNote &note) const
{
    const auto dir = folder(note.id);
    if (!dir)
        throw FileError(FileError::Kind::notFound, note.id);
    // A note folder that leads out of the root is no folder of ours to fill.
    if (!FileOps::staysInside(*dir, m_root))
        throw FileError(FileError::Kind::outsideRoot, *dir);
    FileOps::makeFolder(*dir);
    // Both files are checked first: a body written beside a meta.json that
    // must not be touched would replace the body of a note never shown.
    FileOps::checkRecordTarget(*dir + u'/' + metaFile, m_root);
    // The body goes first and meta.json last: for a new note, a failure in between leaves a folder
    // that read and noteIDs pass over, not a listed note without its text.
    FileOps::writeRecord(*dir + u'/' + noteFile, Text::normalizingLineEnds(note.markdown).toUtf8(), m_root);
    FileOps::writeRecord(*dir + u'/' + metaFile, note.meta.encoded(), m_root);
}

namespace {

QString unreadableMessage(const QString &id, const QString &reason)
{
    return u"纪要“"_qs + id + u"”无法读取，暂不显示："_qs + reason;
}

} // namespace

// Three outcomes: a note; nullopt with problem set, for a note that is there but unreadable;
// nullopt alone, for a bad id or a folder without meta.json. FileError is caught here so that one
// bad folder does not stop a whole listing.
std::optional<MeetingNote> NoteRepository::read(const QString &id, std::optional<UnreadableNote> &problem) const
{
    problem.reset();
    const auto dir = folder(id);
    if (!dir)
        return std::nullopt;
    const QString metaPath = *dir + u'/' + metaFile;
    if (!FileOps::exists(metaPath))
        return std::nullopt;
    const auto fail = [&](const QString &path, const QString &reason) {
        problem = UnreadableNote{id, path, unreadableMessage(id, reason)};
        return std::nullopt;
    };
    std::optional<NoteMeta> meta;
    try {
        meta = NoteMeta::decode(FileOps::readRecord(metaPath, m_root, FileOps::metadataCap), now());
    } catch (const FileError &error) {
        return fail(metaPath, error.message());
    }
    if (!meta)
        return fail(metaPath, u"meta.json 为空、不完整或不是 UTF-8 文本，已保持原样"_qs);
    MeetingNote note;
    note.id = id;
    note.meta = std::move(*meta);
    // A body that is not UTF-8 reads as empty (the store keeps such a file
    // aside before its first save); one that is no file of ours to read at
    // all leaves the note out.
    const QString bodyPath = *dir + u'/' + noteFile;
    // A missing note.md is no fault: the note loads with an empty body.
    if (FileOps::exists(bodyPath)) {
        try {
            note.markdown =
                TextDecoding::utf8(FileOps::readRecord(bodyPath, m_root, FileOps::markdownCap)).value_or(QString());
        } catch (const FileError &error) {
            return fail(bodyPath, error.message());
        }
    }
    return note;
}

namespace {

// Asks for hidden and system entries too, so that a leading dot is the one thing that hides a
// name. Plain files come back as well; callers pass over them by looking for a meta.json below the
// name.
QStringList visibleNames(const QString &root)
{
    QStringList names = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::NoSort);
    names.removeIf([](const QString &name) { return name.startsWith(u'.'); });
    return names;
}

} // namespace

NoteRepository::Listing NoteRepository::loadAllReporting() const
{
    Listing listing;
    for (const QString &name : visibleNames(m_root)) {
        std::optional<UnreadableNote> problem;
        if (auto note = read(name, problem))
            listing.notes.append(std::move(*note));
        else if (problem)
            listing.unreadable.append(std::move(*problem));
    }
    // The sort is stable, so notes with equal dates keep the order the directory gave them.
    std::stable_sort(listing.notes.begin(), listing.notes.end(),
                     [](const MeetingNote &a, const MeetingNote &b) { return a.meta.date > b.meta.date; });
    return listing;
}

QList<MeetingNote> NoteRepository::loadAll() const
{
    return loadAllReporting().notes;
}

std::optional<MeetingNote> NoteRepository::load(const QString &id, std::optional<UnreadableNote> *problem) const
{
    std::optional<UnreadableNote> found;
    std::optional<MeetingNote> note = read(id, found);
    // Assigned on success too, which clears a fault left in the caller's variable by an earlier
    // call.
    if (problem)
        *problem = std::move(found);
    return note;
}

// Decodes nothing, so it is cheaper than loadAll, and the ids come in directory order, not by
// date.
QStringList NoteRepository::noteIDs() const
{
    QStringList ids;
    for (const QString &name : visibleNames(m_root))
        if (FileOps::exists(m_root + u'/' + name + u'/' + metaFile))
            ids.append(name);
    return ids;
}

void NoteRepository::deleteNote(const QString &id) const
{
    const auto dir = folder(id);
    if (!dir)
        throw FileError(FileError::Kind::notFound, id);
    FileOps::moveToTrash(*dir);
}

// Slashes and colons become dashes and a number is added until the name is free: a/b.png gives
// "a-b.png", then "a-b 2.png", then "a-b 3.png". The file is not created here; until the caller
// does so, the same name is given again.
QString NoteRepository::uniqueName(const QString &wanted, const QString &folder)
{
    QString name = wanted;
    name.replace(u'/', u'-').replace(u':', u'-');
    name = Text::trimmingWhitespaceAndNewlines(name);
    // .env becomes file.env and an empty name becomes file, so no attachment ends up hidden.
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(u"file"_qs);
    // Only the last dot splits off the extension: a second x.tar.gz becomes "x.tar 2.gz".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    QString candidate = name;
    for (int n = 2; FileOps::exists(folder + u'/' + candidate); ++n)
        candidate = base + u' ' + QString::number(n) + (extension.isEmpty() ? QString() : u'.' + extension);
    return candidate;
}

// Call this only once the file lies in assets and the note's id has proved plain: the size is read
// from the disk and the result of assets() is used without a test. The kind follows from the
// stored name, not the original one.
NoteAttachment NoteRepository::registerAttachment(const QString &file, const QString &original,
                                                  MeetingNote &note) const
{
    NoteAttachment attachment;
    attachment.file = file;
    attachment.kind = attachmentKindOf(QFileInfo(file).suffix());
    attachment.originalName = original;
    attachment.bytes = QFileInfo(*assets(note.id) + u'/' + file).size();
    attachment.added = now();
    note.meta.attachments.append(attachment);
    return attachment;
}

NoteAttachment NoteRepository::addAttachment(const QString &sourcePath, MeetingNote &note) const
{
    const auto dir = assets(note.id);
    if (!dir)
        throw FileError(FileError::Kind::notFound, note.id);
    const QString sourceName = QFileInfo(sourcePath).fileName();
    // Adding the same file again returns its existing entry and leaves the note unchanged. Names
    // are compared first, so contents are read only for a match.
    for (const NoteAttachment &attachment : std::as_const(note.meta.attachments)) {
        if (attachment.originalName != sourceName)
            continue;
        const auto stored = url(attachment, note.id);
        if (stored && sameContents(*stored, sourcePath))
            return attachment;
    }
    if (!FileOps::staysInside(*dir, m_root))
        throw FileError(FileError::Kind::outsideRoot, *dir);
    FileOps::makeFolder(*dir);
    const QString name = uniqueName(sourceName, *dir);
    QFile source(sourcePath);
    // QFile::copy refuses to overwrite, so a file that took the name after uniqueName looked makes
    // this throw and is left alone.
    if (!source.copy(*dir + u'/' + name))
        throw FileError(FileError::Kind::copy, sourcePath);
    return registerAttachment(name, sourceName, note);
}

// Unlike the overload for paths, this looks for no earlier copy: the same data and name given
// twice make two files and two entries.
NoteAttachment NoteRepository::addAttachment(const QByteArray &data, const QString &fileName, MeetingNote &note) const
{
    const auto dir = assets(note.id);
    if (!dir)
        throw FileError(FileError::Kind::notFound, note.id);
    FileOps::makeFolder(*dir);
    const QString name = uniqueName(fileName, *dir);
    FileOps::writeRecord(*dir + u'/' + name, data, m_root);
    return registerAttachment(name, fileName, note);
}

void NoteRepository::removeAttachment(const NoteAttachment &attachment, MeetingNote &note) const
{
    // A stored name that is not plain names no file of ours: only the
    // entries go.
    const auto stored = url(attachment, note.id);
    // The file goes first: should the move throw, the entries are still there. A file already gone
    // is no error.
    if (stored && FileOps::exists(*stored))
        FileOps::moveToTrash(*stored);
    // Matches on the stored name alone, so every entry naming this file goes.
    note.meta.attachments.removeIf([&](const NoteAttachment &a) { return a.file == attachment.file; });
}

void NoteRepository::prepare(const QString &folder)
{
    FileOps::makeFolder(folder);
    // Making entries in a folder takes both write and search permission, so X_OK is tested along
    // with W_OK.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        throw StorageError(StorageError::Kind::NotWritable, folder);
}

} // namespace halvero
