/*
 * Drives the window's content and its two standalone parts, the sidebar and the footer, against a
 * ManagerRig, whose fake calendar, settings and network flag the tests change by hand. Navigation
 * state in the services hub is the meeting point: a test writes a tab or the overlay flag there,
 * or clicks a widget that does, then reads back the page, the layer, the row selection or the
 * history. A new rig per test or data row keeps that state from leaking between them. In each test
 * the rig is declared before the widgets, so it is destroyed after the widgets that refer to it.
 */
#include "Manager/ManagerRoot.h"
#include "Inspirations/InspirationStore.h"
#include "Manager/AppServices.h"
#include "Manager/PlaceholderPage.h"
#include "Manager/SettingsLayer.h"
#include "Manager/Sidebar.h"
#include "Manager/StatusFooter.h"
#include "ManagerRig.h"
#include "Meetings/MeetingsView.h"
#include "Support/Appearance.h"

#include <QPointer>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// The window's content: which page shows, the overlay above it, the sidebar
// rows that navigate and the footer that reports.
class ManagerRootTest : public QObject {
    Q_OBJECT
private slots:
    // Set once for the whole run. The tests read visibility and the presence of the panel straight
    // after a change, with no wait for an animation to end.
    void initTestCase() { Motion::setReduced(true); }
    void reselectedTabBuildsAFreshPage();
    void rawSettingsTabShowsHelp();
    void backdropClickClosesOverlayAndReachesNothingBelow();
    void escapeClosesOverlay();
    void panelShrinksWithTheWindow();
    void sidebarActions_data();
    void sidebarActions();
    void selectionFollowsOverlayAndBadgesStayEmpty();
    void minutesCountFollowsTheStore();
    void footer_data();
    void footer();
};

// The page is held in a QPointer, which turns null when the widget is destroyed. That lets the
// test tell a page that is merely hidden from one that is gone.
void ManagerRootTest::reselectedTabBuildsAFreshPage()
{
    test::ManagerRig rig;
    ManagerRoot root(*rig.services);
    root.resize(1060, 720);
    QPointer<QWidget> meetings = root.page();
    QVERIFY(qobject_cast<MeetingsView *>(meetings.data()));

    // An unchanged tab keeps its page (and its state).
    rig.services->navigation.setTab(ManagerTab::meetings);
    QCOMPARE(root.page(), meetings.data());

    // The old page leaves the window at once and is gone once the event
    // loop is back: the change may have come from one of its own signals.
    rig.services->navigation.setTab(ManagerTab::todos);
    // Still alive here: the pointer is set while the page is already hidden and, on the next line,
    // out of the card's layout.
    QVERIFY(meetings && meetings->isHidden());
    QCOMPARE(root.pageCard()->layout()->indexOf(meetings), -1);
    // No event loop runs inside this test, so the deferred deletes have to be delivered by hand
    // before the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!meetings);
    QCOMPARE(static_cast<PlaceholderPage *>(root.page())->tab(), ManagerTab::todos);
    rig.services->navigation.setTab(ManagerTab::meetings);
    QVERIFY(root.page() && root.page() != meetings.data());
    QCOMPARE(root.page()->parentWidget(), root.pageCard());
}

// Settings is normally an overlay flag, not a page. Here the tab itself is set to settings, past
// the flag, and the content must still have a page to show: the same one as for help. The class is
// compared by its meta-object name, so the header of HelpView is not needed.
void ManagerRootTest::rawSettingsTabShowsHelp()
{
    test::ManagerRig rig;
    ManagerRoot root(*rig.services);
    rig.services->navigation.setTab(ManagerTab::settings);
    QCOMPARE(root.page()->metaObject()->className(), "vellora::HelpView");
    rig.services->navigation.setTab(ManagerTab::help);
    QCOMPARE(root.page()->metaObject()->className(), "vellora::HelpView");
}

void ManagerRootTest::backdropClickClosesOverlayAndReachesNothingBelow()
{
    test::ManagerRig rig;
    ManagerRoot root(*rig.services);
    root.resize(1060, 720);
    root.show();
    // A child widget reports itself visible only when its window is shown, so the checks on the
    // layer and its panel need the root on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QVERIFY(!root.settingsLayer()->isVisible());

    rig.services->navigation.setShowSettings(true);
    SettingsLayer *layer = root.settingsLayer();
    QVERIFY(layer->isVisible());
    QVERIFY(layer->panel() && layer->panel()->isVisible());
    // The layer covers the whole root from its origin, so a point in root coordinates is also a
    // point in layer coordinates. The clicks below rely on that.
    QCOMPARE(layer->geometry(), root.rect());

    // A click inside the panel leaves it open.
    QTest::mouseClick(layer, Qt::LeftButton, {}, layer->panelRect().center());
    QVERIFY(rig.services->navigation.showSettings());

    // Right over the todos row of the sidebar, but on the dimmed backdrop.
    SidebarItem *todos = root.sidebar()->item(ManagerTab::todos);
    // Twelve pixels in from the row's left edge and halfway down it, expressed in root
    // coordinates.
    const QPoint overRow = todos->mapTo(&root, QPoint(12, todos->height() / 2));
    QVERIFY(!layer->panelRect().contains(overRow));
    // QTest sends the click straight to the widget it is given, so the click alone would not show
    // what lies on top. This check does: at that point a real click would land on the layer.
    QCOMPARE(root.childAt(overRow), layer);
    QTest::mouseClick(layer, Qt::LeftButton, {}, overRow);
    QVERIFY(!rig.services->navigation.showSettings());
    QCOMPARE(rig.services->navigation.tab(), ManagerTab::meetings);
    QVERIFY(rig.services->navigation.history().isEmpty());
    QVERIFY(!layer->isVisible());
    // Closing drops the panel instead of keeping it hidden, so a pointer to it must not be held
    // across a close.
    QVERIFY(!layer->panel());

    // Opened again, the panel is a new one.
    rig.services->navigation.setShowSettings(true);
    QVERIFY(layer->panel());
}

void ManagerRootTest::escapeClosesOverlay()
{
    test::ManagerRig rig;
    ManagerRoot root(*rig.services);
    root.resize(1060, 720);
    root.show();
    root.activateWindow();
    // Qt matches window shortcuts only in an active window, so exposure alone is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(&root));
    rig.services->navigation.setShowSettings(true);
    // The key goes to the sidebar and not to the layer: Escape has to close the overlay even when
    // the widget that receives it lies beneath.
    QTest::keyClick(root.sidebar(), Qt::Key_Escape);
    QVERIFY(!rig.services->navigation.showSettings());
    // Without the overlay the key does nothing.
    rig.services->navigation.setTab(ManagerTab::help);
    QTest::keyClick(root.sidebar(), Qt::Key_Escape);
    // Escape must not act as "back" either: the tab stays on help although meetings was shown
    // before it.
    QCOMPARE(rig.services->navigation.tab(), ManagerTab::help);
}

// The overlay is opened before the window has its size, so the panel has to follow later resizes.
// At 820 by 560 it gets 820 - 80 = 740 by 560 - 72 = 488. At 1400 by 1000 it stops at 900 by 760
// and is centred: (1400 - 900) / 2 = 250 and (1000 - 760) / 2 = 120.
void ManagerRootTest::panelShrinksWithTheWindow()
{
    test::ManagerRig rig;
    ManagerRoot root(*rig.services);
    rig.services->navigation.setShowSettings(true);
    root.resize(820, 560);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QCOMPARE(root.settingsLayer()->panelRect().size(), QSize(740, 488));
    // The panel widget must really take the size that panelRect() computes.
    QCOMPARE(root.settingsLayer()->panel()->size(), QSize(740, 488));
    root.resize(1400, 1000);
    QCOMPARE(root.settingsLayer()->panelRect(), QRect(250, 120, 900, 760));
}

void ManagerRootTest::sidebarActions_data()
{
    QTest::addColumn<QString>("start"); // tab before the click
    QTest::addColumn<bool>("overlay");  // overlay shown before
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("tab"); // tab after
    QTest::addColumn<bool>("overlayAfter");
    QTest::addColumn<bool>("recordStays"); // openNoteID kept
    // Entries added by the click, not the length of the history.
    QTest::addColumn<int>("history");
    QTest::newRow("another page") << u"meetings"_s << false << u"todos"_s << u"todos"_s << false << true << 1;
    QTest::newRow("settings opens the overlay")
        << u"todos"_s << false << u"settings"_s << u"todos"_s << true << true << 0;
    // A second click on the minutes row clears the open record without changing the tab, so
    // nothing is added to the history. Coming from another page, as in the next row, the same
    // click keeps the record.
    QTest::newRow("minutes again: back to the list")
        << u"notes"_s << false << u"notes"_s << u"notes"_s << false << false << 0;
    QTest::newRow("minutes from elsewhere: the record stays")
        << u"meetings"_s << false << u"notes"_s << u"notes"_s << false << true << 1;
    // The overlay is not closed by the rows beneath it: it takes the clicks.
    QTest::newRow("page under overlay") << u"meetings"_s << true << u"help"_s << u"help"_s << true << true << 1;
}

// Uses a Sidebar without the rest of the window, so what is checked is what a row does to the
// navigation state by itself.
void ManagerRootTest::sidebarActions()
{
    QFETCH(QString, start);
    QFETCH(bool, overlay);
    QFETCH(QString, click);
    QFETCH(QString, tab);
    QFETCH(bool, overlayAfter);
    QFETCH(bool, recordStays);
    QFETCH(int, history);
    test::ManagerRig rig;
    AppServices &hub = *rig.services;
    Sidebar sidebar(hub);
    // The rig has no minutes store, so this id belongs to no record. What counts is whether it is
    // still set after the click.
    hub.navigation.setOpenNoteID(u"n1"_s);
    // The optional is dereferenced without a check: the start and click columns must hold valid
    // raw tab names.
    hub.navigation.setTab(*managerTabFromRawValue(start));
    hub.navigation.setShowSettings(overlay);
    // Taken after the setup, because moving to the start tab can add an entry of its own. The test
    // compares the difference.
    const int before = int(hub.navigation.history().size());
    sidebar.item(*managerTabFromRawValue(click))->click();
    QCOMPARE(rawValue(hub.navigation.tab()), tab);
    QCOMPARE(hub.navigation.showSettings(), overlayAfter);
    QCOMPARE(hub.navigation.openNoteID().has_value(), recordStays);
    QCOMPARE(int(hub.navigation.history().size()) - before, history);
}

void ManagerRootTest::selectionFollowsOverlayAndBadgesStayEmpty()
{
    test::ManagerRig rig;
    AppServices &hub = *rig.services;
    Sidebar sidebar(hub);
    // Collects the names of the selected rows, so comparing with a list of one name also proves
    // that no other row is selected.
    const auto selected = [&] {
        QStringList names;
        for (ManagerTab tab : allManagerTabs())
            if (sidebar.item(tab)->selected())
                names.append(rawValue(tab));
        return names;
    };
    QCOMPARE(selected(), QStringList{u"meetings"_s});
    hub.navigation.setShowSettings(true);
    QCOMPARE(selected(), QStringList{u"settings"_s});
    // The tab changes under the overlay while the settings row stays selected. Once the overlay
    // closes, the selection goes to duo, the current tab, and not back to meetings, which was
    // current when the overlay opened.
    hub.navigation.setTab(ManagerTab::duo);
    QCOMPARE(selected(), QStringList{u"settings"_s});
    hub.navigation.setShowSettings(false);
    QCOMPARE(selected(), QStringList{u"duo"_s});
    // No stores: no counts on any row.
    for (ManagerTab tab : allManagerTabs())
        QVERIFY(!sidebar.item(tab)->badge());
    // A count of zero is shown as no badge at all, so badge() is empty and not 0.
    sidebar.item(ManagerTab::notes)->setBadge(0);
    QVERIFY(!sidebar.item(ManagerTab::notes)->badge());
}

// The rig is asked for a minutes store here. The sidebar is built while that store is empty, so
// the counts must arrive through change notices, without a new sidebar.
void ManagerRootTest::minutesCountFollowsTheStore()
{
    test::ManagerRig rig(true);
    Sidebar sidebar(*rig.services);
    QVERIFY(!sidebar.item(ManagerTab::notes)->badge());
    QVERIFY(rig.notes->create(u"周会纪要"_s, QDateTime(QDate(2026, 3, 2), QTime(10, 0))));
    QCOMPARE(sidebar.item(ManagerTab::notes)->badge(), 1);
    QVERIFY(rig.notes->create(u"评审纪要"_s, QDateTime(QDate(2026, 3, 3), QTime(10, 0))));
    QCOMPARE(sidebar.item(ManagerTab::notes)->badge(), 2);
    QVERIFY(!sidebar.item(ManagerTab::todos)->badge());

    // Ideas count for the month they were had in, this month only.
    InspirationStore &ideas = *rig.services->inspirations();
    QVERIFY(!sidebar.item(ManagerTab::inspirations)->badge());
    int stored = 0;
    // Read once, so both ideas are placed relative to the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    ideas.capture(u"周末去海边"_s, std::nullopt, std::nullopt, std::nullopt, now, [&] { ++stored; });
    // One year back is the same month of another year. A count that compared the month number
    // alone would give 2 here instead of 1.
    ideas.capture(u"去年的想法"_s, std::nullopt, std::nullopt, std::nullopt, now.addYears(-1), [&] { ++stored; });
    // The captures report through callbacks. Waiting for both keeps the check from passing just
    // because the second idea has not arrived yet.
    QVERIFY(QTest::qWaitFor([&] { return stored == 2; }));
    QCOMPARE(sidebar.item(ManagerTab::inspirations)->badge(), 1);
}

// The rows fix an order of choice. Local-only mode gives the offline rules whatever else is there.
// Otherwise the configured model is used with a key and a network, or with a server on this
// machine. Failing that, the on-device model is used when available, and last the offline rules.
// The ok flag is true just for the configured model; the on-device model counts as a fallback too.
void ManagerRootTest::footer_data()
{
    QTest::addColumn<bool>("localOnly");
    QTest::addColumn<bool>("key");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("onDevice");
    QTest::addColumn<QString>("parser");
    QTest::addColumn<bool>("parserOk");
    QTest::addColumn<QString>("baseURL"); // empty: the default cloud endpoint
    QTest::newRow("auto, key, online") << false << true << true << false << u"解析：deepseek-chat"_s << true
                                       << QString();
    QTest::newRow("local only wins") << true << true << true << true << u"解析：离线规则"_s << false << QString();
    QTest::newRow("key offline, on-device usable")
        << false << true << false << true << u"解析：端侧模型"_s << false << QString();
    QTest::newRow("key offline") << false << true << false << false << u"解析：离线规则"_s << false << QString();
    QTest::newRow("no key online") << false << false << true << false << u"解析：离线规则"_s << false << QString();
    QTest::newRow("no key, on-device usable")
        << false << false << true << true << u"解析：端侧模型"_s << false << QString();
    // A server on this machine is used without a key and without the network.
    QTest::newRow("local server, no key, offline")
        << false << false << false << false << u"解析：deepseek-chat"_s << true << u"http://127.0.0.1:11434/v1"_s;
    // Local-only mode beats even a server on this machine.
    QTest::newRow("local server, local only")
        << true << false << true << false << u"解析：离线规则"_s << false << u"http://localhost:11434/v1"_s;
}

void ManagerRootTest::footer()
{
    QFETCH(bool, localOnly);
    QFETCH(bool, key);
    QFETCH(bool, online);
    QFETCH(bool, onDevice);
    QFETCH(QString, parser);
    QFETCH(bool, parserOk);
    QFETCH(QString, baseURL);
    test::ManagerRig rig;
    rig.settings->setLlmModel(u"deepseek-chat"_s);
    rig.settings->setParseMode(localOnly ? ParseMode::localOnly : ParseMode::automatic);
    rig.onDevice.state = onDevice ? OnDeviceLLM::Availability::available : OnDeviceLLM::Availability::unavailable;
    // The model name, parse mode and on-device state are in place before the footer exists. The
    // key, server address, network and calendar status are set afterwards.
    StatusFooter footer(*rig.settings, rig.network, *rig.calendar, &rig.onDevice);
    // Every state arrives after the footer was built: it must follow.
    rig.settings->setAPIKey(key ? u"sk-test"_s : QString());
    if (!baseURL.isEmpty())
        rig.settings->setLlmBaseURL(baseURL);
    // The rig's monitor is constructed with false, so the online rows test a real change of state.
    rig.network.apply(online ? QNetworkInformation::Reachability::Online
                             : QNetworkInformation::Reachability::Disconnected);
    rig.calendar->refreshStatus();
    const QList<StatusFooter::Row> rows = footer.shown();
    // The order of the rows is part of the check: network, parser, calendar.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], (StatusFooter::Row{online ? u"网络已连接"_s : u"离线模式"_s, online}));
    QCOMPARE(rows[1], (StatusFooter::Row{parser, parserOk}));
    QCOMPARE(rows[2], (StatusFooter::Row{u"日历已授权"_s, true}));

    // Access is withdrawn in the store and then refreshed, so the footer that is already built has
    // to turn its third row.
    rig.store.status = CalendarStore::AuthorizationStatus::Denied;
    rig.calendar->refreshStatus();
    QCOMPARE(footer.shown()[2], (StatusFooter::Row{u"日历未授权"_s, false}));
}

// Supplies main() with the application object. The moc include after it is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ManagerRootTest)
#include "ManagerRootTest.moc"
