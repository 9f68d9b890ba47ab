/*
 * Keeps free notes as ".md" files directly in one folder, with their attachments in an assets
 * folder inside it. A note's id is its file name; url and noteFile turn it into a path after a
 * plain-name check, and reading, saving and deleting go through them. list takes the summaries of
 * unchanged files from DuoSummaryCache and builds the others from title, excerpt and wordCount.
 * Attachments get a free name first and are returned as paths relative to the folder, the form
 * that resolve turns back into a URL. moveAll checks and plans a change of folder, which
 * FolderMove then carries out with a journal.
 */
#include "records/DuoNotes.h"
#include "records/DuoSummaryCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

#include "aids/ArticleComposer.h"
#include "command/Calendar.h"
#include "records/FileError.h"
#include "records/FileOps.h"
#include "records/FolderMove.h"
#include "markdown/MarkdownText.h"
#include "records/NoteRepository.h"
#include "text/RegexCache.h"
#include "text/GraphemeRuns.h"
#include "text/Text.h"

using namespace Qt::StringLiterals;

namespace halvero {

namespace {

QString trimmingSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin) == u' ' || text.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

QStringList lines(const QString &text)
{
    // The same breaks as Unicode's line separators, with "\r\n" as one; a
    // plain scan, as every listed note passes through here.
    QStringList out;
    qsizetype start = 0;
    const qsizetype size = text.size();
    const QChar *data = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\n' && c != u'\r' && c != 0x0B && c != 0x0C && c != 0x85 && c != 0x2028 && c != 0x2029)
            continue;
        out.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // What follows the last break is added even when empty, so "a\n" gives "a" and "", and an
    // empty text gives one empty line.
    out.append(text.mid(start));
    return out;
}

QString withoutMarkdownExtension(const QString &id)
{
    return id.endsWith(u".md"_s, Qt::CaseInsensitive) ? id.left(id.size() - 3) : id;
}

// Name and extension the way a file manager splits them: a leading dot
// starts no extension.
std::pair<QString, QString> splitExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // "README" and ".env" come back whole with no extension; "a.tar.gz" splits into "a.tar" and
    // "gz".
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

bool isRegularFile(const QString &path)
{
    // lstat describes a link itself, so a link to a regular file does not count as one.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString unreadableNote(const QString &name, const QString &reason)
{
    return u"笔记“"_s + name + u"”无法读取，暂不显示："_s + reason;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, where a decoder with
    // state would wait for the rest.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

int wordCount(const QString &text)
{
    // Counts characters, not words, and leaves out white space and Markdown marks: "# Hi, 你好"
    // gives 5, the comma included.
    return int(Text::graphemeCountWhere(text, [](QStringView character) {
        const char16_t unit = character.at(0).unicode();
        if (character.size() == 1 && unit < 0x80) {
            switch (unit) {
            case u' ': case u'\t': case u'\n': case u'\v': case u'\f': case u'\r':
            case u'#': case u'*': case u'_': case u'`': case u'>': case u'-': case u'[':
            case u']': case u'(': case u')': case u'|': case u'!': case u'~':
                return false;
            default:
                return true;
            }
        }
        // None of these ideographs is white space, so the bulk of a Chinese text skips the lookup
        // below.
        if (character.size() == 1 && unit >= 0x4E00 && unit <= 0x9FFF)
            return true;
        // A character of several code points is judged by its first one, joined from its
        // surrogates where needed.
        const char32_t first = character.size() > 1 && character.at(0).isHighSurrogate()
            ? QChar::surrogateToUcs4(character.at(0), character.at(1))
            : unit;
        return !Text::isWhitespaceOrNewline(first);
    }));
}

// Percent-decoding that fails, as a whole, on a broken escape or on bytes
// that are no UTF-8.
std::optional<QString> percentDecoded(const QString &text)
{
    // The work is done on bytes because one character can span several escapes: "%E4%BD%A0" is
    // three bytes but one character.
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) != '%') {
            bytes.append(utf8.at(i));
            continue;
        }
        // The digits are checked by hand because toInt also accepts a sign, which would let "%+5"
        // through.
        if (i + 2 >= utf8.size() || !isxdigit(uchar(utf8.at(i + 1))) || !isxdigit(uchar(utf8.at(i + 2))))
            return std::nullopt;
        bytes.append(char(utf8.mid(i + 1, 2).toInt(nullptr, 16)));
        i += 2;
    }
    return decodeUtf8(bytes);
}

// Only real pictures leave with an export: a link can name any local file,
// and a private one must never be copied out beside the exported note.
bool isImageFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    static const QMimeDatabase database;
    // MatchContent judges by the bytes and not by the name, so a text file renamed to "a.png" is
    // refused.
    return database.mimeTypeForFile(path, QMimeDatabase::MatchContent).name().startsWith(u"image/"_s);
}

// The bytes of a note the listing just found to be a regular file directly
// in the folder, or nullopt for anything unusual. Opening without following
// links and checking what was opened keeps the guarantees of a checked read
// for such a file, at a fraction of its system calls; the unusual cases go
// through the checked read, which also names what is wrong.
std::optional<QByteArray> readListedNote(const QString &path, qint64 cap)
{
    // O_NOFOLLOW fails on a link put there since the listing, O_NONBLOCK keeps the open from
    // waiting on a pipe, and O_CLOEXEC keeps the descriptor out of started programs.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    std::optional<QByteArray> data;
    // fstat describes the file that was opened, whatever the path names by now.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= cap) {
        // The extra byte tells a complete read from a grown file: 100 bytes fill 100 of 101 and
        // the next read returns 0, while a full buffer means there is more than the status said.
        QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (n < 0 && errno == EINTR)
                continue;
            // Only a read of 0, the end of the file, hands the bytes over; after an error data
            // stays empty and the caller falls back.
            if (n <= 0) {
                if (n == 0) {
                    bytes.truncate(filled);
                    data = std::move(bytes);
                }
                break;
            }
            filled += n;
            // Grown since the status was taken: the checked read decides.
            if (filled == bytes.size())
                break;
        }
    }
    ::close(fd);
    return data;
}

} // namespace

// The root is made absolute once, so a later change of the working directory does not move it, and
// cleanPath drops a trailing slash because paths are built by appending one.
DuoNoteRepository::DuoNoteRepository(QString root, Clock clock)
    : m_root(QDir::cleanPath(QDir::current().absoluteFilePath(root)))
    , m_clock(std::move(clock))
    , m_cache(std::make_shared<DuoSummaryCache>())
{
}

void DuoNoteRepository::keepSummariesIn(const QString &file)
{
    m_cache->keepIn(file, m_root);
}

QDateTime DuoNoteRepository::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString DuoNoteRepository::stamp() const
{
    return Calendar::chinaWeek().format(u"yyyyMMdd-HHmmss"_s, now());
}

QString DuoNoteRepository::assets() const
{
    return m_root + u'/' + assetsFolder;
}

std::optional<QString> DuoNoteRepository::url(const QString &id) const
{
    // An id that fails the check gets no path at all: read answers that with nullopt, noteFile
    // with a notFound error.
    if (!FileOps::isPlainName(id))
        return std::nullopt;
    return m_root + u'/' + id;
}

QString DuoNoteRepository::noteFile(const QString &id) const
{
    const std::optional<QString> path = url(id);
    if (!path)
        throw FileError(FileError::Kind::notFound, id);
    return *path;
}

// MARK: - Reading

std::optional<QString> DuoNoteRepository::title(const QString &text)
{
    // Two passes, so that a heading further down wins over plain text before it: "intro" followed
    // by "## Plan" gives "Plan". Only a note without such a heading is named after its first
    // usable line.
    const QStringList all = lines(text);
    for (const QString &raw : all) {
        const QString line = trimmingSpacesAndTabs(raw);
        if (line.startsWith(u"# "_s) || line.startsWith(u"## "_s)) {
            qsizetype hashes = 0;
            while (hashes < line.size() && line.at(hashes) == u'#')
                ++hashes;
            return Text::graphemePrefix(trimmingSpacesAndTabs(line.mid(hashes)), 80);
        }
    }
    for (const QString &raw : all) {
        const QString line = trimmingSpacesAndTabs(raw);
        if (line.isEmpty() || line.startsWith(u"```"_s) || line.startsWith(u"!["_s))
            continue;
        const QString text = Text::graphemePrefix(plain(line), 40);
        // The first usable line settles it. If only marks stood there, as in "**", the result is
        // nullopt and summary falls back to the file name.
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

QString DuoNoteRepository::plain(const QString &line)
{
    // The pattern is tied to the start of the line, so one prefix goes and no more: "- [x] Buy"
    // gives "Buy", but "> # A" gives "# A".
    QString text = Regex::replace(u"^(#{1,6}\\s+|>\\s*|[-*+]\\s+(\\[[ xX]\\]\\s+)?|\\d+[.)]\\s+)"_s, line, QString());
    text = Markdown::replaceLinks(text, Markdown::LinkSpan::imagesAndLinks, true);
    // Double marks have to go before single ones: "***a***" becomes "*a*" here and "a" below. The
    // word-character checks of the next pattern keep "snake_case_name" whole.
    text = Regex::replace(u"(\\*\\*|__|~~|`|==)"_s, text, QString());
    // Marks that touch a word character (a decomposed accent counts as one)
    // are no marks.
    text = Regex::replace(u"(?<![\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}*])[*_](\\S[^*_]*?)[*_]"
                          u"(?![\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}*])"_s,
                          text, u"$1"_s);
    return trimmingSpacesAndTabs(text);
}

QString DuoNoteRepository::excerpt(const QString &text, const QString &title)
{
    QStringList pieces;
    qsizetype collected = 0;
    bool inFence = false;
    bool titleSkipped = false;
    for (const QString &raw : lines(text)) {
        const QString line = trimmingSpacesAndTabs(raw);
        if (line.startsWith(u"```"_s) || line.startsWith(u"~~~"_s)) {
            inFence = !inFence;
            continue;
        }
        // Pictures, callout heads, table rows and rules say little in a preview, so they are
        // passed over along with code and empty lines.
        if (inFence || line.isEmpty() || line.startsWith(u"!["_s) || line.startsWith(u"> [!"_s)
            || line.startsWith(u'|') || Regex::matches(u"^[-*_ ]+$"_s, line))
            continue;
        const QString text = plain(line);
        // The title is left out once, at the first line that reduces to it; a later repeat is kept
        // as text.
        if (!titleSkipped && text == title) {
            titleSkipped = true;
            continue;
        }
        if (text.isEmpty())
            continue;
        pieces.append(text);
        // Stops the walk once more than 120 characters are gathered, so a long note is not
        // processed to its end; the exact cut follows on the joined text.
        collected += Text::graphemeCountWhere(text, [](QStringView) { return true; });
        if (collected > 120)
            break;
    }
    return Text::graphemePrefix(pieces.join(u' '), 120);
}

DuoNote DuoNoteRepository::summary(const QString &id, const QString &text, const QDateTime &modified,
                                   const QDateTime &created)
{
    // The shown title also goes to excerpt, so that the line it came from is not repeated beneath
    // it.
    const QString shown = title(text).value_or(withoutMarkdownExtension(id));
    return {id, shown, excerpt(text, shown), modified, created, wordCount(text),
            text.contains(ArticleComposer::marker)};
}

std::optional<QString> DuoNoteRepository::read(const QString &id) const
{
    const std::optional<QString> path = url(id);
    if (!path)
        return std::nullopt;
    // A file that cannot be read and one that is not UTF-8 look the same to the caller; list is
    // where the reasons are reported.
    try {
        return decodeUtf8(FileOps::readRecord(*path, m_root, FileOps::markdownCap));
    } catch (const FileError &) {
        return std::nullopt;
    }
}

QList<DuoNote> DuoNoteRepository::list(QStringList *problems) const
{
    const QDir folder(m_root);
    // A missing folder is an empty list and no problem: create and save ask for the folder when
    // they first need it.
    if (!folder.exists())
        return {};
    // System brings in pipes, sockets and broken links, which QDir would otherwise leave out and
    // which could then not be reported. Sorting is left to the end, where the times are known.
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const DuoSummaryCache::Entries known = m_cache->entries();
    DuoSummaryCache::Entries kept;
    QSet<QString> listed;
    QList<DuoNote> notes;
    for (const QString &name : names) {
        if (!name.toLower().endsWith(u".md"_s) || name.startsWith(u'.'))
            continue;
        const QString path = m_root + u'/' + name;
        struct stat st;
        const bool regular = ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
        // Folders and links within the folder named like notes are not
        // notes; anything else that cannot be read is one the user lost.
        if (!regular) {
            // Folders, and links that stay inside the root, are passed over in silence; a link
            // leading out is reported as outsideRoot, and what is neither link nor folder as
            // notRegular.
            const QFileInfo info(path);
            const bool special = !info.isSymLink() && !info.isDir();
            if (problems && (special || (info.isSymLink() && !FileOps::staysInside(path, m_root))))
                problems->append(unreadableNote(name, FileError(special ? FileError::Kind::notRegular
                                                                        : FileError::Kind::outsideRoot, path)
                                                          .message()));
            continue;
        }
        listed.insert(name);
        const FileStamp stamp(st);
        const auto cached = known.constFind(name);
        // With an equal stamp the earlier summary is taken whole and the file is not opened.
        if (cached != known.cend() && cached->stamp == stamp) {
            notes.append(cached->note);
            kept.insert(name, *cached);
            continue;
        }
        std::optional<QString> text;
        try {
            const std::optional<QByteArray> quick = readListedNote(path, FileOps::markdownCap);
            text = decodeUtf8(quick ? *quick : FileOps::readRecord(path, m_root, FileOps::markdownCap));
            if (!text && problems)
                problems->append(unreadableNote(name, u"文件不是 UTF-8 文本，已保持原样"_s));
        } catch (const FileError &error) {
            if (problems)
                problems->append(unreadableNote(name, error.message()));
        }
        if (!text)
            continue;
        const QFileInfo info(path);
        const QDateTime modified = info.lastModified().isValid() ? info.lastModified() : now();
        // Some file systems keep no birth time; the modification time then stands in for it.
        const QDateTime created = info.birthTime().isValid() ? info.birthTime() : modified;
        notes.append(summary(name, *text, modified, created));
        // The status taken before the read: a write during the read leaves
        // a newer status behind, so the next listing reads again.
        if (stamp.settled())
            kept.insert(name, {stamp, notes.last()});
    }
    // listed names every regular note seen, including those that could not be read or have an
    // unsettled stamp, while kept holds just the summaries fit for reuse.
    m_cache->update(std::move(kept), listed);
    // Newest first; the stable sort leaves notes with equal times in the order they were listed.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const DuoNote &a, const DuoNote &b) { return a.modified > b.modified; });
    return notes;
}

// MARK: - Writing

QString DuoNoteRepository::fileName(const QString &title)
{
    // Forbidden characters turn into spaces so that words stay apart, and the ends are trimmed
    // afterwards because that can leave spaces there: "?Plan: A/B" gives "Plan A B.md". Leading
    // dots have to go as well, since list skips names that start with one.
    QString name = Regex::replace(u"[/\\\\:*?\"<>|\\n\\r\\t]"_s, title, u" "_s);
    name = Regex::replace(u"^[ .]+|[ .]+$"_s, name, QString());
    name = Regex::replace(u"\\s{2,}"_s, name, u" "_s);
    if (name.isEmpty())
        name = u"未命名笔记"_s;
    // The cut to 60 characters comes before the extension is added, so a long title cannot lose
    // it.
    return Text::graphemePrefix(name, 60) + u".md"_s;
}

QString DuoNoteRepository::uniqueName(const QString &title, const std::optional<QString> &excluding) const
{
    const QString first = fileName(title);
    const QString base = withoutMarkdownExtension(first);
    QString candidate = first;
    for (int n = 2;; ++n) {
        if (candidate == excluding)
            return candidate;
        if (!FileOps::exists(m_root + u'/' + candidate))
            return candidate;
        candidate = base + u' ' + QString::number(n) + u".md"_s;
    }
}

QString DuoNoteRepository::create(const QString &title, const std::optional<QString> &body) const
{
    FileOps::makeFolder(m_root);
    const QString name = uniqueName(title);
    // Without a body the note starts with its title as a heading; a body that is given but empty
    // is written as it is.
    FileOps::writeRecord(m_root + u'/' + name, body.value_or(u"# "_s + title + u"\n\n"_s).toUtf8(), m_root);
    return name;
}

void DuoNoteRepository::save(const QString &id, const QString &text) const
{
    // Comes first, so a bad id throws before any folder is made.
    const QString path = noteFile(id);
    FileOps::makeFolder(m_root);
    FileOps::writeRecord(path, text.toUtf8(), m_root);
}

QString DuoNoteRepository::syncFileName(const QString &id, const QString &text) const
{
    const std::optional<QString> heading = title(text);
    if (!heading)
        return id;
    // The names are compared after fileName has cleaned the heading, so the heading "A/B" fits the
    // file "A B.md" and causes no rename.
    const QString newBase = withoutMarkdownExtension(fileName(*heading));
    const QString oldBase = withoutMarkdownExtension(id);
    if (newBase == oldBase)
        return id;
    // A note numbered because its title was taken keeps its number.
    if (Regex::matches(u"^"_s + Regex::escape(newBase) + u" \\d+$"_s, oldBase))
        return id;
    const QString name = uniqueName(*heading, id);
    if (name == id)
        return id;
    // Only the file is renamed and its text stays as it is. The caller has to go on with the
    // returned name, as the old id no longer leads to the note.
    FileOps::moveItem(noteFile(id), m_root + u'/' + name);
    return name;
}

void DuoNoteRepository::deleteNote(const QString &id) const
{
    FileOps::moveToTrash(noteFile(id));
}

// MARK: - Attachments

QString DuoNoteRepository::freeAsset(const std::function<QString(int n)> &candidate) const
{
    // Tested before the folder is made or anything put in it, so an assets folder leading out of
    // the root ends the call without a change.
    if (!FileOps::staysInside(assets(), m_root))
        throw FileError(FileError::Kind::outsideRoot, assets());
    FileOps::makeFolder(assets());
    // `candidate` has to give a new name for each n, since the loop ends only at a free one. The
    // name is found but not reserved, so callers must still cope with a file appearing under it.
    for (int n = 1;; ++n) {
        const QString name = candidate(n);
        if (!FileOps::isPlainName(name))
            throw FileError(FileError::Kind::notFound, name);
        if (!FileOps::exists(assets() + u'/' + name))
            return name;
    }
}

QString DuoNoteRepository::addImage(const QByteArray &data, const QString &ext) const
{
    const QString name = freeAsset([&](int n) {
        // The stamp goes down to the second, so a further image within that second gets "-2"
        // before its extension.
        return n == 1 ? u"img-"_s + stamp() + u'.' + ext
                      : u"img-"_s + stamp() + u'-' + QString::number(n) + u'.' + ext;
    });
    const QString path = assets() + u'/' + name;
    QFile file(path);
    // NewOnly: a file that appeared meanwhile under the same name is never
    // written over.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size()) {
        // An open file here means the write failed, and the partial file is removed. If opening
        // failed, the file under that name is someone else's and stays.
        if (file.isOpen()) {
            file.close();
            QFile::remove(path);
        }
        throw FileError(FileError::Kind::write, path);
    }
    return assetsFolder + u'/' + name;
}

QString DuoNoteRepository::addFile(const QString &source) const
{
    const QString original = QFileInfo(source).fileName();
    const std::pair<QString, QString> parts = splitExtension(original);
    const QString name = freeAsset([&](int n) {
        if (n == 1)
            return original;
        // A second "scan.pdf" is stored as "scan 2.pdf"; a name without an extension gets just the
        // number.
        return parts.first + u' ' + QString::number(n) + (parts.second.isEmpty() ? QString() : u'.' + parts.second);
    });
    // QFile::copy refuses an existing target, so a file that took the name in the meantime gives
    // an error and is not overwritten.
    if (!QFile::copy(source, assets() + u'/' + name))
        throw FileError(FileError::Kind::copy, source);
    return assetsFolder + u'/' + name;
}

QString DuoNoteRepository::addAudio(const QString &source, const QString &name) const
{
    QString ext = splitExtension(QFileInfo(source).fileName()).second;
    if (ext.isEmpty())
        ext = u"m4a"_s;
    const QString stored = freeAsset([&](int n) {
        return n == 1 ? name + u'.' + ext : name + u' ' + QString::number(n) + u'.' + ext;
    });
    // Moved where addFile copies, so the source path must not be used afterwards.
    FileOps::moveItem(source, assets() + u'/' + stored);
    return assetsFolder + u'/' + stored;
}

// MARK: - Links, moving and export

QUrl DuoNoteRepository::resolve(const QString &target) const
{
    // Strict parsing rejects malformed text where the tolerant mode would repair it, so such a
    // target goes on to be read as a path.
    const QUrl parsed(target, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.scheme().isEmpty())
        return parsed;
    // "my%20pic.png" names "my pic.png", while "100%.png" holds no valid escape and is taken
    // literally.
    const QString path = percentDecoded(target).value_or(target);
    if (path.startsWith(u'/'))
        return QUrl::fromLocalFile(path);
    return QUrl::fromLocalFile(m_root + u'/' + path);
}

namespace {

// Once the new folder is in use, the old one's assets folder goes too when
// nothing is left in it (rmdir leaves a folder that holds anything).
void dropEmptyAssets(const FolderMove::Plan &plan)
{
    QDir(plan.from).rmdir(DuoNoteRepository::assetsFolder);
}

// The free notes carry nothing beyond their files: every note and every
// attachment is a step of its own.
const FolderMove::Kind &duoNotes()
{
    static const FolderMove::Kind kind{u"Duo 笔记目录"_s, {}, {}, dropEmptyAssets, {}};
    return kind;
}

} // namespace

int DuoNoteRepository::moveAll(const QString &target, const QString &journal) const
{
    const QString from = FileOps::canonicalPath(m_root);
    const QString to = FileOps::canonicalPath(target);
    if (from == to)
        return 0;
    // The added slash keeps neighbours apart: "/a/notes2" does not lie within "/a/notes". The root
    // already ends in a slash, and a second one would match nothing.
    if (to.startsWith(from == u"/"_s ? from : from + u'/'))
        throw NoteRepository::StorageError(NoteRepository::StorageError::Kind::NestedFolder);

    FolderMove::Plan plan;
    plan.from = from;
    plan.to = to;

    // Every note file, readable or not: one left behind would vanish from
    // the list once the folder has changed. Names are taken ignoring case:
    // on a stick or a share that ignores it, "Todo.md" and "todo.md" are one
    // file, and the second would land on the first.
    const QDir folder(from);
    QSet<QString> taken = FileOps::namesIgnoringCase(to);
    for (const QString &id : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!id.toLower().endsWith(u".md"_s) || id.startsWith(u'.') || !isRegularFile(from + u'/' + id))
            continue;
        const QString base = id.left(id.size() - 3);
        const QString ext = id.right(3);
        QString name = id;
        for (int n = 2; taken.contains(name.toCaseFolded()) || FileOps::exists(to + u'/' + name); ++n)
            name = base + u' ' + QString::number(n) + ext;
        taken.insert(name.toCaseFolded());
        plan.steps.append({id, name});
    }
    // Counted before the attachments join the plan, because the result is the number of notes.
    const int notes = int(plan.steps.size());

    // Notes link attachments by name, so an attachment cannot be renamed:
    // a different file under its name in the target stops everything.
    const QString oldAssets = from + u'/' + assetsFolder;
    const QString newAssets = to + u'/' + assetsFolder;
    const QDir assetsDir(oldAssets);
    const QStringList names = assetsDir.exists()
        ? assetsDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        : QStringList();
    QHash<QString, QString> assetNames; // case-folded → as the old folder spells it
    for (const QString &name : names) {
        // A file name is never empty, so an empty value means that no other spelling has been
        // seen. Such a pair stops the move even on a disk that tells the two apart.
        if (const QString other = assetNames.value(name.toCaseFolded()); !other.isEmpty())
            throw MoveError(u"assets 里的“"_s + other + u"”和“"_s + name
                            + u"”只差大小写，在不分大小写的磁盘上会互相覆盖，为免覆盖，什么都没有移动"_s);
        assetNames.insert(name.toCaseFolded(), name);
    }
    const QSet<QString> targetAssets = FileOps::namesIgnoringCase(newAssets);
    for (const QString &name : names) {
        const QString destination = newAssets + u'/' + name;
        if (!targetAssets.contains(name.toCaseFolded()) && !FileOps::exists(destination)) {
            plan.steps.append({assetsFolder + u'/' + name, assetsFolder + u'/' + name});
            continue;
        }
        // An attachment with equal contents in the target needs no step. The old copy then stays
        // behind, and with it the old assets folder.
        if (!FileOps::sameContents(oldAssets + u'/' + name, destination))
            throw MoveError(u"新目录的 assets 里已有另一个“"_s + name + u"”，为免覆盖，什么都没有移动"_s);
    }

    try {
        // The first change on disk: the errors thrown above leave both folders as they were.
        FileOps::makeFolder(to);
    } catch (const std::exception &error) {
        throw MoveError(u"Duo 笔记目录没有移动："_s + messageOf(error));
    }
    // The journal path ties this call to recoverMove and finishMove, which use the same folder
    // kind.
    FolderMove::run(plan, journal, duoNotes());
    return notes;
}

DuoNoteRepository::MoveRecovery DuoNoteRepository::recoverMove(const QString &journal, const QString &inUse)
{
    return FolderMove::recover(journal, inUse, duoNotes());
}

void DuoNoteRepository::finishMove(const QString &journal)
{
    FolderMove::finish(journal, duoNotes());
}

int DuoNoteRepository::exportNote(const QString &markdown, const Resolver &resolve, const QString &destination)
{
    const QFileInfo info(destination);
    // "Trip.md" gets its pictures in "Trip.assets" beside it. Links name that folder relatively,
    // so the two can be moved together.
    const QString companionName = splitExtension(info.fileName()).first + u".assets"_s;
    const QString companion = info.absolutePath() + u'/' + companionName;

    QString text = markdown;
    int copied = 0;
    QHash<QString, QString> nameOfFile; // canonical source file → its name in the companion folder
    // Holds the names given out in this run only: a file left by an earlier export is replaced,
    // not numbered around.
    QSet<QString> usedNames;
    QSet<QString> seen;
    for (const QString &source : Markdown::imageSources(markdown)) {
        // The replacement below changes each occurrence of a source at once, so a repeated one is
        // done after its first turn.
        if (seen.contains(source))
            continue;
        seen.insert(source);
        const std::optional<QUrl> url = resolve ? resolve(source) : std::nullopt;
        if (!url || !url->isLocalFile())
            continue;
        const QString path = url->toLocalFile();
        if (!isImageFile(path))
            continue;
        // Asked for only when a picture qualifies, so an export without pictures creates no empty
        // folder.
        FileOps::makeFolder(companion);

        // Links that spell the path to one file differently share a single copy through its
        // canonical path.
        const QString file = FileOps::canonicalPath(path);
        QString name = nameOfFile.value(file);
        if (name.isEmpty()) {
            // Two different pictures that share a name each keep their own copy.
            const QString wanted = QFileInfo(path).fileName();
            const auto [base, ext] = splitExtension(wanted);
            name = wanted;
            for (int n = 2; usedNames.contains(name); ++n)
                name = base + u' ' + QString::number(n) + (ext.isEmpty() ? QString() : u'.' + ext);
            // The copy goes to a hidden name and is moved into place when complete, so a
            // broken-off copy does not appear under the final name. A leftover partial has to be
            // removed first, as QFile::copy would refuse it.
            const QString partial = companion + u"/."_s + name + u".partial"_s;
            QFile::remove(partial);
            if (!QFile::copy(path, partial))
                throw FileError(FileError::Kind::copy, path);
            FileOps::moveReplacing(partial, companion + u'/' + name);
            nameOfFile.insert(file, name);
            usedNames.insert(name);
        }
        // Only the exact form "](source)" is rewritten, so the same words in running text stay.
        // linkPath puts a target such as "Trip.assets/photo 2.png" in angle brackets because of
        // its space.
        text.replace(u"]("_s + source + u')', u"]("_s + Markdown::linkPath(companionName + u'/' + name) + u')');
        ++copied;
    }
    // Written last: a failed copy throws before the destination is touched, and the finished text
    // finds its pictures in place.
    FileOps::writeAtomically(destination, text.toUtf8());
    return copied;
}

} // namespace halvero
