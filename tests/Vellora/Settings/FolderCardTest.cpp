/*
 * Checks how the folder cards choose, confirm and apply a new storage folder. Most tests put a
 * card over an in-memory store that records the changes asked of it; the last two use the real
 * adapters on temporary folders and look at the files. The path under test is ask(): with no
 * records it changes the folder at once, and with records it keeps the choice pending until a
 * dialog button answers. The change button leads to the same path by way of a faked folder panel.
 */
#include "FakeFolderStore.h"

#include "Settings/FolderCard.h"
#include "Settings/FolderStore.h"
#include "Support/StatusPill.h"
#include "Duo/DuoStore.h"
#include "Notes/NoteStore.h"
#include "Platform/FakeFilePanels.h"
#include "Platform/FakeWorkspace.h"
#include "Support/AppButton.h"
#include "Support/ThemedLabel.h"
#include "records/Todos.h"

#include "ManagerRig.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// The folder cards over a store in memory, and the minutes store's adapter
// on real folders.
class FolderCardTest : public QObject {
    Q_OBJECT
private slots:
    void emptyStoreSwitchesWithoutAsking();
    void recordsAreAskedAbout();
    void cancelChangesNothing();
    void errorShowsUntilTheNextChoice();
    void restoreShowsOnlyAwayFromTheDefault();
    void duoTexts();
    void minutesWithoutRecordsTakeTheirTodosAlong();
    void duoFolderMovesWithItsNotes();
};

namespace {

// Looks a button up by its visible text. The result is null when no dialog is open or no text
// matches, and callers use it unchecked, so a changed label must be changed in the tests too.
QAbstractButton *dialogButton(FolderCard &card, const QString &text)
{
    if (!card.dialog())
        return nullptr;
    for (QAbstractButton *button : card.dialog()->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

void FolderCardTest::emptyStoreSwitchesWithoutAsking()
{
    test::FakeFolderStore store;
    ScopedFakeFilePanels panels;
    // The answer must be queued before the click, because the panel is answered from this list.
    panels->openAnswers.append({QUrl::fromLocalFile(u"/mnt/new"_s)});
    NotesFolderCard card(store);
    QCOMPARE(card.countLine(), u"0 条纪要"_s);
    card.changeButton()->click();

    // The panel: folders only, the card's message, the accept label, starting
    // beside the current folder.
    QCOMPARE(panels->openCalls.size(), 1);
    QVERIFY(panels->openCalls.first().folders);
    QCOMPARE(panels->openCalls.first().title, u"选择会议纪要的存储位置"_s);
    QCOMPARE(panels->openCalls.first().acceptLabel, u"使用此文件夹"_s);
    // The current folder is /data/minutes, so the panel opens in its parent.
    QCOMPARE(panels->openCalls.first().directory, u"/data"_s);

    QVERIFY(!card.dialog());
    // With no records there is nothing to ask about: the change has already been made, and without
    // a move.
    QCOMPARE(store.changes.size(), 1);
    QCOMPARE(store.changes.first().to, u"/mnt/new"_s);
    QCOMPARE(store.changes.first().move, false);
    QCOMPARE(card.folderLabel()->toolTip(), u"/mnt/new"_s);

    // With to-dos or ideas beside the (absent) records, they come along.
    store.companions = true;
    // There are still no records, so no question is needed, but the move flag is now set;
    // otherwise the companion files would stay behind in the old folder.
    card.ask(u"/mnt/newer"_s);
    QCOMPARE(store.changes.last().move, true);
}

void FolderCardTest::recordsAreAskedAbout()
{
    // Both answers lead to one change and differ only in the move flag; each round starts from a
    // fresh store.
    for (bool move : {true, false}) {
        test::FakeFolderStore store;
        store.records = 3;
        NotesFolderCard card(store);
        card.ask(u"/mnt/x"_s);
        QVERIFY(card.dialog());
        QCOMPARE(card.dialogTitle(), u"把现有的 3 条纪要搬到新目录？"_s);
        QCOMPARE(card.dialog()->informativeText(), u"新目录：/mnt/x。不搬的话，旧纪要留在原处，不会删除。"_s);
        // While the dialog is open the store must not have been touched.
        QVERIFY(store.changes.isEmpty());
        dialogButton(card, move ? u"搬过去"_s : u"不搬，只改用新目录"_s)->click();
        QCOMPARE(store.changes.size(), 1);
        QCOMPARE(store.changes.first().move, move);
        QVERIFY(!card.pendingDir());
    }
}

void FolderCardTest::cancelChangesNothing()
{
    test::FakeFolderStore store;
    store.records = 2;
    ScopedFakeFilePanels panels; // answers "cancelled"
    NotesFolderCard card(store);
    // Cancelling the panel ends before ask(), so no dialog appears. Cancelling the dialog below is
    // the later way out, and has to drop the pending folder as well.
    card.changeButton()->click();
    QVERIFY(!card.dialog());
    card.ask(u"/mnt/x"_s);
    dialogButton(card, u"取消"_s)->click();
    QVERIFY(!card.pendingDir());
    QVERIFY(store.changes.isEmpty());
    card.apply(true); // nothing pending: nothing happens
    QVERIFY(store.changes.isEmpty());
}

void FolderCardTest::errorShowsUntilTheNextChoice()
{
    test::FakeFolderStore store;
    store.failure = u"这个文件夹没有写入权限"_s;
    NotesFolderCard card(store);
    // Without records the change is tried at once, so the store's refusal shows up right here.
    card.ask(u"/root/locked"_s);
    QCOMPARE(card.error(), u"这个文件夹没有写入权限"_s);
    QVERIFY(!card.errorLabel()->isHidden());
    QCOMPARE(card.errorLabel()->text(), u"这个文件夹没有写入权限"_s);
    // Shown here only: the store forgets it.
    QVERIFY(store.lastError().isEmpty());
    // A refused change leaves the old folder in use.
    QCOMPARE(store.folder, u"/data/minutes"_s);

    // With a record the next ask() stops at its dialog. The error is therefore cleared by the new
    // choice itself and not by a change that succeeded.
    store.records = 1;
    card.ask(u"/mnt/ok"_s);
    QVERIFY(!card.error());
    QVERIFY(card.errorLabel()->isHidden());
}

void FolderCardTest::restoreShowsOnlyAwayFromTheDefault()
{
    test::FakeFolderStore store;
    ScopedFakeWorkspace workspace;
    NotesFolderCard card(store);
    // The fake store starts in a folder other than its home, so the restore button shows and the
    // default pill does not; the two always swap in this test.
    QVERIFY(!card.restoreButton()->isHidden());
    QVERIFY(card.defaultPill()->isHidden());
    card.restoreButton()->click();
    QCOMPARE(store.folder, store.home);
    QVERIFY(card.restoreButton()->isHidden());
    QVERIFY(!card.defaultPill()->isHidden());
    card.revealButton()->click();
    // One reveal call is expected, holding one URL, hence the nested lists.
    QCOMPARE(workspace->revealed, (QList<QList<QUrl>>{{QUrl::fromLocalFile(store.home)}}));
}

void FolderCardTest::duoTexts()
{
    test::FakeFolderStore store;
    store.records = 5;
    DuoFolderCard card(store);
    QCOMPARE(card.titleLabel()->text(), u"Duo 笔记存储"_s);
    QCOMPARE(card.countLine(), u"5 篇笔记"_s);
    card.ask(u"/mnt/notes"_s);
    QCOMPARE(card.dialogTitle(), u"把现有的 5 篇笔记搬到新目录？"_s);
    QVERIFY(card.dialogMessage().endsWith(u"新目录里已有的 .md 文件会直接显示。"_s));
}

void FolderCardTest::minutesWithoutRecordsTakeTheirTodosAlong()
{
    test::ManagerRig rig(true);
    const QString oldRoot = rig.notes->repo().root();
    // A to-do file and no minutes: the adapter then counts 0 records but reports companions, which
    // is the case that moves without asking.
    QFile todos(QDir(oldRoot).filePath(halvero::TodoRepository::fileName));
    QVERIFY(todos.open(QIODevice::WriteOnly));
    todos.write("[]");
    // Closing flushes the content to disk before the folder is moved.
    todos.close();

    NoteFolderStore adapter(*rig.notes);
    QCOMPARE(adapter.count(), 0);
    QVERIFY(adapter.hasCompanions());
    NotesFolderCard card(adapter);
    const QString target = rig.dir.filePath(u"moved"_s);
    card.ask(target);
    QVERIFY(!card.dialog());
    QVERIFY(!card.error());
    // Both paths are cleaned first, so a trailing slash or a doubled separator cannot make equal
    // folders differ.
    QCOMPARE(QDir::cleanPath(adapter.root()), QDir::cleanPath(target));
    QVERIFY(QFile::exists(QDir(target).filePath(halvero::TodoRepository::fileName)));
}

void FolderCardTest::duoFolderMovesWithItsNotes()
{
    // The store gets pointers to the preferences and the timers, so these are declared before it
    // and outlive it; the temporary folder goes last of all.
    QTemporaryDir dir;
    QSettings preferences(dir.filePath(u"duo.ini"_s), QSettings::IniFormat);
    ManualTimerSource timers;
    DuoStore::Environment environment;
    environment.timers = &timers;
    environment.preferences = &preferences;
    const QString old = dir.filePath(u"duo"_s);
    QVERIFY(QDir().mkpath(old));
    QFile note(QDir(old).filePath(u"周会.md"_s));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("# 周会\n");
    note.close();
    // The note is written before the store opens the folder, and is the one record counted below.
    DuoStore store(old, false, environment);
    DuoFolderStore adapter(store);
    QCOMPARE(adapter.count(), 1);
    QVERIFY(!adapter.isDefaultRoot());

    DuoFolderCard card(adapter);
    QCOMPARE(card.countLine(), u"1 篇笔记"_s);
    const QString target = dir.filePath(u"elsewhere"_s);
    card.ask(target);
    QVERIFY(card.dialog());
    // The note counts as a record, so the card asks first; only this answer takes the file along.
    dialogButton(card, u"搬过去"_s)->click();
    QVERIFY(!card.error());
    QCOMPARE(QDir::cleanPath(adapter.root()), QDir::cleanPath(target));
    QVERIFY(QFile::exists(QDir(target).filePath(u"周会.md"_s)));
}

// The test class with Q_OBJECT is defined in this source file, so the moc output has to be
// included after it.
QTEST_MAIN(FolderCardTest)
#include "FolderCardTest.moc"
