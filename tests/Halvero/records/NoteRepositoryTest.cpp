/*
 * Runs NoteRepository and FileOps against real folders and checks both what the calls return and
 * what bytes end up on disk. Before each test init makes a fresh temporary directory, names the
 * root inside it and redirects the trash there, so tests share no files. Clocks and id suffixes
 * are passed in as callables, which makes ids and timestamps predictable. The later tests move a
 * whole root elsewhere, break the move with a pipe or a killed process, and compare snapshots of
 * both folders taken before and after. Tests that need a second file system use /dev/shm and skip
 * themselves where it is not a separate, writable one.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "FileFixtures.h"
#include "records/FileError.h"
#include "records/FileOps.h"
#include "records/JsonWriter.h"
#include "records/NoteRepository.h"
#include "TestPrinting.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace halvero;
using namespace Qt::StringLiterals;
using fixtures::writeFile;
using fixtures::readFile;
using fixtures::utc;

namespace {

// Hidden and system entries are listed too, so a leftover dot file or a pipe shows up in a
// comparison. Sorting by name lets the result be compared with a literal list.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A fixed clock that ticks one second per read, so created < updated shows.
NoteRepository::Clock tickingClock(QDateTime start)
{
    // The time lives behind a shared pointer, so copies of the returned callable go on along one
    // time line instead of each starting again.
    auto t = std::make_shared<QDateTime>(start);
    return [t] {
        // The value from before the tick is returned: started at 02:30:05, the first read gives
        // 02:30:05 and the second 02:30:06.
        const QDateTime now = *t;
        *t = t->addSecs(1);
        return now;
    };
}

// Whole seconds, as meta.json keeps them, so a note reads back equal.
NoteRepository::Clock fixedClock()
{
    return [] { return utc("2025-05-05T05:05:05Z"); };
}

// Gives out the listed suffixes in order and then ffffff on each further draw. Copies of the
// callable draw from the same queue, so a test can say exactly which draw meets a taken id.
NoteRepository::SuffixSource suffixes(QStringList list)
{
    auto queue = std::make_shared<QStringList>(list);
    return [queue] { return queue->isEmpty() ? u"ffffff"_s : queue->takeFirst(); };
}

} // namespace

// Qt runs init again before each test and before each data row, so a test may rely on an empty
// temporary directory but not on anything an earlier test left behind.
class NoteRepositoryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void createWritesNoteAndMeta();
    void idsDifferInSuffixAndNeverClash();
    void saveNormalisesLineEnds();
    void listingSkipsWhatIsNoNote();
    void listingOrderAndMissingBody();
    void attachmentsFromFiles();
    void attachmentsFromBytes_data();
    void attachmentsFromBytes();
    void removeAttachmentGoesToTrash();
    void craftedNamesNeverLeaveTheFolder();
    void deleteMovesToTrash();
    void prepareChecksWritability();
    void moveAllToSameFolder_data();
    void moveAllToSameFolder();
    void moveAllRefusesNestedTarget();
    void moveAllCarriesNotesTodosAndIdeas();
    void moveAcrossFileSystems();
    void failedCopyLeavesSourceAlone();
    void moveAllIsWholeOrUndone_data();
    void moveAllIsWholeOrUndone();
    void moveAllCutOffIsPutBackFromItsJournal();

private:
    // Owns the directory that holds the root and the trash. Assigning a new one in init destroys
    // the old one, which removes its files from disk.
    std::unique_ptr<QTemporaryDir> tmp;
    // Where trashed files land once XDG_DATA_HOME points into tmp. init only names this folder and
    // does not create it, so tests can take its absence as proof that nothing was trashed.
    QString trash;
    // Only a path at first. The folder comes into being when a test creates a note or writes a
    // file below it.
    QString root;
};

// Ids carry local time, so the zone has to be fixed for the whole run. In Shanghai 02:30:05Z is
// 10:30:05, which is why the expected ids contain 103005.
void NoteRepositoryTest::initTestCase()
{
    qputenv("TZ", "Asia/Shanghai");
}

// The trash must be redirected before a test deletes anything, or the files would go to the trash
// of the user who runs the tests. A failed check here keeps the test itself from running.
void NoteRepositoryTest::init()
{
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp->isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp->filePath(u"data"_s)));
    trash = tmp->filePath(u"data/Trash/files"_s);
    root = tmp->filePath(u"纪要"_s);
}

// Covers the three places a new note shows up: the returned object, the two files in its folder,
// and what load reads back from them.
void NoteRepositoryTest::createWritesNoteAndMeta()
{
    const NoteRepository repo(root, tickingClock(utc("2025-03-14T02:30:05Z")));
    NoteMeetingLink link;
    link.eventID = u"E"_s;
    link.start = utc("2024-01-01T01:00:00Z");
    link.title = u"旧会"_s;
    const MeetingNote note = repo.create(u"周会"_s, utc("2024-01-01T01:00:00Z"), link);

    // The id is of the moment of creation, in local time, not the meeting.
    QVERIFY2(QRegularExpression(u"^20250314-103005-[0-9a-f]{6}$"_s).match(note.id).hasMatch(), qPrintable(note.id));
    QCOMPARE(note.markdown, u"# 周会\n\n"_s);
    QCOMPARE(note.meta.date, utc("2024-01-01T01:00:00Z"));
    // The clock moves on with each read, so a gap of exactly one second means that updated is read
    // directly after created.
    QCOMPARE(note.meta.created.addSecs(1), note.meta.updated);
    QCOMPARE(note.meta.meeting, link);
    QCOMPARE(readFile(root + u'/' + note.id + u"/note.md"_s), "# 周会\n\n"_ba);
    QCOMPARE(readFile(root + u'/' + note.id + u"/meta.json"_s), note.meta.encoded());
    QCOMPARE(repo.load(note.id), note);

    // An empty body that is passed in is kept as it is. Only a call without a body, like the one
    // above, gets the heading made from the title.
    const MeetingNote given = repo.create(u"t"_s, note.meta.date, std::nullopt, u""_s);
    QCOMPARE(given.markdown, u""_s);
}

// Both notes are made at the same instant, so only the suffix can tell them apart.
void NoteRepositoryTest::idsDifferInSuffixAndNeverClash()
{
    const QDateTime now = utc("2025-03-14T02:30:05Z");
    const NoteRepository random(root, [now] { return now; });
    const QString a = random.create(u"a"_s, now).id;
    const QString b = random.create(u"b"_s, now).id;
    // The first 16 characters are the date (8), a hyphen, the time (6) and a second hyphen. An
    // equal suffix could not stay equal either, because the folder of a already exists when b
    // draws its id.
    QCOMPARE(a.left(16), b.left(16));
    QVERIFY(a != b);

    // A drawn id whose folder exists is drawn again, and the folder there
    // keeps its contents.
    const QString taken = u"20250314-103005-aaaaaa"_s;
    writeFile(root + u'/' + taken + u"/note.md"_s, "mine");
    // The first two draws hit the existing folder and the third is free, so a single retry would
    // not be enough to pass.
    const NoteRepository clashing(root, [now] { return now; }, suffixes({u"aaaaaa"_s, u"aaaaaa"_s, u"bbbbbb"_s}));
    QCOMPARE(clashing.create(u"c"_s, now).id, u"20250314-103005-bbbbbb"_s);
    QCOMPARE(readFile(root + u'/' + taken + u"/note.md"_s), "mine"_ba);
    // Eight digits, a hyphen, six digits, a hyphen and six suffix characters add up to 22.
    QCOMPARE(NoteRepository::makeID(now).size(), 22);
}

// A CRLF pair becomes one line feed and a lone CR becomes one too, so the pair must not be counted
// twice: a, CRLF, b, CR, c gives three lines and no blank one.
void NoteRepositoryTest::saveNormalisesLineEnds()
{
    const NoteRepository repo(root, fixedClock());
    MeetingNote note = repo.create(u"t"_s, utc("2025-01-01T00:00:00Z"));
    note.markdown = u"a\r\nb\rc\n"_s;
    repo.save(note);
    QCOMPARE(readFile(repo.folder(note.id).value() + u"/note.md"_s), "a\nb\nc\n"_ba);
    // The endings are changed in the written bytes only. The caller's note keeps its text, so it
    // can differ from what load returns afterwards.
    QCOMPARE(note.markdown, u"a\r\nb\rc\n"_s);
    // Saving never stamps the note.
    QCOMPARE(repo.load(note.id)->meta.updated, note.meta.updated);
}

void NoteRepositoryTest::listingSkipsWhatIsNoNote()
{
    const NoteRepository repo(root, fixedClock());
    const MeetingNote good = repo.create(u"好"_s, utc("2025-01-01T00:00:00Z"));
    // An empty object is valid metadata and decodes to defaults, so it is the leading dot alone
    // that keeps this folder out.
    writeFile(root + u"/.hidden/meta.json"_s, "{}");
    writeFile(root + u"/.DS_Store"_s, "x");
    writeFile(root + u"/todos.json"_s, "{}");
    writeFile(root + u"/inspirations/inspirations.json"_s, "{}");
    writeFile(root + u"/no-meta/note.md"_s, "x");
    // This is well-formed JSON, but a meeting without its required fields makes the whole decode
    // fail. The folder is therefore listed as an id and yet cannot be loaded.
    writeFile(root + u"/bad-meta/meta.json"_s, R"({"meeting":{}})");

    const QList<MeetingNote> all = repo.loadAll();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0], good);
    QStringList ids = repo.noteIDs();
    // Sorted here because the order of noteIDs is not what this test is about.
    ids.sort();
    QCOMPARE(ids, (QStringList{good.id, u"bad-meta"_s}));
    QCOMPARE(repo.load(u"bad-meta"_s), std::nullopt);
    QCOMPARE(repo.load(u"no-meta"_s), std::nullopt);

    // A root that does not exist, or that is a plain file as below, lists as empty instead of
    // throwing.
    const NoteRepository missing(tmp->filePath(u"nowhere"_s));
    QVERIFY(missing.loadAll().isEmpty());
    QVERIFY(missing.noteIDs().isEmpty());
    const NoteRepository file(root + u"/todos.json"_s);
    QVERIFY(file.loadAll().isEmpty());
}

// loadAll puts the newest meeting date first, and a note whose body is missing or unreadable still
// appears, with empty text.
void NoteRepositoryTest::listingOrderAndMissingBody()
{
    const NoteRepository repo(root, fixedClock());
    // Only the date is given. Decoding fills in the other fields, so the order can depend on
    // nothing else in the file.
    auto meta = [](const char *date) { return QByteArray(R"({"date":")") + date + R"("})"; };
    writeFile(root + u"/old/meta.json"_s, meta("2024-01-01T00:00:00Z"));
    writeFile(root + u"/new/meta.json"_s, meta("2025-01-01T00:00:00Z"));
    writeFile(root + u"/same1/meta.json"_s, meta("2024-06-01T00:00:00Z"));
    writeFile(root + u"/same2/meta.json"_s, meta("2024-06-01T00:00:00Z"));
    // These bytes are not valid UTF-8, and the body then reads as empty. The note must not vanish
    // from the list because of it.
    writeFile(root + u"/new/note.md"_s, "\xff\xfe not utf-8");
    writeFile(root + u"/old/note.md"_s, "体\r\n");

    // Nobody can say in advance in which order the folders same1 and same2 are read. Their order
    // is taken from noteIDs, and loadAll must keep it for equal dates, which calls for a stable
    // sort.
    QStringList listed;
    for (const QString &id : repo.noteIDs())
        if (id.startsWith(u"same"_s))
            listed.append(id);
    const QList<MeetingNote> all = repo.loadAll();
    QStringList order;
    for (const MeetingNote &n : all)
        order.append(n.id);
    QCOMPARE(order, (QStringList{u"new"_s, listed[0], listed[1], u"old"_s}));
    QCOMPARE(all[0].markdown, u""_s);
    QCOMPARE(all[1].markdown, u""_s);
    // Loading keeps the CRLF. Line ends are only made uniform when a note is saved.
    QCOMPARE(all[3].markdown, u"体\r\n"_s);
}

// Adding from a path recognises a file that is already attached, while a different file of the
// same name gets a number in its stored name.
void NoteRepositoryTest::attachmentsFromFiles()
{
    const NoteRepository repo(root, [] { return utc("2025-01-01T00:00:00Z"); });
    MeetingNote note = repo.create(u"t"_s, utc("2025-01-01T00:00:00Z"));
    const QString one = tmp->filePath(u"src1/a.png"_s);
    const QString two = tmp->filePath(u"src2/a.png"_s);
    writeFile(one, "first");
    writeFile(two, "second!");

    const NoteAttachment first = repo.addAttachment(one, note);
    QCOMPARE(first.file, u"a.png"_s);
    QCOMPARE(first.kind, AttachmentKind::image);
    QCOMPARE(first.bytes, 5);
    // The second add of the same source returns the existing entry, so neither the list nor the
    // assets folder grows.
    QCOMPARE(repo.addAttachment(one, note), first);
    QCOMPARE(note.meta.attachments.size(), 1);

    const NoteAttachment second = repo.addAttachment(two, note);
    // The name a.png is taken by other content, so the number goes in front of the extension.
    // originalName still keeps the name the user's file had.
    QCOMPARE(second.file, u"a 2.png"_s);
    QCOMPARE(second.originalName, u"a.png"_s);
    QCOMPARE(entries(repo.assets(note.id).value()), (QStringList{u"a 2.png"_s, u"a.png"_s}));
    QCOMPARE(readFile(repo.url(second, note.id).value()), "second!"_ba);
    // The source is copied and not moved.
    QVERIFY(QFile::exists(one));
    // The attachment operations never write meta.json.
    QVERIFY(repo.load(note.id)->meta.attachments.isEmpty());

    // A stored file that has gone never counts as the same file.
    QFile::remove(repo.url(first, note.id).value());
    // With the stored copy deleted, the name a.png is free again and is reused. The old entry
    // stays in the list, so there are now three entries, two of them naming a.png.
    QCOMPARE(repo.addAttachment(one, note).file, u"a.png"_s);
    QCOMPARE(note.meta.attachments.size(), 3);

    // A missing source throws before the list is touched, so the note in memory stays as it was.
    QVERIFY_THROWS_EXCEPTION(FileError, repo.addAttachment(tmp->filePath(u"missing.png"_s), note));
    QCOMPARE(note.meta.attachments.size(), 3);
}

// Each row gives a proposed name and the names under which a first and a second attachment are
// stored when both ask for it.
void NoteRepositoryTest::attachmentsFromBytes_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<AttachmentKind>("kind");
    QTest::newRow("plain") << u"a.png"_s << u"a.png"_s << u"a 2.png"_s << AttachmentKind::image;
    // A name that is only an extension has no base, so "file" is put in front and the number can
    // go between the two.
    QTest::newRow("only extension") << u".png"_s << u"file.png"_s << u"file 2.png"_s << AttachmentKind::image;
    // Blanks and the line break at the ends are trimmed, and the colon and the slash become
    // hyphens. The slash must go because it would otherwise name a sub-folder of assets.
    QTest::newRow("slash and colon") << u" 图片 10:30/x.m4a\n"_s << u"图片 10-30-x.m4a"_s << u"图片 10-30-x 2.m4a"_s
                                     << AttachmentKind::audio;
    QTest::newRow("empty") << u""_s << u"file"_s << u"file 2"_s << AttachmentKind::file;
    // The number goes before the last dot. "file.." splits into the base "file." and an empty
    // extension, so the second name is "file. 2" without the final dot.
    QTest::newRow("dot dot") << u".."_s << u"file.."_s << u"file. 2"_s << AttachmentKind::file;
}

// Bytes have no source file to be recognised by, so the same content under the same name is stored
// twice, unlike a file added by its path.
void NoteRepositoryTest::attachmentsFromBytes()
{
    QFETCH(QString, wanted);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(AttachmentKind, kind);
    const NoteRepository repo(root, fixedClock());
    MeetingNote note = repo.create(u"t"_s, utc("2025-01-01T00:00:00Z"));
    const NoteAttachment a = repo.addAttachment("same"_ba, wanted, note);
    const NoteAttachment b = repo.addAttachment("same"_ba, wanted, note);
    QCOMPARE(a.file, first);
    QCOMPARE(b.file, second);
    QCOMPARE(a.kind, kind);
    // originalName is the proposed name untouched, including blanks and line breaks that the
    // stored name has lost.
    QCOMPARE(a.originalName, wanted);
    QCOMPARE(a.bytes, 4);
    QCOMPARE(readFile(repo.url(b, note.id).value()), "same"_ba);
}

// Removing an attachment trashes its stored file and drops its entries from the note in memory.
void NoteRepositoryTest::removeAttachmentGoesToTrash()
{
    const NoteRepository repo(root, fixedClock());
    MeetingNote note = repo.create(u"t"_s, utc("2025-01-01T00:00:00Z"));
    const NoteAttachment a = repo.addAttachment("png"_ba, u"a.png"_s, note);
    note.meta.attachments.append(a); // the same entry twice
    repo.addAttachment("m4a"_ba, u"r.m4a"_s, note);

    // Of the three entries two equal a. Both go with one call, so that no entry is left pointing
    // at the trashed file, and the recording remains.
    repo.removeAttachment(a, note);
    QCOMPARE(note.meta.attachments.size(), 1);
    QVERIFY(!QFile::exists(repo.url(a, note.id).value()));
    QCOMPARE(readFile(trash + u"/a.png"_s), "png"_ba);

    // Gone already: only the entries go.
    note.meta.attachments.append(a);
    repo.removeAttachment(a, note);
    QCOMPARE(note.meta.attachments.size(), 1);
}

// Attachment names and ids come from files and callers, so the repository must refuse the ones
// that lead outside their folder, both when reading and when changing things.
void NoteRepositoryTest::craftedNamesNeverLeaveTheFolder()
{
    const NoteRepository repo(root, fixedClock());
    const MeetingNote made = repo.create(u"t"_s, utc("2025-01-01T00:00:00Z"));
    const QString victim = tmp->filePath(u"victim.txt"_s);
    // Two targets at different heights: from root/id/assets, three steps up reach this one beside
    // the root, and two steps up reach the one written next, inside the root.
    writeFile(victim, "keep");
    writeFile(root + u"/victim.txt"_s, "keep");
    // A meta.json written by hand: attachment names that climb out of assets.
    QByteArray crafted = R"({"attachments":[)";
    for (const char *file : {"../../../victim.txt", "../../victim.txt", "..", "/etc/hostname"}) {
        // Original name and size equal those of the four-byte victim file, so each entry looks
        // like an earlier attachment of it. Only the stored name gives it away.
        crafted += QByteArray(R"({"added":"2025-01-01T00:00:00Z","bytes":4,"file":")") + file +
                   R"(","kind":"file","originalName":"victim.txt"},)";
    }
    // Drops the comma after the last entry. With it the text would not be JSON and load would
    // return nothing.
    crafted.chop(1);
    crafted += "]}";
    writeFile(repo.folder(made.id).value() + u"/meta.json"_s, crafted);

    MeetingNote note = repo.load(made.id).value();
    // Decoding accepts such names, so all four entries arrive. It is url that turns them down, and
    // other operations must not build a path from the name on their own.
    QCOMPARE(note.meta.attachments.size(), 4);
    for (const NoteAttachment &a : note.meta.attachments)
        QCOMPARE(repo.url(a, note.id), std::nullopt);
    // Never taken for the same file, so the outside file is copied in.
    QCOMPARE(repo.addAttachment(victim, note).file, u"victim.txt"_s);
    // The four crafted entries come before the copied one, so taking the first until one is left
    // removes exactly them. Their entries go, but the files they name must stay.
    while (note.meta.attachments.size() > 1)
        repo.removeAttachment(note.meta.attachments.first(), note);
    QCOMPARE(readFile(victim), "keep"_ba);
    QCOMPARE(readFile(root + u"/victim.txt"_s), "keep"_ba);
    QVERIFY(!QFileInfo::exists(trash));

    // Ids that are no plain names are no notes.
    for (const QString &id : {u".."_s, u"."_s, u""_s, u"a/b"_s, u"../纪要"_s}) {
        // Reading answers with nothing, while calls that would change something throw. An id such
        // as "../纪要" or "." leads back to the root itself, so following it in deleteNote would
        // trash every note.
        QCOMPARE(repo.load(id), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(FileError, repo.deleteNote(id));
        // The metadata is valid, so the id is the only reason left for a refusal.
        MeetingNote outside{id, note.meta, u"x"_s};
        QVERIFY_THROWS_EXCEPTION(FileError, repo.save(outside));
        QVERIFY_THROWS_EXCEPTION(FileError, repo.addAttachment("x"_ba, u"x"_s, outside));
    }
    QVERIFY(QFileInfo::exists(root));
    QVERIFY(!QFileInfo::exists(trash));
}

// The whole note folder goes to the trash under its own id, with its body intact.
void NoteRepositoryTest::deleteMovesToTrash()
{
    const NoteRepository repo(root, fixedClock());
    const MeetingNote note = repo.create(u"t"_s, utc("2025-01-01T00:00:00Z"));
    repo.deleteNote(note.id);
    QVERIFY(!QFileInfo::exists(root + u'/' + note.id));
    QCOMPARE(readFile(trash + u'/' + note.id + u"/note.md"_s), "# t\n\n"_ba);
    // Caught by hand instead of with the macro because the kind and the message are checked as
    // well.
    try {
        repo.deleteNote(note.id);
        QFAIL("deleting a missing note must fail");
    } catch (const FileError &error) {
        QCOMPARE(error.kind(), FileError::Kind::notFound);
        QVERIFY(error.message().startsWith(u"找不到文件："_s));
    }
}

// prepare creates all missing levels of a path and then makes sure the folder can be written to.
void NoteRepositoryTest::prepareChecksWritability()
{
    const QString nested = tmp->filePath(u"a/b/c"_s);
    NoteRepository::prepare(nested);
    QVERIFY(QFileInfo(nested).isDir());

    // Mode 0500 allows reading and entering but not writing. Permission bits do not stop root, so
    // the path may be exchanged for /proc/sys below. That is also why the last line builds the
    // path anew when it restores the mode, which the cleanup of the temporary directory needs.
    QString locked = tmp->filePath(u"locked"_s);
    QDir().mkdir(locked);
    ::chmod(QFile::encodeName(locked).constData(), 0500);
    if (::access(QFile::encodeName(locked).constData(), W_OK) == 0)
        locked = u"/proc/sys"_s; // running as root: a folder no one may write
    // Asked a second time because the path may have just been exchanged. If this one can be
    // written to as well, there is nothing to test with.
    if (::access(QFile::encodeName(locked).constData(), W_OK) == 0)
        QSKIP("no folder here is closed to this user");
    try {
        NoteRepository::prepare(locked);
        QFAIL("an unwritable folder must be refused");
    } catch (const NoteRepository::StorageError &error) {
        QCOMPARE(error.kind(), NoteRepository::StorageError::Kind::NotWritable);
        QCOMPARE(error.message(), u"没有权限写入“"_s + locked + u"”，换一个文件夹试试"_s);
    }
    ::chmod(QFile::encodeName(tmp->filePath(u"locked"_s)).constData(), 0700);
}

// Each row is another spelling of the current root. A plain comparison of strings would take most
// of them for a different folder.
void NoteRepositoryTest::moveAllToSameFolder_data()
{
    QTest::addColumn<QString>("target"); // relative to the temp folder
    QTest::newRow("same") << u"纪要"_s;
    QTest::newRow("trailing slash") << u"纪要/"_s;
    // No folder x exists, so this only works if the path is cleaned as text before the file system
    // is asked.
    QTest::newRow("detour") << u"x/../纪要"_s;
    QTest::newRow("dot") << u"./纪要/."_s;
    QTest::newRow("symlink") << u"link"_s;
    // parentlink points at the temporary directory, so the link is in the middle of the path and
    // not at its end.
    QTest::newRow("through symlinked parent") << u"parentlink/纪要"_s;
}

// Moving a root onto itself reports zero moved records and must leave the note where it is,
// neither copied nor trashed.
void NoteRepositoryTest::moveAllToSameFolder()
{
    QFETCH(QString, target);
    const NoteRepository repo(root, fixedClock());
    const MeetingNote note = repo.create(u"t"_s, utc("2025-01-01T00:00:00Z"));
    QVERIFY(QFile::link(root, tmp->filePath(u"link"_s)));
    QVERIFY(QFile::link(tmp->path(), tmp->filePath(u"parentlink"_s)));
    QCOMPARE(repo.moveAll(tmp->filePath(target)), 0);
    QCOMPARE(repo.loadAll(), QList<MeetingNote>{note});
    QVERIFY(!QFileInfo::exists(trash));
}

void NoteRepositoryTest::moveAllRefusesNestedTarget()
{
    const NoteRepository repo(root, fixedClock());
    const MeetingNote note = repo.create(u"t"_s, utc("2025-01-01T00:00:00Z"));
    QVERIFY(QFile::link(root, tmp->filePath(u"link"_s)));
    // The second target goes through a symlink and ends in two folders that do not exist yet. The
    // check has to resolve the part that exists before it can see that the path lies inside the
    // root.
    for (const QString &target : {root + u"/sub"_s, tmp->filePath(u"link/sub/deeper"_s)}) {
        try {
            repo.moveAll(target);
            QFAIL("a folder inside the root must be refused");
        } catch (const NoteRepository::StorageError &error) {
            QCOMPARE(error.kind(), NoteRepository::StorageError::Kind::NestedFolder);
            QCOMPARE(error.message(), u"新目录不能放在当前纪要目录里面"_s);
        }
    }
    QCOMPARE(repo.noteIDs(), QStringList{note.id});
    // The refusal comes before any folder is created.
    QVERIFY(!QFileInfo::exists(root + u"/sub"_s));

    // A sibling whose name merely begins with the root's is no sub-folder.
    QCOMPARE(repo.moveAll(root + u"2"_s), 1);
    QCOMPARE(NoteRepository(root + u"2"_s).noteIDs(), QStringList{note.id});
}

void NoteRepositoryTest::moveAllCarriesNotesTodosAndIdeas()
{
    const NoteRepository repo(root, fixedClock());
    MeetingNote a = repo.create(u"a"_s, utc("2025-01-01T00:00:00Z"));
    repo.addAttachment("img"_ba, u"p.png"_s, a);
    // addAttachment changes only the note in memory. Without this save the meta.json that is moved
    // would not list the attachment.
    repo.save(a);
    const MeetingNote b = repo.create(u"b"_s, utc("2025-01-02T00:00:00Z"));
    // It cannot be loaded, yet it is moved and counted: a move goes by folders with a meta.json
    // and not by whether they decode, so damaged notes are not left behind.
    writeFile(root + u"/bad/meta.json"_s, "not json");
    writeFile(root + u"/.hidden/meta.json"_s, "{}");
    writeFile(root + u"/other.txt"_s, "x");
    writeFile(root + u"/todos.json"_s, "todos");
    writeFile(root + u"/inspirations/inspirations.json"_s, "ideas");
    writeFile(root + u"/inspirations/audio/i.m4a"_s, "audio");
    const QString target = tmp->filePath(u"新/纪要"_s);
    writeFile(target + u'/' + b.id + u"/meta.json"_s, "{}"); // already there: b stays

    // The result counts records only. The to-do list and the ideas move too but do not add to it.
    QCOMPARE(repo.moveAll(target + u"/./"_s), 2); // a and the unreadable "bad"
    const NoteRepository there(target);
    QCOMPARE(there.load(a.id), a);
    QCOMPARE(readFile(there.url(a.meta.attachments[0], a.id).value()), "img"_ba);
    QVERIFY(QFileInfo::exists(target + u"/bad/meta.json"_s));
    QCOMPARE(readFile(target + u"/todos.json"_s), "todos"_ba);
    QCOMPARE(readFile(target + u"/inspirations/inspirations.json"_s), "ideas"_ba);
    QCOMPARE(readFile(target + u"/inspirations/audio/i.m4a"_s), "audio"_ba);
    // What stays is the hidden folder, the file that belongs to no record, and b, whose id was
    // already taken in the target.
    QCOMPARE(entries(root), (QStringList{u".hidden"_s, b.id, u"other.txt"_s}));
    QCOMPARE(repo.load(b.id), b);
}

// A rename cannot cross file systems, so here the move has to copy everything and then remove the
// source. Different st_dev values show that the two folders really are on separate ones.
void NoteRepositoryTest::moveAcrossFileSystems()
{
    struct stat here, shm;
    if (::stat(QFile::encodeName(tmp->path()).constData(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
        QSKIP("no second file system to move to");
    QTemporaryDir other(u"/dev/shm/minutes-test-XXXXXX"_s);
    QVERIFY(other.isValid());

    const NoteRepository repo(root, fixedClock());
    MeetingNote note = repo.create(u"t"_s, utc("2025-01-01T00:00:00Z"));
    repo.addAttachment("img"_ba, u"p.png"_s, note);
    repo.save(note);
    // A relative link inside the note. It has to arrive as a link with the same relative target,
    // because a resolved one would still point into the old folder.
    QVERIFY(QFile::link(u"p.png"_s, repo.assets(note.id).value() + u"/alias.png"_s));

    const QString target = other.filePath(u"纪要"_s);
    QCOMPARE(repo.moveAll(target), 1);
    QCOMPARE(NoteRepository(target).load(note.id), note);
    // symLinkTarget returns an absolute path, so the stored target p.png reads as the file beside
    // the link in its new place.
    QCOMPARE(QFile::symLinkTarget(target + u'/' + note.id + u"/assets/alias.png"_s),
             target + u'/' + note.id + u"/assets/p.png"_s);
    QCOMPARE(entries(root), QStringList());
    // Hidden entries are listed too, so this also shows that the copy left no temporary files in
    // the target.
    QCOMPARE(entries(target), QStringList{note.id});
}

void NoteRepositoryTest::failedCopyLeavesSourceAlone()
{
    // A pipe cannot be copied: the copy stops part-way.
    const NoteRepository repo(root, fixedClock());
    MeetingNote note = repo.create(u"t"_s, utc("2025-01-01T00:00:00Z"));
    repo.addAttachment("img"_ba, u"p.png"_s, note);
    repo.save(note);
    // Made after the save, straight in the assets folder, so the note's metadata does not know
    // about it.
    QCOMPARE(::mkfifo(QFile::encodeName(repo.assets(note.id).value() + u"/pipe"_s).constData(), 0600), 0);
    const QString target = tmp->filePath(u"elsewhere"_s);
    QDir().mkdir(target);

    // FileOps is called directly, which exercises the copy even when source and target are on one
    // file system.
    QVERIFY_THROWS_EXCEPTION(FileError, FileOps::copyThenRemove(repo.folder(note.id).value(), target + u"/n"_s));
    // The part that had been copied is cleared away again, and the source has lost nothing, as the
    // next checks show.
    QCOMPARE(entries(target), QStringList());
    QCOMPARE(repo.load(note.id), note);
    QCOMPARE(entries(repo.assets(note.id).value()), (QStringList{u"p.png"_s, u"pipe"_s}));

    // Without the pipe the same move succeeds and leaves one copy.
    QFile::remove(repo.assets(note.id).value() + u"/pipe"_s);
    FileOps::copyThenRemove(repo.folder(note.id).value(), target + u"/n"_s);
    QCOMPARE(entries(root), QStringList());
    // The id of a loaded note is its folder name, which is now n. Only the metadata can therefore
    // be compared.
    QCOMPARE(NoteRepository(target).load(u"n"_s)->meta, note.meta);
}

namespace {

// Every file below folder with its bytes; pipes are named, not read.
QMap<QString, QByteArray> tree(const QString &folder)
{
    // Keys are paths relative to the folder, such as id/assets/p.png, so trees from different
    // places compare directly. An empty folder adds no key and goes unseen. Opening a pipe for
    // reading would block until a writer came.
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : entries(folder)) {
        const QFileInfo info(dir.filePath(name));
        // A link to a folder is not entered, so a link that leads back up cannot cause an endless
        // descent.
        if (info.isDir() && !info.isSymLink())
            for (auto [file, bytes] : tree(info.filePath()).asKeyValueRange())
                files.insert(name + u'/' + file, bytes);
        else
            files.insert(name, info.isFile() ? readFile(info.filePath()) : QByteArray("special"));
    }
    return files;
}

// A second file system to move to, or a reason to skip.
std::unique_ptr<QTemporaryDir> otherFileSystem(const QString &here)
{
    // Returns null when /dev/shm is missing, closed to writing or on the same device as here,
    // since only a move across devices copies.
    struct stat a, b;
    if (::stat(QFile::encodeName(here).constData(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev
        || ::access("/dev/shm", W_OK) != 0)
        return nullptr;
    // The caller owns the result, and the folder disappears with it, so it has to be kept until
    // the test ends.
    auto other = std::make_unique<QTemporaryDir>(u"/dev/shm/minutes-test-XXXXXX"_s);
    return other->isValid() ? std::move(other) : nullptr;
}

// Six records, a to-do list and ideas with a recording; the target holds a
// list and ideas of its own.
void fillForMove(const NoteRepository &repo, const QString &target)
{
    // Each record's image is 20000 times a letter of its own, from a to f, so content that ended
    // up in the wrong record would show in a snapshot.
    for (int i = 0; i < 6; ++i) {
        MeetingNote note = repo.create(u"纪要%1"_s.arg(i), utc("2025-01-01T00:00:00Z").addDays(i));
        repo.addAttachment(QByteArray(20000, char('a' + i)), u"p.png"_s, note);
        repo.save(note);
    }
    // The lists are real JSON here and exist on both sides, so the move has to merge them instead
    // of carrying a file into an empty place.
    writeFile(repo.root() + u"/todos.json"_s, R"({"items":[],"version":1})");
    writeFile(repo.root() + u"/inspirations/inspirations.json"_s, R"({"categories":[],"items":[],"version":1})");
    writeFile(repo.root() + u"/inspirations/audio/A.m4a"_s, "audio");
    writeFile(target + u"/todos.json"_s, R"({"items":[],"version":1})");
    writeFile(target + u"/inspirations/inspirations.json"_s, R"({"categories":[],"items":[],"version":1})");
}

} // namespace

// A move that fails part-way, onto another file system where everything is
// copied: nothing stays split between the folders.
void NoteRepositoryTest::moveAllIsWholeOrUndone_data()
{
    QTest::addColumn<QString>("pipe"); // where the copy meets a pipe, relative to the root
    // Ids contain a random suffix, so the row holds a marker that the test replaces once the
    // records exist.
    QTest::newRow("a record") << u"<third record>/assets/pipe"_s;
    QTest::newRow("a recording of the ideas") << u"inspirations/audio/pipe.m4a"_s;
}

void NoteRepositoryTest::moveAllIsWholeOrUndone()
{
    QFETCH(QString, pipe);
    const auto other = otherFileSystem(tmp->path());
    if (!other)
        QSKIP("no second file system to move to");
    const NoteRepository repo(root, fixedClock());
    const QString target = other->filePath(u"纪要"_s);
    fillForMove(repo, target);
    // In the row for the ideas the marker does not occur, and the path stays as it is.
    pipe.replace(u"<third record>"_s, repo.noteIDs().at(2));
    QCOMPARE(::mkfifo(QFile::encodeName(root + u'/' + pipe).constData(), 0600), 0);
    // Taken after the pipe is in place, so the pipe belongs to the state that must come back.
    const auto sourceBefore = tree(root);
    const auto targetBefore = tree(target);

    QVERIFY_THROWS_EXCEPTION(NoteRepository::MoveError, repo.moveAll(target));
    QCOMPARE(tree(root), sourceBefore);
    QCOMPARE(tree(target), targetBefore);
    // The same move is run again to read its message. That it gets as far as failing the same way
    // also shows that the first undo left both folders usable.
    try {
        repo.moveAll(target);
    } catch (const NoteRepository::MoveError &error) {
        QVERIFY2(error.message().startsWith(u"纪要目录没有移动，所有内容都还在原目录“"_s), qPrintable(error.message()));
    }

    // Without the pipe the same move carries everything.
    QVERIFY(QFile::remove(root + u'/' + pipe));
    QCOMPARE(repo.moveAll(target), 6);
    QCOMPARE(NoteRepository(target).loadAll().size(), 6);
    QCOMPARE(repo.noteIDs(), QStringList());
}

// A move cut off by a crash (its process killed while copying) is put back
// by the journal at the next start; one that completed is reported finished.
void NoteRepositoryTest::moveAllCutOffIsPutBackFromItsJournal()
{
    const auto other = otherFileSystem(tmp->path());
    if (!other)
        QSKIP("no second file system to move to");
    const NoteRepository repo(root, fixedClock());
    const QString target = other->filePath(u"纪要"_s);
    fillForMove(repo, target);
    // Thirty recordings of 4 MiB (4 << 20 bytes) make 120 MiB to copy, which gives the parent time
    // to kill the move half-way. With the six records from fillForMove there are 36.
    for (int i = 0; i < 30; ++i) {
        MeetingNote note = repo.create(u"大纪要%1"_s.arg(i), utc("2025-02-01T00:00:00Z").addDays(i));
        repo.addAttachment(QByteArray(4 << 20, char('k' + i % 10)), u"录音.m4a"_s, note);
        repo.save(note);
    }
    const auto sourceBefore = tree(root);
    const auto targetBefore = tree(target);
    // Kept beside the root and outside both folders, so it does not appear in the snapshots.
    const QString journal = tmp->filePath(u"move.json"_s);

    // The child works on the same files but in its own memory. After the kill only the disk tells
    // how far it got, just as after a crash.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // No exception may leave this branch, or the child would run on through the parent's part
        // of the test. _exit then ends it without destructors, which would remove the temporary
        // folders the parent still uses.
        try {
            repo.moveAll(target, journal);
        } catch (...) {
        }
        ::_exit(0);
    }
    // Killed once some records are in the target and before it is done.
    QVERIFY(QTest::qWaitFor([&] { return NoteRepository(target).noteIDs().size() >= 3; }, 20000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The journal is all that recoverMove has to work from, since the process that did the copying
    // is gone.
    QVERIFY(QFile::exists(journal));

    const NoteRepository::MoveRecovery recovery = NoteRepository::recoverMove(journal, root);
    QCOMPARE(recovery.outcome, NoteRepository::MoveRecovery::Outcome::rolledBack);
    QVERIFY(recovery.message.contains(root));
    QVERIFY(!QFile::exists(journal));
    // Both sides must match, so the records already copied are gone from the target and its own
    // lists are back as they were.
    QCOMPARE(tree(root), sourceBefore);
    QCOMPARE(tree(target), targetBefore);

    // Completed, but cut off before the caller switched: finished, and the
    // merged originals leave once finishMove runs.
    QCOMPARE(repo.moveAll(target, journal), 36);
    // Here the journal records a completed move, so recovery must not undo it. The outcome tells
    // the caller that the target is now the place to use.
    QCOMPARE(NoteRepository::recoverMove(journal, root).outcome, NoteRepository::MoveRecovery::Outcome::finished);
    // Until finishMove runs, the old lists stay in the root even though their content is already
    // merged into the target.
    QVERIFY(QFile::exists(root + u"/todos.json"_s));
    NoteRepository::finishMove(journal);
    QVERIFY(!QFile::exists(journal));
    QCOMPARE(entries(root), QStringList());
    QCOMPARE(NoteRepository(target).loadAll().size(), 36);
    // Without a journal there is nothing to recover, so the call can be made at a start that
    // follows no move.
    QCOMPARE(NoteRepository::recoverMove(journal, root).outcome, NoteRepository::MoveRecovery::Outcome::none);
}

// The tests run without an application object. The moc include below is needed because the class
// with Q_OBJECT is declared in a source file and not in a header.
QTEST_APPLESS_MAIN(NoteRepositoryTest)
#include "NoteRepositoryTest.moc"
