#include "Navigation/Navigation.h"
#include "Navigation/ManagerTab.h"
#include "Navigation/MeetingRange.h"

#include <QSignalSpy>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<vellora::ManagerTab>)

// The window's navigation state: the history rule, going back and opening
// minutes. Pages only write this state, so its rules are the window's rules.
class NavigationTest : public QObject {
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
};

namespace {

ManagerTab tabNamed(char c)
{
    switch (c) {
    case 'm':
        return ManagerTab::meetings;
    case 'n':
        return ManagerTab::notes;
    case 't':
        return ManagerTab::todos;
    case 'i':
        return ManagerTab::inspirations;
    case 'd':
        return ManagerTab::duo;
    case 'u':
        return ManagerTab::universe;
    case 's':
        return ManagerTab::settings;
    default:
        return ManagerTab::help;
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

void NavigationTest::startsOnTheWeekOfMeetings()
{
    Navigation nav;
    QCOMPARE(nav.tab(), ManagerTab::meetings);
    QVERIFY(nav.history().isEmpty());
    QVERIFY(!nav.showSettings());
    QCOMPARE(nav.meetingRange(), MeetingRange::week);
    QCOMPARE(rawValue(nav.meetingRange()), u"7 天"_s);
    QVERIFY(!nav.openNoteID());
    QVERIFY(!nav.editOpenNote());
    QVERIFY(!nav.focusInspiration());
    // The developer modes reach the state through the property system.
    QVERIFY(nav.setProperty("tab", QVariant::fromValue(ManagerTab::help)));
    QCOMPARE(nav.tab(), ManagerTab::help);
}

void NavigationTest::tabTexts()
{
    QCOMPARE(allManagerTabs().size(), 8);
    QStringList titles;
    for (ManagerTab tab : allManagerTabs()) {
        titles.append(title(tab));
        QCOMPARE(managerTabFromRawValue(rawValue(tab)), tab);
    }
    QCOMPARE(titles,
             (QStringList{u"会议日程"_s, u"会议纪要"_s, u"待办清单"_s, u"灵感日记"_s, u"Duo 笔记"_s, u"我的宇宙"_s,
                          u"设置"_s, u"使用帮助"_s}));
    QCOMPARE(icon(ManagerTab::universe), u"circle.hexagongrid"_s);
    QCOMPARE(rawValue(ManagerTab::inspirations), u"inspirations"_s);
    QCOMPARE(managerTabFromRawValue(u"Notes"_s), std::nullopt);
    QCOMPARE(managerTabFromRawValue(QString()), std::nullopt);
    QCOMPARE(meetingRangeFromRawValue(u"30 天"_s), MeetingRange::month);
    QCOMPARE(meetingRangeFromRawValue(u"30天"_s), std::nullopt);
}

void NavigationTest::historyRule_data()
{
    QTest::addColumn<QString>("writes");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("history");
    QTest::addColumn<int>("changes");
    QTest::newRow("one page") << u"n"_s << u"n"_s << u"m"_s << 1;
    QTest::newRow("same page twice") << u"nn"_s << u"n"_s << u"m"_s << 1;
    QTest::newRow("current page") << u"m"_s << u"m"_s << u""_s << 0;
    QTest::newRow("there and back") << u"ntm"_s << u"m"_s << u"mnt"_s << 3;
    // The overlay is not a page of the window's making, but a raw write
    // still counts as one.
    QTest::newRow("raw settings") << u"s"_s << u"s"_s << u"m"_s << 1;
}

void NavigationTest::historyRule()
{
    QFETCH(QString, writes);
    QFETCH(QString, tab);
    QFETCH(QString, history);
    QFETCH(int, changes);
    Navigation nav;
    QSignalSpy changed(&nav, &Navigation::tabChanged);
    for (QChar c : writes)
        nav.setTab(tabNamed(char(c.unicode())));
    QCOMPARE(nav.tab(), tabNamed(char(tab.at(0).unicode())));
    QCOMPARE(nav.history(), tabs(history.toLatin1().constData()));
    QCOMPARE(changed.count(), changes);
}

void NavigationTest::historyKeepsTheLastThirty()
{
    Navigation nav;
    // 31 changes alternating notes and todos after meetings: the first page
    // left (meetings) falls out.
    for (int i = 0; i < 31; ++i)
        nav.setTab(i % 2 ? ManagerTab::todos : ManagerTab::notes);
    QCOMPARE(nav.history().size(), Navigation::historyLimit);
    QCOMPARE(nav.history().first(), ManagerTab::notes);
    QCOMPARE(nav.history().last(), ManagerTab::todos);
    QCOMPARE(nav.tab(), ManagerTab::notes);
}

void NavigationTest::goBackWalksTheHistoryWithoutAddingToIt()
{
    Navigation nav;
    QVERIFY(!nav.goBack());
    QCOMPARE(nav.tab(), ManagerTab::meetings);

    nav.setTab(ManagerTab::notes);
    nav.setTab(ManagerTab::todos);
    nav.setShowSettings(true);
    nav.openNote(u"a"_s, true);
    nav.setTab(ManagerTab::todos);
    QCOMPARE(nav.history(),
             tabs("mnt"
                  "n"));

    QVERIFY(nav.goBack());
    QCOMPARE(nav.tab(), ManagerTab::notes);
    QVERIFY(nav.goBack());
    QCOMPARE(nav.tab(), ManagerTab::todos);
    QVERIFY(nav.goBack());
    QCOMPARE(nav.tab(), ManagerTab::notes);
    QVERIFY(nav.goBack());
    QCOMPARE(nav.tab(), ManagerTab::meetings);
    QVERIFY(nav.history().isEmpty());
    QVERIFY(!nav.goBack());
    // Going back leaves the overlay and the open record alone.
    QVERIFY(nav.showSettings());
    QCOMPARE(nav.openNoteID(), u"a"_s);
    QVERIFY(nav.editOpenNote());
    // A normal write afterwards records again.
    nav.setTab(ManagerTab::help);
    QCOMPARE(nav.history(), tabs("m"));
}

void NavigationTest::openNoteReplacesRecordAndMode()
{
    Navigation nav;
    nav.setShowSettings(true);
    nav.openNote(u"first"_s, false);
    QCOMPARE(nav.tab(), ManagerTab::notes);
    QCOMPARE(nav.history(), tabs("m"));
    QCOMPARE(nav.openNoteID(), u"first"_s);
    QVERIFY(!nav.editOpenNote());
    QVERIFY(nav.showSettings());

    // Already on the minutes page: no history entry, but the record and the
    // mode change, the mode first so a page built for the new id reads it.
    QStringList order;
    connect(&nav, &Navigation::editOpenNoteChanged, [&] { order.append(u"edit"_s); });
    connect(&nav, &Navigation::openNoteIDChanged,
            [&] { order.append(u"id"_s + (nav.editOpenNote() ? u"+edit"_s : u""_s)); });
    nav.openNote(u"second"_s, true);
    QCOMPARE(nav.history(), tabs("m"));
    QCOMPARE(nav.openNoteID(), u"second"_s);
    QVERIFY(nav.editOpenNote());
    QCOMPARE(order, (QStringList{u"edit"_s, u"id+edit"_s}));
}

// Until a minutes store takes the hook over, writing minutes for a meeting
// can only show the minutes page.
void NavigationTest::writeNoteWithoutMinutesShowsTheMinutesPage()
{
    Navigation nav;
    nav.writeNote(nullptr);
    QCOMPARE(nav.tab(), ManagerTab::notes);
    QCOMPARE(nav.history(), tabs("m"));
    QVERIFY(!nav.openNoteID());
}

QTEST_MAIN(NavigationTest)
#include "NavigationTest.moc"
