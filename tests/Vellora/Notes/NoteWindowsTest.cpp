/*
 * Checks that a NoteWindowController keeps one window for each open record and lets it go when the
 * window closes or the record is deleted. The controller builds its pages through
 * ManagerPages::notePage, and the navigation hook is pointed at its open(), so a request from
 * navigation ends in the same call. Edits and deletions are made on rig.notes and must reach the
 * windows from there.
 */
#include "Manager/ManagerPages.h"
#include "Notes/NoteDetailView.h"
#include "Notes/NoteWindowController.h"
#include "NotesRig.h"
#include "Support/Appearance.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using vellora::test::NotesRig;

class NoteWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void oneWindowPerRecordFollowingItsRecord();
};

void NoteWindowsTest::oneWindowPerRecordFollowingItsRecord()
{
    NotesRig rig;
    const auto first = rig.notes->create(u"周会"_s, QDateTime::currentDateTime());
    const auto second = rig.notes->create(u""_s, QDateTime::currentDateTime());
    // Declared after rig, so it is destroyed first, while the store it points to still exists.
    NoteWindowController controller(rig.notes.get(), [&](const QString &id, QWidget *parent) {
        return ManagerPages::notePage(*rig.services, id, {}, true, false, parent);
    });
    rig.services->navigation.openNoteWindow = [&](const QString &id) { controller.open(id); };

    // An id with no record opens nothing and is not counted.
    controller.open(u"no-such-record"_s);
    QCOMPARE(controller.count(), 0);
    rig.services->navigation.openNoteWindow(first->id);
    rig.services->navigation.openNoteWindow(first->id);
    QCOMPARE(controller.count(), 1);
    QWidget *window = controller.window(first->id);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), QSize(820, 760));
    auto *page = window->findChild<NoteDetailView *>();
    QVERIFY(page && page->inWindow() && !page->editing() && !page->backButton());

    controller.open(second->id);
    QCOMPARE(controller.count(), 2);
    // This record has an empty title, so the window falls back to a general one.
    QTRY_COMPARE(controller.window(second->id)->windowTitle(), u"会议纪要"_s);
    QVERIFY(QDir().mkpath(QCoreApplication::applicationDirPath() + u"/minutes-page"_s));
    QVERIFY(window->grab().save(QCoreApplication::applicationDirPath() + u"/minutes-page/note-window.png"_s));

    // The title follows the record; an edit waiting for its pause is written
    // when the window closes.
    rig.notes->update(first->id, true, [](MeetingNote &n) { n.meta.title = u"周会（改）"_s; });
    QTRY_COMPARE(window->windowTitle(), u"周会（改）"_s);
    QVERIFY(rig.notes->isUnsaved(first->id));
    window->close();
    QVERIFY(!rig.notes->isUnsaved(first->id));
    QCOMPARE(controller.count(), 1);

    // A record deleted elsewhere closes its window.
    QPointer<QWidget> other = controller.window(second->id);
    rig.notes->deleteNote(second->id);
    // Closing may delete the window or only hide it; the QPointer turns null in the first case, so
    // the wait accepts both.
    QTRY_VERIFY(!other || !other->isVisible());
    QCOMPARE(controller.count(), 0);
}

QTEST_MAIN(NoteWindowsTest)
#include "NoteWindowsTest.moc"
