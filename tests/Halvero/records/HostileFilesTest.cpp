/*
 * Plants links, pipes, endless devices, oversized files and broken bytes where record files
 * belong, then checks what the repositories read, report and write. Before each test a data folder
 * and a sibling folder outside it are made afresh, and plant() puts one Hostile kind at a record's
 * path. Tests that guard the outside folder take a contents() snapshot of it after planting and
 * compare again after loads and saves, so a write that escaped through a link shows up. The last
 * tests cover leftover temporaries, a write that fails halfway and the summary file of the free
 * notes.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "records/FileError.h"
#include "FileFixtures.h"
#include "records/FileOps.h"
#include "records/DuoNotes.h"
#include "records/Inspirations.h"
#include "records/NoteRepository.h"
#include "records/Todos.h"

QDebug operator<<(QDebug debug, const halvero::NoteRepository::UnreadableNote &note)
{
    // The saver puts the stream's spacing back when it goes out of scope, so nospace() does not
    // affect what the caller prints next.
    QDebugStateSaver saver(debug);
    debug.nospace() << "UnreadableNote(" << note.id << ", " << note.path << ", " << note.message << ')';
    return debug;
}

#include "TestPrinting.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>

using namespace halvero;
using namespace Qt::StringLiterals;
using fixtures::readFile;
using fixtures::utc;
using fixtures::writeFile;

// What a hostile folder puts where a record file belongs.
enum class Hostile {
    linkOut,     // a link to a file outside the data folder
    danglingOut, // a link to a place outside that does not exist yet
    linkIn,      // a link to a file inside: harmless, read like the file
    fifo,        // a named pipe: reading it would block for ever
    devZero,     // a link to /dev/zero: reading it would never end
    overCap,     // a (sparse) file larger than any record of its kind
    bytes,       // a plain file holding the given bytes
};
// Tells Qt's meta-type system about Hostile, which QTest's data columns and QFETCH use to carry
// values. The macro has to stand at global scope, so the enum is kept out of the unnamed namespace
// below.
Q_DECLARE_METATYPE(Hostile)

namespace {

// A snapshot of a folder's files and their bytes, to show nothing changed.
QMap<QString, QByteArray> contents(const QString &folder)
{
    // Keys are paths relative to folder, such as "bad/meta.json", and the map is sorted, so two
    // snapshots compare equal whatever order the disk lists things in. Empty subfolders leave no
    // entry.
    QMap<QString, QByteArray> files;
    // QDir::System is what brings pipes and dangling links into the listing; without it a planted
    // one could vanish or change unnoticed.
    QDir dir(folder);
    // Links, pipes and devices are noted, not read: that could block.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QFileInfo info(dir.filePath(name));
        // The link test has to come first: isFile() follows links and would be true for a link to
        // a plain file, which would then be read through.
        files.insert(name, info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                           : info.isFile() ? readFile(info.filePath())
                                           : QByteArray("special"));
    }
    // Subfolders are walked by recursion, with the folder name put before each key. Called on a
    // temporary, asKeyValueRange() takes the map over, so the map lives as long as the loop.
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (auto [file, bytes] : contents(dir.filePath(name)).asKeyValueRange())
            files.insert(name + u'/' + file, bytes);
    return files;
}

// The target is stored just as given, so a relative one is resolved from the folder that holds the
// link, not from the working directory. Nothing may exist at that place yet, or symlink() fails. A
// failing QVERIFY2 returns only from this helper: the test is marked failed, but the caller runs
// on.
void link(const QString &target, const QString &at)
{
    QDir().mkpath(QFileInfo(at).absolutePath());
    QVERIFY2(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0,
             qPrintable(at));
}

// Puts the hostile thing at path. Links out point into outside, where
// "canary" holds the bytes they would otherwise read; "absent" must stay
// absent.
void plant(Hostile kind, const QString &path, const QString &outside, qint64 cap, const QByteArray &insideBytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The path must still be free for the links and the pipe. Only linkIn, overCap and bytes use
    // insideBytes, and only overCap uses cap.
    switch (kind) {
    case Hostile::linkOut:
        link(outside + u"/canary"_s, path);
        break;
    case Hostile::danglingOut:
        link(outside + u"/absent"_s, path);
        break;
    case Hostile::linkIn:
        // The real file lies beside the link and the target is the bare name ".real", so the link
        // never leaves the folder.
        writeFile(QFileInfo(path).absolutePath() + u"/.real"_s, insideBytes);
        link(u".real"_s, path);
        break;
    case Hostile::fifo:
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        break;
    case Hostile::devZero:
        link(u"/dev/zero"_s, path);
        break;
    case Hostile::overCap:
        // Sound content comes first, then truncate() lengthens the file to one byte over the cap.
        // The added part reads as zeros and takes up hardly any disk space, so size is the first
        // thing wrong with it.
        writeFile(path, insideBytes);
        QVERIFY(::truncate(QFile::encodeName(path).constData(), cap + 1) == 0);
        break;
    case Hostile::bytes:
        writeFile(path, insideBytes);
        break;
    }
}

} // namespace

// QTest runs the private slots in the order declared and pairs a slot ending in _data with the
// test of the same name. init() runs again before each data row, so rows share no files.
class HostileFilesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void notesListingReportsAndKeepsHostileFiles_data();
    void notesListingReportsAndKeepsHostileFiles();
    void noteFolderLinkedOutIsNeitherReadNorWritten();
    void dataFolderMayItselfBeALink();
    void todosAndIdeasSetHostileFilesAside_data();
    void todosAndIdeasSetHostileFilesAside();
    void ideasFolderLinkedOutIsNeitherReadNorWritten();
    void freeNotesReportHostileFiles_data();
    void freeNotesReportHostileFiles();
    void staleTemporariesGoOnNextSave();
    void writeCutShortKeepsTheOldRecord();
    void summaryFileNeverBlocksNorWritesThroughALink();

private:
    // Owns the whole tree on disk. Assigning a new one in init() deletes the folder of the
    // previous test or row.
    std::unique_ptr<QTemporaryDir> tmp;
    // root and outside are siblings under tmp, so a path in outside is never within the data
    // folder.
    QString root;
    QString outside;
};

void HostileFilesTest::init()
{
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp->isValid());
    root = tmp->filePath(u"data"_s);
    outside = tmp->filePath(u"outside"_s);
    QVERIFY(QDir().mkpath(root));
    // The canary is well-formed note metadata with its own title. If a linked meta.json were
    // followed, a note would be listed instead of a fault reported, and the test would see it.
    writeFile(outside + u"/canary"_s, R"({"date":"2030-01-01T00:00:00Z","title":"外面"})");
}

// Every meta.json and note.md fault: the note is left out, reported with its
// path, and neither the file nor what a link leads to is changed.
void HostileFilesTest::notesListingReportsAndKeepsHostileFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Hostile>("kind");
    QTest::addColumn<QByteArray>("bytes");
    // Five kinds for each of two files make ten rows; the three rows after the loop bring in
    // broken metadata, thirteen in all.
    for (const QString &file : {u"meta.json"_s, u"note.md"_s}) {
        const QByteArray good = file == u"meta.json"_s ? QByteArray(R"({"date":"2024-01-01T00:00:00Z"})")
                                                       : QByteArray("正文");
        QTest::addRow("%s link out", qPrintable(file)) << file << Hostile::linkOut << good;
        QTest::addRow("%s dangling out", qPrintable(file)) << file << Hostile::danglingOut << good;
        QTest::addRow("%s fifo", qPrintable(file)) << file << Hostile::fifo << good;
        QTest::addRow("%s /dev/zero", qPrintable(file)) << file << Hostile::devZero << good;
        QTest::addRow("%s over cap", qPrintable(file)) << file << Hostile::overCap << good;
    }
    // The byte 0xff can't occur in UTF-8, so decoding fails before the JSON matters. The next two
    // rows are valid UTF-8 but not complete JSON: no bytes at all, and a text that stops inside a
    // string.
    QTest::newRow("meta.json not UTF-8") << u"meta.json"_s << Hostile::bytes << QByteArray("\xff\xfe{\"d\xe4\"}");
    QTest::newRow("meta.json empty") << u"meta.json"_s << Hostile::bytes << QByteArray();
    QTest::newRow("meta.json truncated") << u"meta.json"_s << Hostile::bytes << QByteArray(R"({"date":"2024-01)");
}

void HostileFilesTest::notesListingReportsAndKeepsHostileFiles()
{
    QFETCH(QString, file);
    QFETCH(Hostile, kind);
    QFETCH(QByteArray, bytes);
    const NoteRepository repo(root, [] { return utc("2025-05-05T05:05:05Z"); });
    const MeetingNote good = repo.create(u"好"_s, utc("2025-01-01T00:00:00Z"));
    const QString bad = root + u"/bad"_s;
    // The other file of the pair is written sound, so the planted one is the only possible reason
    // for the note to be refused.
    if (file == u"note.md"_s)
        writeFile(bad + u"/meta.json"_s, R"({"date":"2024-01-01T00:00:00Z","title":"坏"})");
    else
        writeFile(bad + u"/note.md"_s, "正文");
    // Metadata and text have different caps; the over-cap file has to exceed the one that applies
    // to its kind.
    const qint64 cap = file == u"meta.json"_s ? FileOps::metadataCap : FileOps::markdownCap;
    plant(kind, bad + u'/' + file, outside, cap, bytes);
    // Both snapshots are taken after planting, so they hold the hostile state that must survive
    // the loads and saves below.
    const auto outsideBefore = contents(outside);
    const auto badBefore = contents(bad);

    const NoteRepository::Listing listing = repo.loadAllReporting();
    QCOMPARE(listing.notes, QList<MeetingNote>{good});
    QCOMPARE(listing.unreadable.size(), 1);
    QCOMPARE(listing.unreadable[0].id, u"bad"_s);
    QCOMPARE(listing.unreadable[0].path, bad + u'/' + file);
    QVERIFY(listing.unreadable[0].message.startsWith(u"纪要“bad”无法读取"_s));
    QCOMPARE(repo.loadAll(), QList<MeetingNote>{good});
    // Loading the single note must give the same id, path and message as the listing did, so both
    // ways of reading agree.
    std::optional<NoteRepository::UnreadableNote> problem;
    QCOMPARE(repo.load(u"bad"_s, &problem), std::nullopt);
    QCOMPARE(problem, listing.unreadable[0]);

    // A save through the links lands nowhere outside.
    MeetingNote overwrite = good;
    // With the id "bad" the copy is aimed at the folder that holds the planted link. The other
    // kinds are left out here, as this part is about links that lead outside.
    overwrite.id = u"bad"_s;
    if (kind == Hostile::linkOut || kind == Hostile::danglingOut) {
        try {
            repo.save(overwrite);
            QFAIL("saved through a link out of the data folder");
        } catch (const FileError &error) {
            // Any FileError would stop the write; the kind shows that it was refused for leaving
            // the root and not for some other failure.
            QCOMPARE(error.kind(), FileError::Kind::outsideRoot);
        }
    }
    // Saving a healthy neighbour must leave the bad folder as it is, which the last comparison
    // checks.
    repo.save(good);
    QCOMPARE(contents(outside), outsideBefore);
    QVERIFY(!QFileInfo::exists(outside + u"/absent"_s));
    QCOMPARE(contents(bad), badBefore);
}

// Here both record files are sound and plain, and the folder itself is the link. The check
// therefore has to cover the whole path and not just its last part.
void HostileFilesTest::noteFolderLinkedOutIsNeitherReadNorWritten()
{
    const NoteRepository repo(root);
    writeFile(outside + u"/theirs/meta.json"_s, R"({"date":"2024-01-01T00:00:00Z","title":"外面"})");
    writeFile(outside + u"/theirs/note.md"_s, "外面的正文");
    link(outside + u"/theirs"_s, root + u"/linked"_s);
    const auto before = contents(outside);

    const NoteRepository::Listing listing = repo.loadAllReporting();
    QVERIFY(listing.notes.isEmpty());
    QCOMPARE(listing.unreadable.size(), 1);
    QCOMPARE(listing.unreadable[0].id, u"linked"_s);

    MeetingNote note;
    note.id = u"linked"_s;
    note.markdown = u"覆盖"_s;
    // Saving a note and adding an attachment are separate ways to write into the folder, so each
    // has to refuse by itself.
    QVERIFY_THROWS_EXCEPTION(FileError, repo.save(note));
    QVERIFY_THROWS_EXCEPTION(FileError, repo.addAttachment(QByteArray("x"), u"a.png"_s, note));
    QCOMPARE(contents(outside), before);
}

// The limit is the place the data folder really is, not the path it was opened by. A link as the
// root is accepted, and so is a link inside that stays inside.
void HostileFilesTest::dataFolderMayItselfBeALink()
{
    const QString real = tmp->filePath(u"real"_s);
    QVERIFY(QDir().mkpath(real));
    link(real, tmp->filePath(u"alias"_s));
    const NoteRepository repo(tmp->filePath(u"alias"_s), [] { return utc("2025-05-05T05:05:05Z"); });
    MeetingNote note = repo.create(u"经由链接"_s, utc("2025-01-01T00:00:00Z"));
    repo.addAttachment(QByteArray("png"), u"a.png"_s, note);
    repo.save(note);
    // A record file linked to another place inside the folder is the user's own arrangement.
    QVERIFY(QFile::rename(real + u'/' + note.id + u"/note.md"_s, real + u"/body.md"_s));
    // The target is resolved from the note's own folder, so ".." leads to the data folder and the
    // link reaches body.md there.
    link(u"../body.md"_s, real + u'/' + note.id + u"/note.md"_s);

    const NoteRepository::Listing listing = repo.loadAllReporting();
    QCOMPARE(listing.unreadable, QList<NoteRepository::UnreadableNote>{});
    QCOMPARE(listing.notes, QList<MeetingNote>{note});
    note.markdown = u"改过"_s;
    repo.save(note);
    // The save has to write through the inner link: the new text is in body.md, where the user
    // keeps it.
    QCOMPARE(readFile(real + u"/body.md"_s), QByteArray("改过"));
}

// The to-do and idea files: a hostile one is reported on load and renamed
// aside (the link itself, never what it leads to) by the next save.
void HostileFilesTest::todosAndIdeasSetHostileFilesAside_data()
{
    QTest::addColumn<bool>("ideas");
    QTest::addColumn<Hostile>("kind");
    // Six kinds for each of the two stores make twelve rows. linkIn is the control: it must load
    // without a problem and not be renamed.
    for (const bool ideas : {false, true}) {
        const char *name = ideas ? "ideas" : "todos";
        QTest::addRow("%s link out", name) << ideas << Hostile::linkOut;
        QTest::addRow("%s dangling out", name) << ideas << Hostile::danglingOut;
        QTest::addRow("%s link in", name) << ideas << Hostile::linkIn;
        QTest::addRow("%s fifo", name) << ideas << Hostile::fifo;
        QTest::addRow("%s /dev/zero", name) << ideas << Hostile::devZero;
        QTest::addRow("%s over cap", name) << ideas << Hostile::overCap;
    }
}

void HostileFilesTest::todosAndIdeasSetHostileFilesAside()
{
    QFETCH(bool, ideas);
    QFETCH(Hostile, kind);
    const auto clock = [] { return utc("2025-05-05T05:05:05Z"); };
    const TodoRepository todos(root, clock);
    const InspirationRepository inspirations(root, clock);
    const QString file = ideas ? inspirations.file() : todos.file();
    const QByteArray valid = ideas ? InspirationRepository::encode(InspirationRepository::Snapshot::defaultSnapshot())
                                   : TodoRepository::encode({});
    // The canary now holds a record this store would accept. A load that followed the link would
    // succeed and report nothing, so the check on problem below would fail.
    writeFile(outside + u"/canary"_s, valid);
    plant(kind, file, outside, FileOps::metadataCap, valid);
    const auto outsideBefore = contents(outside);

    QString problem;
    if (ideas)
        QCOMPARE(inspirations.load(&problem), InspirationRepository::Snapshot::defaultSnapshot());
    else
        QCOMPARE(todos.load(&problem), QList<TodoItem>{});
    // A problem is reported for each kind except linkIn, and linkIn must report none.
    QCOMPARE(problem.isEmpty(), kind == Hostile::linkIn);

    TodoItem item;
    item.id = u"t1"_s;
    item.title = u"新的"_s;
    item.created = clock();
    InspirationRepository::Snapshot snapshot = InspirationRepository::Snapshot::defaultSnapshot();
    // One category fewer makes the saved snapshot differ from the default, so the final load can't
    // pass by falling back to the default. It relies on the default having at least one category.
    snapshot.categories.removeLast();
    if (ideas)
        inspirations.save(snapshot);
    else
        todos.save({item});

    QCOMPARE(contents(outside), outsideBefore);
    QVERIFY(!QFileInfo::exists(outside + u"/absent"_s));
    // QDir::System is needed again: a pipe or a dangling link that was renamed aside would be
    // missing from a listing of plain files.
    const QStringList aside = QDir(QFileInfo(file).absolutePath())
                                  .entryList({QFileInfo(file).fileName() + u".unreadable-*"_s}, QDir::Files | QDir::System);
    QCOMPARE(aside.size(), kind == Hostile::linkIn ? 0 : 1);
    // The inner link stays a link after the save, while in the other cases a plain new file has
    // taken the place of the hostile one.
    if (kind == Hostile::linkIn)
        QVERIFY(QFileInfo(file).isSymLink());
    else
        QVERIFY(!QFileInfo(file).isSymLink() && QFileInfo(file).isFile());
    if (ideas)
        QCOMPARE(inspirations.load(), snapshot);
    else
        QCOMPARE(todos.load(), QList<TodoItem>{item});
}

void HostileFilesTest::ideasFolderLinkedOutIsNeitherReadNorWritten()
{
    const InspirationRepository inspirations(root);
    writeFile(outside + u"/ideas/inspirations.json"_s,
              InspirationRepository::encode(InspirationRepository::Snapshot::defaultSnapshot()));
    // This needs folder() not to exist yet, so the link is made before anything is saved.
    link(outside + u"/ideas"_s, inspirations.folder());
    const auto before = contents(outside);
    QString problem;
    inspirations.load(&problem);
    QVERIFY(!problem.isEmpty());
    QVERIFY_THROWS_EXCEPTION(FileError, inspirations.save(InspirationRepository::Snapshot()));
    // The recording lies outside both folders and is an ordinary file, so the refusal can only
    // come from where it would be copied to.
    writeFile(tmp->filePath(u"voice.m4a"_s), "m4a");
    QVERIFY_THROWS_EXCEPTION(FileError, inspirations.importAudio(tmp->filePath(u"voice.m4a"_s), u"i1"_s));
    QCOMPARE(contents(outside), before);
}

void HostileFilesTest::freeNotesReportHostileFiles_data()
{
    QTest::addColumn<Hostile>("kind");
    QTest::addColumn<bool>("reported");
    QTest::newRow("link out") << Hostile::linkOut << true;
    QTest::newRow("dangling out") << Hostile::danglingOut << true;
    QTest::newRow("link in") << Hostile::linkIn << false; // links within are no notes, as before
    QTest::newRow("fifo") << Hostile::fifo << true;
    QTest::newRow("/dev/zero") << Hostile::devZero << true;
    QTest::newRow("over cap") << Hostile::overCap << true;
    QTest::newRow("not UTF-8") << Hostile::bytes << true;
}

void HostileFilesTest::freeNotesReportHostileFiles()
{
    QFETCH(Hostile, kind);
    QFETCH(bool, reported);
    const DuoNoteRepository notes(root);
    const QString good = notes.create(u"好"_s);
    // The bytes are not UTF-8, and for linkIn they land in ".real". That row still expects no
    // problem, so neither the link nor its target may be taken for a note.
    plant(kind, root + u"/坏.md"_s, outside, FileOps::markdownCap, QByteArray("\xff\xfe"));
    const auto before = contents(outside);

    QStringList problems;
    const QList<DuoNote> listed = notes.list(&problems);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].id, good);
    QCOMPARE(problems.size(), reported ? 1 : 0);
    if (reported)
        QVERIFY2(problems[0].startsWith(u"笔记“坏.md”无法读取"_s), qPrintable(problems[0]));
    // linkIn is left out because this test only settles that such a link is not listed, not what
    // reading it by name gives.
    if (kind != Hostile::linkIn)
        QCOMPARE(notes.read(u"坏.md"_s), std::nullopt);
    if (kind == Hostile::linkOut || kind == Hostile::danglingOut)
        QVERIFY_THROWS_EXCEPTION(FileError, notes.save(u"坏.md"_s, u"覆盖"_s));
    QCOMPARE(contents(outside), before);
    QVERIFY(!QFileInfo::exists(outside + u"/absent"_s));
}

// An interrupted save leaves "<name>.XXXXXX" beside the file; the next save
// of that file clears those over a minute old, and nothing that merely looks
// alike.
void HostileFilesTest::staleTemporariesGoOnNextSave()
{
    // Writes the file first and then sets its times back, since writing would make it new again.
    // utimes() takes the access time and then the modification time.
    const auto age = [](const QString &path, int seconds) {
        writeFile(path, "partial");
        const timeval then[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        QVERIFY(::utimes(QFile::encodeName(path).constData(), then) == 0);
    };
    const QStringList stale{u"todos.json.AbCdEf"_s, u"todos.json.Qx9zzT"_s};
    // Each name misses the rule in one way: GhIjKl is only 5 seconds old, backup and BACKUP have
    // six letters but all in one case, AbCdEfG has seven, the unreadable one is a record set
    // aside, and the last belongs to another file.
    const QStringList kept{u"todos.json.GhIjKl"_s /* fresh */, u"todos.json.backup"_s, u"todos.json.BACKUP"_s,
                           u"todos.json.AbCdEfG"_s, u"todos.json.unreadable-20250101-000000"_s,
                           u"other.json.AbCdEf"_s};
    for (const QString &name : stale + kept)
        age(root + u'/' + name, name == u"todos.json.GhIjKl"_s ? 5 : 120);
    TodoRepository(root).save({});
    for (const QString &name : stale)
        QVERIFY2(!QFileInfo::exists(root + u'/' + name), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFileInfo::exists(root + u'/' + name), qPrintable(name));

    const NoteRepository repo(root);
    const MeetingNote note = repo.create(u"纪要"_s, utc("2025-01-01T00:00:00Z"));
    age(root + u'/' + note.id + u"/note.md.XyZabc"_s, 120);
    repo.save(note);
    QVERIFY(!QFileInfo::exists(root + u'/' + note.id + u"/note.md.XyZabc"_s));
}

// A disk that fills up in the middle of a save (a file size limit stands in
// for it): the save fails and the record keeps its old text, with no
// temporary left beside it.
void HostileFilesTest::writeCutShortKeepsTheOldRecord()
{
    const QString path = root + u"/record.md"_s;
    FileOps::writeRecord(path, "旧的内容", root);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error that the code under test can handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The old text
    // takes 12 bytes and fits within 16; the new one, at 4096, can't.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    bool failed = false;
    try {
        FileOps::writeRecord(path, QByteArray(4096, 'x'), root);
    } catch (const FileError &) {
        failed = true;
    }
    // The limit and the signal handler belong to the whole process, so both are restored before
    // the first check. A failing QVERIFY returns at once, and would otherwise leave them in place
    // for later tests and the test log.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QVERIFY(failed);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("旧的内容"));
    // Hidden files are listed too, so a temporary with a leading dot would also be found.
    QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{u"record.md"_s});
}

// The free notes' summary file is a shortcut only: a pipe in its place
// must not hold up the listing, and a summary folder that is a link to
// another place gets neither the file nor a new mode.
void HostileFilesTest::summaryFileNeverBlocksNorWritesThroughALink()
{
    writeFile(root + u"/甲.md"_s, "# 甲\n正文\n");
    QTest::qSleep(3100); // settled: its summary is worth keeping
    const QString cache = tmp->filePath(u"cache"_s);
    QDir().mkpath(cache);
    const QString pipe = cache + u"/duo.summaries"_s;
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    // Set by the lister thread and polled by this one, so it has to be atomic.
    std::atomic<bool> listed = false;
    // The listing runs on its own thread because opening a pipe to read normally waits for a
    // writer. On the test's thread that would hang the whole run instead of failing it.
    std::thread lister([&] {
        DuoNoteRepository repository(root);
        repository.keepSummariesIn(pipe);
        repository.list();
        listed = true;
    });
    const bool inTime = QTest::qWaitFor([&] { return listed.load(); }, 3000);
    // The reader must be released before join(), which would otherwise wait for ever. O_NONBLOCK
    // keeps this open() from waiting as well: with no reader at the pipe it fails at once, hence
    // the test on fd.
    if (!inTime) {
        // Let the blocked reader go: a writer that opens and closes ends it.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    // Joined before the check, because a failing QVERIFY2 returns and destroying a thread that is
    // still joinable ends the program.
    lister.join();
    QVERIFY2(inTime, "the listing waited on a pipe");

    QVERIFY(QDir().mkpath(outside + u"/shared"_s));
    // Sets the mode to 0755 explicitly, so the check at the end does not depend on the umask.
    QVERIFY(QFile::setPermissions(outside + u"/shared"_s,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    link(outside + u"/shared"_s, cache + u"/linked"_s);
    DuoNoteRepository repository(root);
    repository.keepSummariesIn(cache + u"/linked/duo.summaries"_s);
    // The note must still be listed when its summary can't be kept there.
    QCOMPARE(repository.list().size(), 1);
    QVERIFY(QDir(outside + u"/shared"_s).isEmpty());
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(outside + u"/shared"_s).constData(), &st) == 0);
    // The mask drops the file type bits and leaves the permissions. Had the folder been narrowed
    // to its owner through the link, this would read 0700.
    QCOMPARE(int(st.st_mode & 0777), 0755);
}

// A main without a GUI application, so no display is needed. The class is declared in a .cpp file,
// so the code moc generates for it is included below.
QTEST_GUILESS_MAIN(HostileFilesTest)
#include "HostileFilesTest.moc"
