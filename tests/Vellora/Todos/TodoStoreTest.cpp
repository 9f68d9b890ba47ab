#include "TodosRig.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using vellora::test::TodosRig;

namespace {

TodoItem sourced(const QString &noteID, const QString &text, bool done = false, const QDateTime &at = {})
{
    TodoItem item;
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    item.title = text;
    item.created = at.isValid() ? at : QDateTime::currentDateTime();
    item.setDone(done, item.created);
    item.source = TodoSource{noteID, u"周会"_s, text};
    return item;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TodoStoreTest : public QObject {
    Q_OBJECT

private slots:
    void tickingReachesTheMinutesLine_data();
    void tickingReachesTheMinutesLine();
    void minutesTicksArriveAfterTheyQuietDown();
    void updateAndDeleteSaveOnlyWhatChanged();
    void switchRootShowsTheNewFolder();
    void twoFoldersSharingARecordIDStayApart();
    void unreadableFileIsReportedAndKept();
    void failedMinutesWriteIsReportedAndNotUndone();
    void tickCutOffBeforeItsLineIsJudgedByTheLine_data();
    void tickCutOffBeforeItsLineIsJudgedByTheLine();
    void twinLinesImportOnce();
    void movedFolderCarriesTheList();
};

// What ticking an imported to-do does to its record, in one table: the text
// before, what happens to the record first, and the text on disk after.
void TodoStoreTest::tickingReachesTheMinutesLine_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("expected");

    QTest::newRow("open line ticked at once") << u"- [ ] 发周报\n"_s << QString() << u"- [x] 发周报\n"_s;
    QTest::newRow("first of two equal lines") << u"- [ ] 发周报\n- [ ] 发周报\n"_s << QString()
                                              << u"- [x] 发周报\n- [ ] 发周报\n"_s;
    QTest::newRow("line edited away") << u"- [ ] 发周报\n"_s << u"- [ ] 发月报\n"_s << u"- [ ] 发月报\n"_s;
    QTest::newRow("record deleted") << u"- [ ] 发周报\n"_s << u"<deleted>"_s << QString();
}

void TodoStoreTest::tickingReachesTheMinutesLine()
{
    QFETCH(QString, markdown);
    QFETCH(QString, meanwhile);
    QFETCH(QString, expected);
    TodosRig rig;
    const MeetingNote note = rig.addNote(u"周会"_s, rig.clock, markdown);
    QCOMPARE(rig.importTasks(note.id), 1);
    const QString id = rig.store->items().first().id;
    if (meanwhile == u"<deleted>"_s)
        rig.notes->deleteNote(note.id);
    else if (!meanwhile.isEmpty())
        rig.notes->update(note.id, false, [&](MeetingNote &n) { n.markdown = meanwhile; });

    rig.store->toggle(id);
    QVERIFY(rig.store->items().first().done);
    QCOMPARE(rig.store->items().first().completed, std::optional(rig.clock));
    QVERIFY(rig.store->lastError().isEmpty());
    if (!expected.isNull())
        QCOMPARE(rig.onDisk(note.id), expected); // no debounce: on disk at once
    QVERIFY(rig.savedTodos().first().done);

    // The settled sync agrees, and unticking clears the box and the stamp.
    rig.timers.advance(1);
    QVERIFY(rig.store->items().first().done);
    rig.store->toggle(id);
    QVERIFY(!rig.store->items().first().done);
    QVERIFY(!rig.store->items().first().completed);
    if (!expected.isNull())
        QCOMPARE(rig.onDisk(note.id), meanwhile.isEmpty() ? markdown : meanwhile);
}

void TodoStoreTest::minutesTicksArriveAfterTheyQuietDown()
{
    TodosRig rig;
    const MeetingNote note = rig.addNote(u"周会"_s, rig.clock, u"- [ ] 发周报\n- [ ] 订会议室\n"_s);
    QCOMPARE(rig.importTasks(note.id), 2);
    rig.timers.advance(1);
    // A title edit keeps the link on the line's text.
    rig.store->update(rig.store->items().first().id, [](TodoItem &item) { item.title = u"发本周周报"_s; });

    QSignalSpy published(rig.store.get(), &TodoStore::itemsChanged);
    rig.notes->update(note.id, true, [](MeetingNote &n) { n.markdown = u"- [x] 发周报\n- [ ] 订会议室\n"_s; });
    rig.timers.advance(0.3);
    rig.notes->update(note.id, true, [](MeetingNote &n) { n.markdown = u"- [x] 发周报\n- [x] 订会议室\n"_s; });
    rig.timers.advance(0.4);
    QCOMPARE(published.count(), 0); // still settling
    rig.timers.advance(0.2);
    QCOMPARE(published.count(), 1); // one sync, one save, both ticked
    QCOMPARE(rig.store->openCount(), 0);
    for (const TodoItem &item : rig.store->items())
        QCOMPARE(item.completed, std::optional(rig.clock));
    QCOMPARE(TodosRig::openIn(rig.savedTodos()), 0);

    // A line that vanishes leaves its to-do alone.
    rig.notes->update(note.id, false, [](MeetingNote &n) { n.markdown = u"- [ ] 订会议室\n"_s; });
    rig.timers.advance(1);
    QCOMPARE(rig.store->openCount(), 1);
    QVERIFY(rig.store->items().first().done);
}

void TodoStoreTest::updateAndDeleteSaveOnlyWhatChanged()
{
    TodosRig rig;
    const MeetingNote note = rig.addNote(u"周会"_s, rig.clock, u"- [ ] 发周报\n"_s);
    QCOMPARE(rig.importTasks(note.id), 1);
    const QString id = rig.store->items().first().id;
    QFile::remove(rig.store->repo().file());
    rig.store->update(id, [](TodoItem &) {});
    rig.store->update(u"nobody"_s, [](TodoItem &item) { item.title = u"x"_s; });
    QVERIFY(!QFile::exists(rig.store->repo().file()));

    // Deleting frees the line; a missing id still saves.
    rig.store->remove(id);
    QCOMPARE(rig.savedTodos().size(), 0);
    QCOMPARE(rig.store->pendingTasks(*rig.notes->note(note.id)).size(), 1);
    QFile::remove(rig.store->repo().file());
    rig.store->remove(u"nobody"_s);
    QVERIFY(QFile::exists(rig.store->repo().file()));
    QCOMPARE(rig.onDisk(note.id), u"- [ ] 发周报\n"_s);
}

void TodoStoreTest::switchRootShowsTheNewFolder()
{
    TodosRig rig;
    const QString other = rig.sandbox.folder(u"elsewhere"_s);
    TodoItem own;
    own.id = u"a"_s;
    own.title = u"买票"_s;
    own.created = rig.clock;
    TodoRepository(other).save({own, own});
    rig.store->switchRoot(other);
    QCOMPARE(rig.store->items().size(), 2);
    QCOMPARE(rig.store->openCount(), 2);
    rig.store->switchRoot(rig.sandbox.folder(u"empty"_s));
    QVERIFY(rig.store->items().isEmpty());
    QCOMPARE(rig.store->openCount(), 0);

    // Back on the minutes folder the ticks are taken at once, no timer run.
    const MeetingNote note = rig.addNote(u"周会"_s, rig.clock, u"- [x] 发周报\n"_s);
    TodoRepository(rig.root).save({sourced(note.id, u"发周报"_s)});
    rig.store->switchRoot(rig.root);
    QCOMPARE(rig.store->openCount(), 0);
}

// Two minutes folders each hold a record "r" with the same task line, ticked
// in one and open in the other: moving between them must not carry a tick
// across by the record id alone.
void TodoStoreTest::twoFoldersSharingARecordIDStayApart()
{
    TodosRig rig;
    const MeetingNote ticked = rig.addNote(u"周会"_s, rig.clock, u"- [x] 发周报\n"_s);
    const QString second = rig.sandbox.folder(u"second"_s);
    QVERIFY(QDir().mkpath(second + u'/' + ticked.id));
    QVERIFY(QFile::copy(*rig.notes->repo().folder(ticked.id) + u"/meta.json"_s,
                        second + u'/' + ticked.id + u"/meta.json"_s));
    write(second + u'/' + ticked.id + u"/note.md"_s, "- [ ] 发周报\n");
    TodoRepository(second).save({sourced(ticked.id, u"发周报"_s)});
    rig.notes->onRootChange = [&](const QString &root) { rig.store->switchRoot(root); };

    // A tick taken across now would be newer than the second folder's file
    // and so be written into its minutes later.
    rig.clock = rig.clock.addSecs(3600);
    rig.notes->changeRoot(second, false);
    QCOMPARE(rig.store->openCount(), 1);
    rig.timers.advance(1);
    QCOMPARE(rig.store->openCount(), 1);
    QCOMPARE(TodoRepository(second).load().first().done, false);
    QCOMPARE(rig.onDisk(ticked.id), u"- [ ] 发周报\n"_s);
}

void TodoStoreTest::unreadableFileIsReportedAndKept()
{
    TodosRig rig;
    write(rig.root + u"/todos.json"_s, "{ not json");
    rig.makeStore();
    QVERIFY(rig.store->items().isEmpty());
    QCOMPARE(rig.store->lastError(),
             u"待办文件“%1”无法读取，先用空清单打开；原文件会在下次保存前改名保留"_s.arg(rig.store->repo().file()));

    rig.store->setDrafts({TodoDraft(u"买票"_s, TodoOwner::me, std::nullopt, std::nullopt, false, std::nullopt)});
    rig.store->confirmDrafts({rig.store->drafts().first().id});
    QCOMPARE(rig.savedTodos().size(), 1);
    const QStringList kept = QDir(rig.root).entryList({u"todos*"_s}, QDir::Files);
    QCOMPARE(kept.size(), 2); // the new list and the old bytes beside it
}

void TodoStoreTest::failedMinutesWriteIsReportedAndNotUndone()
{
    TodosRig rig;
    const MeetingNote note = rig.addNote(u"周会"_s, rig.clock, u"- [ ] 发周报\n"_s);
    QCOMPARE(rig.importTasks(note.id), 1);
    const QString folder = *rig.notes->repo().folder(note.id);
    const QString aside = rig.sandbox.folder(u"aside"_s) + u"/record"_s;

    // A file where the record's folder must be: the write cannot happen.
    QVERIFY(QDir().rename(folder, aside));
    write(folder, "in the way");
    rig.clock = QDateTime::currentDateTime().addSecs(60);
    rig.store->toggle(rig.store->items().first().id);
    QVERIFY(rig.store->items().first().done);
    QVERIFY2(rig.store->lastError().startsWith(u"勾选没能写回纪要“周会”："_s), qPrintable(rig.store->lastError()));
    QVERIFY(rig.store->lastError().size() > u"勾选没能写回纪要“周会”："_s.size());
    rig.timers.advance(1);
    QVERIFY(rig.store->items().first().done);

    // Next launch: the record is back as it was on disk, still open. The tick
    // is newer than the file, so it is written into the line.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().rename(aside, folder));
    rig.store.reset();
    rig.makeNotes();
    rig.makeStore();
    rig.timers.advance(1);
    QVERIFY(rig.store->items().first().done);
    QCOMPARE(rig.onDisk(note.id), u"- [x] 发周报\n"_s);

    // A line unticked after the tick wins over it.
    rig.notes->update(note.id, false, [](MeetingNote &n) { n.markdown = u"- [ ] 发周报\n"_s; });
    rig.clock = rig.clock.addSecs(-120); // the file is now newer than the tick
    rig.store->update(rig.store->items().first().id, [&](TodoItem &item) { item.completed = rig.clock; });
    rig.timers.advance(1);
    QVERIFY(!rig.store->items().first().done);
}

// A tick saved in the to-do list whose line was never written (the write
// failed, then the app went away without a retry, as after a crash): the
// next start finishes it into the line, however soon after the last minutes
// save it came and whatever else changed in the file since, unless the line
// itself changed.
void TodoStoreTest::tickCutOffBeforeItsLineIsJudgedByTheLine_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<bool>("untick");      // the cut-off change unticks a ticked to-do
    QTest::addColumn<QString>("outside");  // the file as another editor left it meanwhile
    QTest::addColumn<QString>("expected"); // the file after the next start
    QTest::addColumn<bool>("done");

    QTest::newRow("tick") << u"- [ ] 发周报\n"_s << false << QString() << u"- [x] 发周报\n"_s << true;
    QTest::newRow("untick") << u"- [ ] 发周报\n"_s << true << QString() << u"- [ ] 发周报\n"_s << false;
    QTest::newRow("another line edited later")
        << u"- [ ] 发周报\n- [x] 订会议室\n"_s << false << u"- [ ] 发周报\n- [ ] 订会议室\n"_s
        << u"- [x] 发周报\n- [ ] 订会议室\n"_s << true;
    QTest::newRow("the line itself changed")
        << u"- [ ] 发周报\n"_s << false << u"- [ ] 发月报\n"_s << u"- [ ] 发月报\n"_s << true;
}

void TodoStoreTest::tickCutOffBeforeItsLineIsJudgedByTheLine()
{
    QFETCH(QString, markdown);
    QFETCH(bool, untick);
    QFETCH(QString, outside);
    QFETCH(QString, expected);
    QFETCH(bool, done);
    TodosRig rig;
    const MeetingNote note = rig.addNote(u"周会"_s, rig.clock, markdown);
    QCOMPARE(rig.importTasks(note.id), 1);
    const QString id = rig.store->items().first().id;
    if (untick) {
        rig.store->toggle(id);
        rig.timers.advance(1);
    }
    const QString folder = *rig.notes->repo().folder(note.id);
    const QString file = rig.noteFile(note.id);
    const QString aside = rig.sandbox.folder(u"aside"_s) + u"/record"_s;
    const QString before = rig.onDisk(note.id);

    // Within the same second as the record's last save.
    QVERIFY(QDir().rename(folder, aside));
    write(folder, "in the way");
    rig.store->toggle(id);
    QCOMPARE(rig.savedTodos().first().done, !untick);
    rig.store.reset();
    rig.notes.reset();
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().rename(aside, folder));
    if (!outside.isEmpty())
        write(file, outside.toUtf8());

    rig.makeNotes();
    rig.makeStore();
    rig.timers.advance(1);
    QCOMPARE(rig.onDisk(note.id), expected);
    QCOMPARE(rig.store->items().first().done, done);
    QCOMPARE(rig.savedTodos().first().done, done);
}

void TodoStoreTest::twinLinesImportOnce()
{
    TodosRig rig;
    const MeetingNote note = rig.addNote(
        u"周会"_s, rig.clock, u"- [x] 发周报\n- [ ] 发周报\n- [ ] 订会议室\n- [ ] 订会议室\n```\n- [ ] 代码里\n```\n"_s);
    // The open twin of a ticked line would follow that line; the second of
    // two open twins would follow the first.
    const QList<NoteTask> pending = rig.store->pendingTasks(*rig.notes->note(note.id));
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.first().text, u"订会议室"_s);
    QCOMPARE(rig.importTasks(note.id), 1);
    QCOMPARE(rig.importTasks(note.id), 0);
}

void TodoStoreTest::movedFolderCarriesTheList()
{
    TodosRig rig;
    const MeetingNote note = rig.addNote(u"周会"_s, rig.clock, u"- [ ] 发周报\n"_s);
    QCOMPARE(rig.importTasks(note.id), 1);
    QCOMPARE(rig.store->openCount(), 1);
    const QString moved = rig.sandbox.folder(u"moved"_s);
    rig.notes->onRootChange = [&](const QString &root) { rig.store->switchRoot(root); };
    rig.notes->changeRoot(moved, true);
    QCOMPARE(rig.store->repo().root(), moved);
    QCOMPARE(rig.store->openCount(), 1);
    rig.store->toggle(rig.store->items().first().id);
    QCOMPARE(rig.onDisk(note.id), u"- [x] 发周报\n"_s);
    QVERIFY(QFile::exists(moved + u"/todos.json"_s));
}

QTEST_MAIN(TodoStoreTest)
#include "TodoStoreTest.moc"
