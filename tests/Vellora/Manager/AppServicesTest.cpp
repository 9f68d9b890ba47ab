#include "Manager/AppServices.h"
#include "Manager/ManagerPages.h"
#include "Manager/Sidebar.h"
#include "ManagerRig.h"
#include "Navigation/ManagerTab.h"
#include "Notes/NoteDetailView.h"
#include "Todos/TodoStore.h"

#include "Inspirations/InspirationStore.h"
#include "Universe/UniverseStore.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace vellora;
using namespace Qt::StringLiterals;

// The composition root: the stores it builds beside the minutes, and the
// hooks that join them to the window's navigation.
class AppServicesTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithoutStores();
    void writeNoteWithoutMinutesShowsTheMinutesPage();
    void writeNoteOpensTheNewestLinkedMinutesOrMakesOne();
    void todoStoreFollowsTheMinutesFolder();
    void minutesPagesHandTheirTasksToTheTodoList();
    void ideasJoinTheSourcesAndFollowTheFolder();
};

void AppServicesTest::startsWithoutStores()
{
    test::ManagerRig rig;
    AppServices &hub = *rig.services;
    // No stores yet: every optional store is absent, and so are the
    // article writer's sources.
    QVERIFY(!hub.notes() && !hub.todos() && !hub.inspirations() && !hub.duo() && !hub.universe());
    QVERIFY(hub.articleSources().isEmpty());
    QCOMPARE(hub.navigation.tab(), ManagerTab::meetings);
}

void AppServicesTest::writeNoteWithoutMinutesShowsTheMinutesPage()
{
    test::ManagerRig rig;
    AppServices &hub = *rig.services;
    EventFields fields;
    fields.title = u"周会"_s;
    fields.start = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    fields.end = fields.start.addSecs(1800);
    fields.calendar = rig.store.addCalendar(StoreCalendar{u"work"_s, u"工作"_s});
    const EventRef event = rig.store.addEvent(fields);
    hub.navigation.writeNote(event);
    QCOMPARE(hub.navigation.tab(), ManagerTab::notes);
    QVERIFY(!hub.navigation.openNoteID());
}

void AppServicesTest::writeNoteOpensTheNewestLinkedMinutesOrMakesOne()
{
    test::ManagerRig rig(true);
    AppServices &hub = *rig.services;
    QVERIFY(hub.notes());
    const StoreCalendarRef work = rig.store.addCalendar(StoreCalendar{u"work"_s, u"工作"_s});
    const auto event = [&](const QString &title, int day) {
        EventFields fields;
        fields.title = title;
        fields.start = QDateTime(QDate(2026, 3, day), QTime(10, 0));
        fields.end = fields.start.addSecs(1800);
        fields.calendar = work;
        return rig.store.addEvent(fields);
    };
    const EventRef review = event(u"评审"_s, 2);
    const EventRef weekly = event(u"周会"_s, 3);
    QSignalSpy changed(&hub, &AppServices::notesChanged);

    // Two records linked to one meeting: the one first in the store's list
    // opens, to be read.
    const auto older = rig.notes->create(*review);
    QVERIFY(older);
    const auto newer = rig.notes->create(*review);
    QVERIFY(newer);
    QVERIFY(changed.count() >= 2);
    QCOMPARE(rig.notes->notes(*review).size(), 2);
    const QString first = rig.notes->notes(*review).first().id;
    hub.navigation.writeNote(review);
    QCOMPARE(hub.navigation.tab(), ManagerTab::notes);
    QCOMPARE(hub.navigation.openNoteID(), first);
    QVERIFY(!hub.navigation.editOpenNote());

    // None yet: one is made for it and opens to be written.
    QCOMPARE(rig.notes->notes(*weekly).size(), 0);
    hub.navigation.writeNote(weekly);
    QCOMPARE(rig.notes->notes(*weekly).size(), 1);
    QCOMPARE(hub.navigation.openNoteID(), rig.notes->notes(*weekly).first().id);
    QVERIFY(hub.navigation.editOpenNote());
    QCOMPARE(hub.navigation.history(), QList<ManagerTab>{ManagerTab::meetings});

    // Every record is offered to the article writer under its prefixed id.
    QStringList ids;
    for (const auto &source : hub.articleSources()) {
        ids.append(source.id);
        QCOMPARE(source.kind, u"会议纪要"_s);
    }
    QCOMPARE(ids.size(), 3);
    QVERIFY(ids.contains(u"note:"_s + *hub.navigation.openNoteID()));
}

// The hub builds the to-do store on the minutes store; a move of the
// minutes folder takes the to-do list with it, and the sidebar counts the
// open to-dos.
void AppServicesTest::todoStoreFollowsTheMinutesFolder()
{
    test::ManagerRig rig(true);
    TodoStore *todos = rig.services->todos();
    QVERIFY(todos);
    QCOMPARE(todos->repo().root(), rig.notes->repo().root());
    todos->setDrafts(
        {halvero::TodoDraft(u"买票"_s, halvero::TodoOwner::me, std::nullopt, std::nullopt, false, std::nullopt)});
    todos->confirmDrafts({todos->drafts().first().id});
    Sidebar sidebar(*rig.services);
    QCOMPARE(sidebar.item(ManagerTab::todos)->badge(), std::optional(1));

    const QString moved = rig.dir.filePath(u"moved"_s);
    rig.notes->changeRoot(moved, true);
    QCOMPARE(QFileInfo(todos->repo().root()), QFileInfo(moved));
    QCOMPARE(todos->items().size(), 1);
    todos->toggle(todos->items().first().id);
    QCOMPARE(sidebar.item(ManagerTab::todos)->badge(), std::nullopt);
}

// The minutes page reaches the to-do list only through the hook the shell
// wires; a page built without it would answer "nothing new" every time.
void AppServicesTest::minutesPagesHandTheirTasksToTheTodoList()
{
    test::ManagerRig rig(true);
    rig.settings->setParseMode(ParseMode::localOnly);
    AppServices &hub = *rig.services;
    // The manager window's page, then a note window's.
    for (const bool inWindow : {false, true}) {
        const QString task = inWindow ? u"订会议室"_s : u"买票"_s;
        const auto note = rig.notes->create(u"周会"_s, QDateTime::currentDateTime());
        QVERIFY(note);
        rig.notes->update(note->id, false, [&](MeetingNote &n) { n.markdown = u"- [ ] "_s + task + u"\n"_s; });
        std::unique_ptr<NoteDetailView> page(ManagerPages::notePage(hub, note->id, {}, inWindow, false));
        page->addTasksToTodos();
        QTRY_COMPARE(hub.todos()->items().size(), inWindow ? 2 : 1);
        QVERIFY(std::any_of(hub.todos()->items().cbegin(), hub.todos()->items().cend(),
                            [&](const halvero::TodoItem &item) { return item.title == task; }));
    }
}

void AppServicesTest::ideasJoinTheSourcesAndFollowTheFolder()
{
    test::ManagerRig rig(true);
    AppServices &hub = *rig.services;
    InspirationStore *ideas = hub.inspirations();
    QVERIFY(ideas);
    QCOMPARE(ideas->repo().root(), rig.notes->repo().root());
    bool stored = false;
    ideas->capture(u"记到工作灵感里：周报改成一页纸"_s, std::nullopt, std::nullopt, std::nullopt,
                   QDateTime::currentDateTime(), [&] { stored = true; });
    QVERIFY(QTest::qWaitFor([&] { return stored; }));
    const halvero::Inspiration idea = ideas->items().first();

    const QList<halvero::ArticleComposer::Source> sources = hub.articleSources();
    QCOMPARE(sources.size(), 1);
    QCOMPARE(sources.first().id, u"insp:"_s + idea.id);
    QCOMPARE(sources.first().kind, u"灵感日记"_s);
    QCOMPARE(sources.first().title, idea.title);
    QCOMPARE(sources.first().date, idea.created);
    QCOMPARE(sources.first().text, idea.content + u"\n\n"_s + idea.tags.join(u' '));

    // The universe reads the same idea under its own id, idle until its page shows.
    UniverseStore *universe = hub.universe();
    QVERIFY(universe);
    QVERIFY(!universe->building() && universe->generation() == 0);
    const QList<halvero::KnowledgeDoc> docs = universe->documents(idea.created.date().year());
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs.first().id, u"insp:"_s + idea.id);
    QCOMPARE(docs.first().text, idea.content);

    // The minutes folder moves with its ideas; the store reads them there.
    const QString target = rig.dir.filePath(u"moved"_s);
    rig.notes->changeRoot(target, true);
    QCOMPARE(ideas->repo().root(), QDir::cleanPath(rig.notes->repo().root()));
    QCOMPARE(ideas->items().size(), 1);
    QVERIFY(QFile::exists(target + u"/inspirations/inspirations.json"_s));
}

QTEST_MAIN(AppServicesTest)
#include "AppServicesTest.moc"
