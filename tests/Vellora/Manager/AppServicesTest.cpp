#include "Manager/AppServices.h"
#include "Navigation/ManagerTab.h"
#include "Navigation/MeetingRange.h"
#include "Manager/Sidebar.h"
#include "Todos/TodoStore.h"
#include "ManagerRig.h"

#include "Inspirations/InspirationStore.h"
#include "Universe/UniverseStore.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<vellora::ManagerTab>)

// The hub's navigation state: the history rule, going back and opening
// minutes. Pages only write this state, so its rules are the window's rules.
class AppServicesTest : public QObject {
    Q_OBJECT
private slots:
    void startsOnTheWeekOfMeetings();
    void tabTexts();
    void historyRule_data();
    void historyRule();
    void historyKeepsTheLastThirty();
    void goBackWalksTheHistoryWithoutAddingToIt();
    void openNoteReplacesRecordAndMode();
    void writeNoteWithoutMinutesShowsTheMinutesPage();
    void writeNoteOpensTheNewestLinkedMinutesOrMakesOne();
    void todoStoreFollowsTheMinutesFolder();
    void ideasJoinTheSourcesAndFollowTheFolder();
};

namespace {

ManagerTab tabNamed(char c)
{
    switch (c) {
    case 'm': return ManagerTab::meetings;
    case 'n': return ManagerTab::notes;
    case 't': return ManagerTab::todos;
    case 'i': return ManagerTab::inspirations;
    case 'd': return ManagerTab::duo;
    case 'u': return ManagerTab::universe;
    case 's': return ManagerTab::settings;
    default: return ManagerTab::help;
    }
}

// "mnt" → meetings, notes, todos.
QList<ManagerTab> tabs(const char *letters)
{
    QList<ManagerTab> list;
    for (const char *c = letters; *c; ++c)
        list.append(tabNamed(*c));
    return list;
}

} // namespace

void AppServicesTest::startsOnTheWeekOfMeetings()
{
    test::ManagerRig rig;
    AppServices &hub = *rig.services;
    QCOMPARE(hub.tab(), ManagerTab::meetings);
    QVERIFY(hub.history().isEmpty());
    QVERIFY(!hub.showSettings());
    QCOMPARE(hub.meetingRange(), MeetingRange::week);
    QCOMPARE(rawValue(hub.meetingRange()), u"7 天"_s);
    QVERIFY(!hub.openNoteID());
    QVERIFY(!hub.editOpenNote());
    QVERIFY(!hub.focusInspiration());
    // No stores yet: every optional store is absent, and so are their counts.
    QVERIFY(!hub.notes() && !hub.todos() && !hub.inspirations() && !hub.duo() && !hub.universe());
    QVERIFY(hub.articleSources().isEmpty());
    // The developer modes reach the state through the property system.
    QVERIFY(hub.setProperty("tab", QVariant::fromValue(ManagerTab::help)));
    QCOMPARE(hub.tab(), ManagerTab::help);
}

void AppServicesTest::tabTexts()
{
    QCOMPARE(allManagerTabs().size(), 8);
    QStringList titles;
    for (ManagerTab tab : allManagerTabs()) {
        titles.append(title(tab));
        QCOMPARE(managerTabFromRawValue(rawValue(tab)), tab);
    }
    QCOMPARE(titles, (QStringList{u"会议日程"_s, u"会议纪要"_s, u"待办清单"_s, u"灵感日记"_s, u"Duo 笔记"_s,
                                  u"我的宇宙"_s, u"设置"_s, u"使用帮助"_s}));
    QCOMPARE(icon(ManagerTab::universe), u"circle.hexagongrid"_s);
    QCOMPARE(rawValue(ManagerTab::inspirations), u"inspirations"_s);
    QCOMPARE(managerTabFromRawValue(u"Notes"_s), std::nullopt);
    QCOMPARE(managerTabFromRawValue(QString()), std::nullopt);
    QCOMPARE(meetingRangeFromRawValue(u"30 天"_s), MeetingRange::month);
    QCOMPARE(meetingRangeFromRawValue(u"30天"_s), std::nullopt);
}

void AppServicesTest::historyRule_data()
{
    QTest::addColumn<QString>("writes");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("history");
    QTest::addColumn<int>("changes");
    QTest::newRow("one page") << u"n"_s << u"n"_s << u"m"_s << 1;
    QTest::newRow("same page twice") << u"nn"_s << u"n"_s << u"m"_s << 1;
    QTest::newRow("current page") << u"m"_s << u"m"_s << u""_s << 0;
    QTest::newRow("there and back") << u"ntm"_s << u"m"_s << u"mnt"_s << 3;
    // The overlay is not a page of the hub's making, but a raw write still
    // counts as one.
    QTest::newRow("raw settings") << u"s"_s << u"s"_s << u"m"_s << 1;
}

void AppServicesTest::historyRule()
{
    QFETCH(QString, writes);
    QFETCH(QString, tab);
    QFETCH(QString, history);
    QFETCH(int, changes);
    test::ManagerRig rig;
    AppServices &hub = *rig.services;
    QSignalSpy changed(&hub, &AppServices::tabChanged);
    for (QChar c : writes)
        hub.setTab(tabNamed(char(c.unicode())));
    QCOMPARE(hub.tab(), tabNamed(char(tab.at(0).unicode())));
    QCOMPARE(hub.history(), tabs(history.toLatin1().constData()));
    QCOMPARE(changed.count(), changes);
}

void AppServicesTest::historyKeepsTheLastThirty()
{
    test::ManagerRig rig;
    AppServices &hub = *rig.services;
    // 31 changes alternating notes and todos after meetings: the first page
    // left (meetings) falls out.
    for (int i = 0; i < 31; ++i)
        hub.setTab(i % 2 ? ManagerTab::todos : ManagerTab::notes);
    QCOMPARE(hub.history().size(), AppServices::historyLimit);
    QCOMPARE(hub.history().first(), ManagerTab::notes);
    QCOMPARE(hub.history().last(), ManagerTab::todos);
    QCOMPARE(hub.tab(), ManagerTab::notes);
}

void AppServicesTest::goBackWalksTheHistoryWithoutAddingToIt()
{
    test::ManagerRig rig;
    AppServices &hub = *rig.services;
    QVERIFY(!hub.goBack());
    QCOMPARE(hub.tab(), ManagerTab::meetings);

    hub.setTab(ManagerTab::notes);
    hub.setTab(ManagerTab::todos);
    hub.setShowSettings(true);
    hub.openNote(u"a"_s, true);
    hub.setTab(ManagerTab::todos);
    QCOMPARE(hub.history(), tabs("mnt" "n"));

    QVERIFY(hub.goBack());
    QCOMPARE(hub.tab(), ManagerTab::notes);
    QVERIFY(hub.goBack());
    QCOMPARE(hub.tab(), ManagerTab::todos);
    QVERIFY(hub.goBack());
    QCOMPARE(hub.tab(), ManagerTab::notes);
    QVERIFY(hub.goBack());
    QCOMPARE(hub.tab(), ManagerTab::meetings);
    QVERIFY(hub.history().isEmpty());
    QVERIFY(!hub.goBack());
    // Going back leaves the overlay and the open record alone.
    QVERIFY(hub.showSettings());
    QCOMPARE(hub.openNoteID(), u"a"_s);
    QVERIFY(hub.editOpenNote());
    // A normal write afterwards records again.
    hub.setTab(ManagerTab::help);
    QCOMPARE(hub.history(), tabs("m"));
}

void AppServicesTest::openNoteReplacesRecordAndMode()
{
    test::ManagerRig rig;
    AppServices &hub = *rig.services;
    hub.setShowSettings(true);
    hub.openNote(u"first"_s, false);
    QCOMPARE(hub.tab(), ManagerTab::notes);
    QCOMPARE(hub.history(), tabs("m"));
    QCOMPARE(hub.openNoteID(), u"first"_s);
    QVERIFY(!hub.editOpenNote());
    QVERIFY(hub.showSettings());

    // Already on the minutes page: no history entry, but the record and the
    // mode change, the mode first so a page built for the new id reads it.
    QStringList order;
    connect(&hub, &AppServices::editOpenNoteChanged, [&] { order.append(u"edit"_s); });
    connect(&hub, &AppServices::openNoteIDChanged, [&] {
        order.append(u"id"_s + (hub.editOpenNote() ? u"+edit"_s : u""_s));
    });
    hub.openNote(u"second"_s, true);
    QCOMPARE(hub.history(), tabs("m"));
    QCOMPARE(hub.openNoteID(), u"second"_s);
    QVERIFY(hub.editOpenNote());
    QCOMPARE(order, (QStringList{u"edit"_s, u"id+edit"_s}));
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
    QCOMPARE(hub.linkedNoteCount(*event), 0);
    hub.writeNote(event);
    QCOMPARE(hub.tab(), ManagerTab::notes);
    QVERIFY(!hub.openNoteID());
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
    QCOMPARE(hub.linkedNoteCount(*review), 2);
    const QString first = rig.notes->notes(*review).first().id;
    hub.writeNote(review);
    QCOMPARE(hub.tab(), ManagerTab::notes);
    QCOMPARE(hub.openNoteID(), first);
    QVERIFY(!hub.editOpenNote());

    // None yet: one is made for it and opens to be written.
    QCOMPARE(hub.linkedNoteCount(*weekly), 0);
    hub.writeNote(weekly);
    QCOMPARE(hub.linkedNoteCount(*weekly), 1);
    QCOMPARE(hub.openNoteID(), rig.notes->notes(*weekly).first().id);
    QVERIFY(hub.editOpenNote());
    QCOMPARE(hub.history(), tabs("m"));

    // Every record is offered to the article writer under its prefixed id.
    QStringList ids;
    for (const auto &source : hub.articleSources()) {
        ids.append(source.id);
        QCOMPARE(source.kind, u"会议纪要"_s);
    }
    QCOMPARE(ids.size(), 3);
    QVERIFY(ids.contains(u"note:"_s + *hub.openNoteID()));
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
    todos->setDrafts({halvero::TodoDraft(u"买票"_s, halvero::TodoOwner::me, std::nullopt, std::nullopt, false,
                                         std::nullopt)});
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
