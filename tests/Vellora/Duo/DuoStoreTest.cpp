/*
 * Exercises a note store that keeps Markdown files in a folder, checking both what the store
 * reports and the bytes left on disk. Tests that need a store build a rig of their own, put files
 * under its root and reopen or reload so that the store reads them. Saves that follow a pause in
 * typing are driven by advancing the rig's timers in seconds, so no test waits for real time. The
 * tests of a cut-off move drop the store, leave a move journal behind and open the store again to
 * see how it recovers.
 */
#include "DuoRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using vellora::test::DuoRig;

namespace {

// Creates missing parent folders first, so a test can name assets/a.png in a folder that does not
// exist yet, and replaces a file that is already there. QVERIFY returns only from this helper: a
// failed open is recorded as a failure, but the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as no bytes, just like an empty file. A comparison with empty
// bytes therefore does not prove that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the store's own order, so comparing the result checks the order of the list as well as its
// members.
QStringList ids(const DuoStore &store)
{
    QStringList out;
    for (const DuoNote &note : store.notes())
        out << note.id;
    return out;
}

// Looks only at the top level, so files under assets do not show up. The order goes by character
// code, not by title number: "项目 2.md" comes before "项目.md" because a space sorts before a full
// stop.
QStringList mdFiles(const QString &folder)
{
    return QDir(folder).entryList({u"*.md"_s}, QDir::Files, QDir::Name);
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row. The tests share no
// members, so they do not depend on that order.
class DuoStoreTest : public QObject {
    Q_OBJECT

private slots:
    void typingWithNoNoteOpenWritesNothing();
    void welcomeSeeding();
    void pauseSavesAndRenamesKeepingCounters();
    void sameTitleTakesANumberedName();
    void refreshFromDisk_data();
    void refreshFromDisk();
    void duplicate_data();
    void duplicate();
    void count_data();
    void count();
    void toggleTaskWritesAtOnce();
    void deleteDropsEditsOnlyOnceTrashed();
    void failingTrashKeepsAndWritesEdits();
    void changeRootMovesOrStays();
    void changeRootKeepsTheOldFolderOnFailure();
    void startFinishesOrPutsBackACutOffMove();
    void startLeavesAJournalOfOtherFoldersAlone();
    void addFilesAndAudio();
};

void DuoStoreTest::typingWithNoNoteOpenWritesNothing()
{
    DuoRig rig;
    QVERIFY(!rig.duo->selected());
    rig.duo->edit(u"# 无处可存"_s);
    QCOMPARE(rig.duo->text(), u"# 无处可存"_s);
    QVERIFY(rig.duo->isDirty());
    // One second is longer than the 0.6 s pause after which an open note is saved, so a save that
    // was scheduled would have run by now.
    rig.timers.advance(1);
    QVERIFY(QDir(rig.root()).entryList(QDir::Files).isEmpty());
    QVERIFY(rig.duo->notes().isEmpty());
}

void DuoStoreTest::welcomeSeeding()
{
    // The configured folder gets the welcome once, and the mark with it.
    DuoRig rig(std::nullopt, true);
    QCOMPARE(rig.root(), DuoStore::defaultRoot());
    QVERIFY(rig.root().startsWith(QDir::homePath()));
    QCOMPARE(ids(*rig.duo), QStringList{u"欢迎使用 Duo 笔记.md"_s});
    QCOMPARE(rig.duo->selected(), std::optional(u"欢迎使用 Duo 笔记.md"_s));
    QVERIFY(rig.duo->text().contains(u"Ctrl+S"_s));
    QVERIFY(rig.duo->text().contains(u"- [ ] 预览里点一下方框就能勾选待办"_s));
    QVERIFY(rig.preferences->value(u"duoWelcomed"_s).toBool());
    rig.duo->deleteNote(u"欢迎使用 Duo 笔记.md"_s);
    QVERIFY(!rig.duo->selected());
    QCOMPARE(rig.duo->text(), QString());
    // The folder is empty again after the deletion and seeding is still on, yet no note appears:
    // duoWelcomed was set by the first opening and outlives the note.
    rig.open(std::nullopt, true);
    QVERIFY(rig.duo->notes().isEmpty());

    // A folder passed in is seeded whenever it is empty, without the mark.
    DuoRig demo(QString(), true);
    QCOMPARE(ids(*demo.duo), QStringList{u"欢迎使用 Duo 笔记.md"_s});
    QVERIFY(!demo.preferences->contains(u"duoWelcomed"_s));
    // Removed behind the store's back, so that the next opening finds an empty folder.
    QFile::remove(demo.root() + u"/欢迎使用 Duo 笔记.md"_s);
    demo.open(demo.root(), true);
    QCOMPARE(ids(*demo.duo), QStringList{u"欢迎使用 Duo 笔记.md"_s});
    // With seeding off the note from the opening before is still listed, and no second one joins
    // it.
    demo.open(demo.root(), false);
    QCOMPARE(ids(*demo.duo).size(), 1);
}

void DuoStoreTest::pauseSavesAndRenamesKeepingCounters()
{
    DuoRig rig;
    writeFile(rig.root() + u"/旧的.md"_s, "# 旧的\n\n正文\n");
    rig.duo->reload();
    rig.duo->create();
    QCOMPARE(rig.duo->selected(), std::optional(u"未命名笔记.md"_s));
    QCOMPARE(rig.duo->text(), u"# 未命名笔记\n\n"_s);
    // Both counters are read after create(), so the checks below see only what saving and renaming
    // do to them.
    const int opened = rig.duo->opened();
    const int revision = rig.duo->revision();
    QSignalSpy counts(rig.duo.get(), &DuoStore::charCountChanged);

    rig.duo->edit(u"# 周会\n\n- [ ] 订会议室"_s);
    rig.timers.advance(0.3);
    QCOMPARE(counts.size(), 1);
    QCOMPARE(rig.duo->charCount(), DuoStore::count(u"# 周会\n\n- [ ] 订会议室"_s));
    // The added line break is not counted, so the character count stays the same and
    // charCountChanged must not fire again. The edit also restarts the pause: after the next step
    // 0.8 s have gone by since the first edit, but only 0.5 s since this one.
    rig.duo->edit(u"# 周会\n\n- [ ] 订会议室\n"_s);
    rig.timers.advance(0.5);
    // Keystrokes under 0.6 s apart write nothing; the same count publishes nothing.
    QCOMPARE(readFile(rig.root() + u"/未命名笔记.md"_s), QByteArray("# 未命名笔记\n\n"));
    QCOMPARE(counts.size(), 1);
    // 0.5 s and 0.1 s make up the 0.6 s pause, so the save runs here, and with it the rename to
    // the new title.
    rig.timers.advance(0.1);
    QCOMPARE(mdFiles(rig.root()), (QStringList{u"周会.md"_s, u"旧的.md"_s}));
    QCOMPARE(readFile(rig.root() + u"/周会.md"_s), u"# 周会\n\n- [ ] 订会议室\n"_s.toUtf8());
    QCOMPARE(rig.duo->selected(), std::optional(u"周会.md"_s));
    // The id changes with the file name, but the same note stays open with the same text. A rename
    // must therefore count neither as an opening nor as text replaced from elsewhere.
    QCOMPARE(rig.duo->opened(), opened);
    QCOMPARE(rig.duo->revision(), revision);
    QCOMPARE(ids(*rig.duo), (QStringList{u"周会.md"_s, u"旧的.md"_s}));
    QVERIFY(!rig.duo->isDirty());

    // The same id again flushes nothing; none writes the open note first.
    rig.duo->edit(u"# 周会\n\n改了\n"_s);
    rig.duo->select(u"周会.md"_s);
    QVERIFY(rig.duo->isDirty());
    rig.duo->select(std::nullopt);
    QCOMPARE(readFile(rig.root() + u"/周会.md"_s), u"# 周会\n\n改了\n"_s.toUtf8());
    QVERIFY(!rig.duo->selected());
    QCOMPARE(rig.duo->text(), QString());
}

void DuoStoreTest::sameTitleTakesANumberedName()
{
    DuoRig rig;
    rig.duo->create();
    rig.duo->edit(u"# 项目\n"_s);
    // Writes at once, without the timers, so that 项目.md is taken before the second note gets the
    // same title.
    rig.duo->flush();
    rig.duo->create();
    rig.duo->edit(u"# 项目\n\n第二篇"_s);
    rig.timers.advance(0.6);
    QCOMPARE(rig.duo->selected(), std::optional(u"项目 2.md"_s));
    QCOMPARE(mdFiles(rig.root()), (QStringList{u"项目 2.md"_s, u"项目.md"_s}));
    // Numbered because its title was taken, it keeps the number.
    rig.duo->edit(u"# 项目\n\n第二篇，改过"_s);
    rig.duo->flush();
    QCOMPARE(rig.duo->selected(), std::optional(u"项目 2.md"_s));
}

// The rows differ in whether the open note has unsaved edits when its file changes on disk. The
// revisions column is the growth expected in revision(): 1 when the text is replaced from disk, 0
// when the user's own text stays.
void DuoStoreTest::refreshFromDisk_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("revisions");
    QTest::newRow("clean note takes the outside change") << false << u"# 甲\n\n外面改的\n"_s << 1;
    QTest::newRow("unsaved edits win") << true << u"# 甲\n\n我在写\n"_s << 0;
}

void DuoStoreTest::refreshFromDisk()
{
    QFETCH(bool, pending);
    QFETCH(QString, expected);
    QFETCH(int, revisions);
    DuoRig rig;
    writeFile(rig.root() + u"/甲.md"_s, "# 甲\n\n原文\n");
    rig.open(rig.root(), false);
    if (pending)
        rig.duo->edit(u"# 甲\n\n我在写\n"_s);
    // Read after the edit, so the difference further down is due to the refresh alone.
    const int revision = rig.duo->revision();
    writeFile(rig.root() + u"/甲.md"_s, u"# 甲\n\n外面改的\n"_s.toUtf8());
    // A second file, new to the store, must join the list in both rows, even where unsaved edits
    // keep the open text from changing. It is also the note the store falls back to below.
    writeFile(rig.root() + u"/乙.md"_s, "# 乙\n");
    rig.duo->refreshFromDisk();
    QCOMPARE(rig.duo->text(), expected);
    QCOMPARE(rig.duo->revision() - revision, revisions);
    QCOMPARE(rig.duo->notes().size(), 2);
    QCOMPARE(rig.duo->isDirty(), pending);

    // A file that can no longer be read leaves the list and is never
    // written over: the store moves on to another note.
    if (!pending) {
        // The byte 0xFF cannot occur in UTF-8, so the file exists but does not decode as text.
        writeFile(rig.root() + u"/甲.md"_s, "\xff\xfe not utf-8");
        rig.duo->refreshFromDisk();
        QCOMPARE(rig.duo->selected(), std::optional(u"乙.md"_s));
        // Gives a pending save time to run. If the store still held 甲 as its open note, this is
        // where it could overwrite the unreadable bytes.
        rig.timers.advance(1);
        QCOMPARE(readFile(rig.root() + u"/甲.md"_s), QByteArray("\xff\xfe not utf-8"));
    }
}

// The copy is named after the note's text, not after its file: no row gives a name built from 原件.
// Only a heading is rewritten to carry the suffix.
void DuoStoreTest::duplicate_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("copyID");
    QTest::addColumn<QByteArray>("copy");
    // The first heading gets the suffix; a later line that also begins with "# " stays as it was.
    QTest::newRow("heading") << QByteArray("# 周会\n\n- 议程\n# 第二个标题\n") << u"周会 副本.md"_s
                             << QByteArray("# 周会 副本\n\n- 议程\n# 第二个标题\n");
    // Without text there is no title to build on, so the name falls back to 笔记, and the copy is
    // left empty rather than given a heading.
    QTest::newRow("empty") << QByteArray() << u"笔记 副本.md"_s << QByteArray();
    // The first line serves as the title for the file name, but as it is not a heading the text is
    // copied unchanged.
    QTest::newRow("no heading line") << QByteArray("只有一行字") << u"只有一行字 副本.md"_s
                                     << QByteArray("只有一行字");
}

void DuoStoreTest::duplicate()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, copyID);
    QFETCH(QByteArray, copy);
    DuoRig rig;
    writeFile(rig.root() + u"/原件.md"_s, original);
    rig.open(rig.root(), false);
    // Compared as a difference below, because opening the store may already have opened a note.
    // The copy must add exactly one opening.
    const int opened = rig.duo->opened();
    rig.duo->duplicate(u"原件.md"_s);
    QCOMPARE(rig.duo->selected(), std::optional(copyID));
    QCOMPARE(readFile(rig.root() + u'/' + copyID), copy);
    QCOMPARE(rig.duo->opened(), opened + 1);
    QCOMPARE(readFile(rig.root() + u"/原件.md"_s), original);
}

void DuoStoreTest::count_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // "# 标题" gives 3 and "- [ ] a" gives 4, which makes 7; the spaces and line breaks add nothing.
    QTest::newRow("marks count, spaces do not") << u"# 标题\n\n- [ ] a"_s << 7;
    // The family is three emoji held together by zero-width joiners, which a reader sees as one
    // character. With 家 that makes 2, though the string holds many more code units.
    QTest::newRow("emoji sequence is one") << u"👨‍👩‍👧 家"_s << 2;
    // Only a, b and c count. U+3000, the full-width space, is left out like the tab and the line
    // break.
    QTest::newRow("CR-LF and tabs") << u"a\r\n\tb\u3000c"_s << 3;
    QTest::newRow("empty") << QString() << 0;
}

void DuoStoreTest::count()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(DuoStore::count(text), expected);
}

void DuoStoreTest::toggleTaskWritesAtOnce()
{
    DuoRig rig;
    writeFile(rig.root() + u"/待办.md"_s, "# 待办\n\n- [ ] 一\n- [x] 二\n");
    rig.open(rig.root(), false);
    const int revision = rig.duo->revision();
    const int count = rig.duo->charCount();
    rig.duo->toggleTask(2);
    QCOMPARE(readFile(rig.root() + u"/待办.md"_s), QByteArray("# 待办\n\n- [x] 一\n- [x] 二\n"));
    QCOMPARE(rig.duo->revision(), revision + 1);
    // No timer has been advanced, and charCount() still gives the figure from before the tick. By
    // the rule of count() the x is one more character, 13 instead of 12.
    QCOMPARE(rig.duo->charCount(), count);
    rig.duo->toggleTask(0);
    QCOMPARE(rig.duo->revision(), revision + 1);
}

void DuoStoreTest::deleteDropsEditsOnlyOnceTrashed()
{
    DuoRig rig;
    writeFile(rig.root() + u"/甲.md"_s, "# 甲\n");
    writeFile(rig.root() + u"/乙.md"_s, "# 乙\n");
    rig.open(rig.root(), false);
    rig.duo->select(u"甲.md"_s);
    rig.duo->edit(u"# 甲\n\n没存的字"_s);
    rig.duo->deleteNote(u"甲.md"_s);
    QCOMPARE(rig.sandbox.trashed(), QStringList{u"甲.md"_s});
    // The trashed file holds the last saved text, so the unsaved edit was dropped and not written
    // on the way out.
    QCOMPARE(readFile(rig.sandbox.trashPath(u"甲.md"_s)), QByteArray("# 甲\n"));
    QCOMPARE(rig.duo->selected(), std::optional(u"乙.md"_s));
    QCOMPARE(rig.duo->text(), u"# 乙\n"_s);
    // A save still pending for 甲 would create its file again, so the pause is allowed to run out
    // before the folder is listed.
    rig.timers.advance(1);
    QCOMPARE(mdFiles(rig.root()), QStringList{u"乙.md"_s});

    // Another note goes while the open one stays open.
    writeFile(rig.root() + u"/丙.md"_s, "# 丙\n");
    rig.duo->reload();
    rig.duo->deleteNote(u"丙.md"_s);
    QCOMPARE(rig.duo->selected(), std::optional(u"乙.md"_s));
}

void DuoStoreTest::failingTrashKeepsAndWritesEdits()
{
    DuoRig rig;
    writeFile(rig.root() + u"/甲.md"_s, "# 甲\n");
    rig.open(rig.root(), false);
    // A Trash that is a plain file cannot take anything.
    QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
    // The home trash is the folder named Trash under XDG_DATA_HOME. A plain file of that name
    // leaves nowhere to move the note, so deleteNote() has to report an error.
    writeFile(qEnvironmentVariable("XDG_DATA_HOME") + u"/Trash"_s, "not a folder");
    rig.duo->edit(u"# 甲\n\n要留下的字"_s);
    rig.duo->deleteNote(u"甲.md"_s);
    QVERIFY(rig.duo->lastError());
    QCOMPARE(rig.duo->selected(), std::optional(u"甲.md"_s));
    // The note stays, so its edits must too: they are on disk although no timer was advanced and
    // flush() was not called.
    QCOMPARE(readFile(rig.root() + u"/甲.md"_s), u"# 甲\n\n要留下的字"_s.toUtf8());
    QVERIFY(!rig.duo->isDirty());
}

void DuoStoreTest::changeRootMovesOrStays()
{
    DuoRig rig;
    writeFile(rig.root() + u"/甲.md"_s, "# 甲\n");
    writeFile(rig.root() + u"/assets/a.png"_s, "a");
    rig.open(rig.root(), false);
    const QString old = rig.root();
    rig.duo->edit(u"# 甲\n\n搬家前写的"_s);

    // The same folder however spelt changes nothing.
    rig.duo->changeRoot(rig.root() + u"/./"_s, true);
    // The edit is still unsaved, which shows that the call stopped before writing or moving
    // anything.
    QVERIFY(rig.duo->isDirty());

    const QString target = rig.sandbox.folder(u"elsewhere"_s) + u"/duo"_s;
    // Takes the name of the note about to arrive. The moved 甲 must become 甲 2 and leave this one
    // as it is.
    writeFile(target + u"/甲.md"_s, "# 别处的甲\n");
    rig.duo->changeRoot(target, true);
    QVERIFY(!rig.duo->lastError());
    QCOMPARE(rig.root(), target);
    QCOMPARE(rig.preferences->value(u"duoFolder"_s).toString(), target);
    QCOMPARE(mdFiles(target), (QStringList{u"甲 2.md"_s, u"甲.md"_s}));
    // The edit was never flushed by the test, so changeRoot() has to write it before it moves the
    // files.
    QCOMPARE(readFile(target + u"/甲 2.md"_s), u"# 甲\n\n搬家前写的"_s.toUtf8());
    QCOMPARE(readFile(target + u"/assets/a.png"_s), QByteArray("a"));
    // Hidden entries and folders are listed too, so neither the emptied assets folder nor any
    // working file may stay behind.
    QCOMPARE(QDir(old).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(rig.duo->selected());

    // Back to the default folder, without moving: the preference goes.
    rig.duo->changeRoot(DuoStore::defaultRoot(), false);
    QVERIFY(rig.duo->isDefaultRoot());
    // The default folder is recorded by having no duoFolder entry at all, not by storing its path.
    QVERIFY(!rig.preferences->contains(u"duoFolder"_s));
    // The notes stayed in the folder just left, so there is nothing here to select.
    QVERIFY(!rig.duo->selected());
}

void DuoStoreTest::changeRootKeepsTheOldFolderOnFailure()
{
    // The cases run in a plain loop, not as table rows, so name is passed to QVERIFY2 to tell
    // which one failed. message is a piece of text that the reported error must contain.
    struct Case {
        const char *name;
        std::function<void(const QString &target)> prepare;
        QString message;
    };
    // In the first case the target holds a picture of the same name with other bytes, so neither
    // may replace the other. In the second a plain file stands where the assets folder has to go,
    // which stops the move once notes have already been moved.
    const QList<Case> cases{
        {"another picture under the same name",
         [](const QString &target) { writeFile(target + u"/assets/a.png"_s, "other bytes"); }, u"a.png"_s},
        {"failure after the notes moved",
         [](const QString &target) { writeFile(target + u"/assets"_s, "a file, not a folder"); }, QString()},
    };
    for (const Case &c : cases) {
        DuoRig rig;
        writeFile(rig.root() + u"/甲.md"_s, "# 甲\n");
        writeFile(rig.root() + u"/assets/a.png"_s, "a");
        rig.open(rig.root(), false);
        const QString old = rig.root();
        const QString target = rig.sandbox.folder(u"target"_s);
        c.prepare(target);
        rig.duo->changeRoot(target, true);
        QVERIFY2(rig.duo->lastError(), c.name);
        QVERIFY2(rig.duo->lastError()->contains(c.message), c.name);
        QCOMPARE(rig.root(), old);
        QCOMPARE(mdFiles(old), QStringList{u"甲.md"_s});
        QCOMPARE(readFile(old + u"/assets/a.png"_s), QByteArray("a"));
        // An empty target proves that a note already moved was put back, not merely copied back.
        QCOMPARE(mdFiles(target), QStringList());
        QCOMPARE(rig.duo->selected(), std::optional(u"甲.md"_s));
        QVERIFY(!rig.preferences->contains(u"duoFolder"_s));
    }
}

// A move killed after its last file moved, before it was marked done (put
// back) or before the store switched folders (finished): the next start
// lists every note, in one folder, with its pictures, and says what happened.
void DuoStoreTest::startFinishesOrPutsBackACutOffMove()
{
    for (const bool done : {false, true}) {
        DuoRig rig(std::nullopt);
        const QString old = rig.root();
        writeFile(old + u"/甲.md"_s, "# 甲\n![](assets/a.png)\n");
        writeFile(old + u"/乙.md"_s, "# 乙\n");
        writeFile(old + u"/assets/a.png"_s, "a");
        const QString target = rig.sandbox.folder(u"elsewhere"_s) + u"/duo"_s;
        writeFile(target + u"/甲.md"_s, "# 别处的甲\n"); // the moved 甲 becomes 甲 2
        // With the store gone, the move below runs on the repository alone. Nothing then switches
        // folders or updates the preference, which leaves the state of a program killed at that
        // point.
        rig.duo.reset();

        const QString journal = DuoStore::defaultMoveJournal();
        // The result counts the two notes; the picture moves as well but is not part of the
        // number.
        QCOMPARE(DuoNoteRepository(old).moveAll(target, journal), 2);
        // moveAll() leaves its journal marked done. Setting the mark back to false gives the
        // earlier cut-off, where the files have moved but the move was not yet confirmed.
        if (!done) {
            QFile file(journal);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray bytes = file.readAll();
            file.close();
            // The replacement depends on this exact spelling, with one space after the colon.
            // Without the check, another JSON layout would leave the mark alone and the loop would
            // test the finished case twice.
            QVERIFY(bytes.contains("\"done\": true"));
            writeFile(journal, bytes.replace("\"done\": true", "\"done\": false"));
        }
        QVERIFY(!rig.preferences->contains(u"duoFolder"_s));

        rig.open(std::nullopt, false);
        QVERIFY(!QFile::exists(journal));
        // An error is set after a successful recovery too, since this is how the user learns what
        // happened.
        QVERIFY(rig.duo->lastError());
        if (done) {
            QCOMPARE(rig.root(), target);
            QCOMPARE(rig.preferences->value(u"duoFolder"_s).toString(), target);
            // The three are the 甲 that was already in the target, 甲 2 and 乙.
            QCOMPARE(ids(*rig.duo).size(), 3);
            // Only the file name takes the number. The picture link is relative to the note, so it
            // still holds once assets has moved along.
            QCOMPARE(readFile(target + u"/甲 2.md"_s), QByteArray("# 甲\n![](assets/a.png)\n"));
            QCOMPARE(readFile(target + u"/assets/a.png"_s), QByteArray("a"));
            QVERIFY(!QFileInfo::exists(old + u"/assets"_s));
            QVERIFY(rig.duo->lastError()->contains(target));
        } else {
            QCOMPARE(rig.root(), old);
            QCOMPARE(mdFiles(old), (QStringList{u"乙.md"_s, u"甲.md"_s}));
            QCOMPARE(ids(*rig.duo).size(), 2);
            QCOMPARE(readFile(old + u"/assets/a.png"_s), QByteArray("a"));
            // Only the target's own note is left there; 甲 2 has gone back to the old folder under
            // its first name.
            QCOMPARE(mdFiles(target), QStringList{u"甲.md"_s});
            QCOMPARE(readFile(target + u"/甲.md"_s), QByteArray("# 别处的甲\n"));
            QVERIFY(!QFile::exists(target + u"/assets/a.png"_s));
            QVERIFY(rig.duo->lastError()->contains(u"放回了原目录"_s));
        }
    }
}

// A journal whose folders are neither the configured one (another install's,
// or one tampered with): nothing moves or goes, the store stays where the
// preferences say, and the journal is set aside with a word to the user.
void DuoStoreTest::startLeavesAJournalOfOtherFoldersAlone()
{
    for (const bool done : {false, true}) {
        DuoRig rig(std::nullopt);
        const QString own = rig.root();
        writeFile(own + u"/自己的.md"_s, "# 自己的\n");
        const QString from = rig.sandbox.folder(u"from"_s);
        const QString to = rig.sandbox.folder(u"to"_s);
        // Both folders exist and hold files named in the journal, so acting on it would show:
        // putting back could carry b.md into from or overwrite a.md, and finishing could switch
        // the store to the other folder.
        writeFile(from + u"/a.md"_s, "# 那边的 a\n");
        writeFile(to + u"/a.md"_s, "# 这边的 a\n");
        writeFile(to + u"/b.md"_s, "# 这边的 b\n");
        rig.duo.reset();
        const QString journal = DuoStore::defaultMoveJournal();
        // Written by hand in the form the store reads, with each done value in turn, because the
        // two values lead to different recoveries and both must be refused.
        writeFile(
            journal,
            QJsonDocument(QJsonObject{{u"version"_s, 2},
                                      {u"from"_s, from},
                                      {u"to"_s, to},
                                      {u"steps"_s,
                                       QJsonArray{QJsonArray{u"a.md"_s, u"a.md"_s}, QJsonArray{u"b.md"_s, u"b.md"_s}}},
                                      {u"done"_s, done}})
                .toJson());

        rig.open(std::nullopt, false);
        QCOMPARE(rig.root(), own);
        QVERIFY(!rig.preferences->contains(u"duoFolder"_s));
        QCOMPARE(ids(*rig.duo), QStringList{u"自己的.md"_s});
        QCOMPARE(readFile(from + u"/a.md"_s), QByteArray("# 那边的 a\n"));
        QCOMPARE(readFile(to + u"/a.md"_s), QByteArray("# 这边的 a\n"));
        QCOMPARE(readFile(to + u"/b.md"_s), QByteArray("# 这边的 b\n"));
        QVERIFY(!QFile::exists(from + u"/b.md"_s));
        QVERIFY(!QFile::exists(journal));
        // The journal is renamed, not deleted, so its contents remain available while the next
        // start no longer finds it.
        QVERIFY(QFile::exists(journal + u".set-aside"_s));
        QVERIFY(rig.duo->lastError());
        QVERIFY2(rig.duo->lastError()->contains(u"没有按它移动或删除任何文件"_s), qPrintable(*rig.duo->lastError()));

        // Set aside, it is not looked at again.
        rig.open(std::nullopt, false);
        QVERIFY(!rig.duo->lastError());
    }
}

void DuoStoreTest::addFilesAndAudio()
{
    DuoRig rig;
    const QString outside = rig.sandbox.folder(u"outside"_s);
    writeFile(outside + u"/报告 v2.pdf"_s, "%PDF");
    writeFile(outside + u"/Photo.JPEG"_s, "jpeg");
    // gone.png was never written. It is left out without an error, and the files on either side of
    // it are still added.
    const std::optional<QString> lines = rig.duo->addFiles(
        {QUrl::fromLocalFile(outside + u"/报告 v2.pdf"_s), QUrl::fromLocalFile(outside + u"/gone.png"_s),
         QUrl::fromLocalFile(outside + u"/Photo.JPEG"_s)});
    // The space in the PDF's name is why its target stands in angle brackets; Markdown would
    // otherwise end the link there. Photo.JPEG becomes a picture although its extension is in
    // capitals.
    QCOMPARE(lines, std::optional(u"[报告 v2.pdf](<assets/报告 v2.pdf>)\n![](assets/Photo.JPEG)"_s));
    // When no file could be added the result is nullopt rather than an empty string, and this does
    // not count as an error.
    QCOMPARE(rig.duo->addFiles({QUrl::fromLocalFile(outside + u"/gone.png"_s)}), std::nullopt);
    QVERIFY(!rig.duo->lastError());

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::optional<QString> picture = rig.duo->addImage(image);
    QVERIFY(picture && picture->startsWith(u"![](assets/img-"_s) && picture->endsWith(u".png)"_s));
    QCOMPARE(rig.duo->addImage(QImage()), std::nullopt);

    // The recording has no extension here; keepAudio() supplies both the new name and the .m4a
    // ending.
    writeFile(outside + u"/take"_s, "aac");
    const std::optional<QString> audio = rig.duo->keepAudio(outside + u"/take"_s);
    QVERIFY(audio && audio->startsWith(u"assets/rero-"_s) && audio->endsWith(u".m4a"_s));
    QVERIFY(!QFile::exists(outside + u"/take"_s));
    // The first call moved the file away, so the second finds nothing. Unlike a missing file in
    // addFiles(), a lost recording is reported.
    QCOMPARE(rig.duo->keepAudio(outside + u"/take"_s), std::nullopt);
    QVERIFY(rig.duo->lastError() && rig.duo->lastError()->startsWith(u"录音没保存下来："_s));
}

// Runs without a GUI application, which is enough because the store needs no widgets and QImage
// works without one. The moc file has to be included since the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(DuoStoreTest)
#include "DuoStoreTest.moc"
