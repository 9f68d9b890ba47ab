/*
 * Checks that controls in the settings panel write to the settings file at once, that cards follow
 * changes in calendars and permissions, and that the navigation column follows the page. Each test
 * builds a SettingsView from a ManagerRig, acts on its menus, switches and navigation items, and
 * reads back labels, stored values or the current section. The following is tested with a clock
 * moved by hand: a click or a step locks the selection for a moment, follow() is then given
 * section positions, and the time decides whether they count.
 */
#include "Settings/SettingsView.h"
#include "Manager/AppServices.h"
#include "Platform/Permissions.h"
#include "Services/CalendarService.h"
#include "Settings/SettingsCard.h"
#include "Settings/SettingsNavItem.h"
#include "Settings/SettingsSection.h"
#include "Support/Appearance.h"
#include "Support/AppNotifications.h"
#include "Support/SettingRow.h"
#include "Support/SmallSwitch.h"
#include "Support/StatusPill.h"
#include "Support/ThemedLabel.h"

#include "ManagerRig.h"

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(vellora::SettingsSection)
Q_DECLARE_METATYPE(vellora::SectionTops)

// The settings panel: controls that store at once, and the navigation
// column that follows the page.
class SettingsViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sectionTable();
    void sectionInView_data();
    void sectionInView();
    void controlsStoreAtOnce_data();
    void controlsStoreAtOnce();
    void footnoteFollowsTheCalendarChoice();
    void calendarMenuAndReminderLines();
    void clickLocksTheFollowingForAMoment();
    void remoteStepsStopAtTheEnds();
    void reactivationRebuildsThePermissions();
    void permissionRechecksSayWhatIsMissing();

private:
    // As a member of the test object it lasts for the whole run, so the config path set in
    // initTestCase() stays valid for every test.
    QTemporaryDir home;
};

namespace {

// A clock the test moves by hand.
struct ManualClock {
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    // The returned function keeps a pointer to this object, so the clock has to outlive the view
    // and stay where it is. The tests declare it before the view for that reason.
    SettingsView::Clock clock()
    {
        return [this] { return now; };
    }
};

// Counts the combo boxes in findChildren() order, not the visible rows, and gives null past the
// end. In the meetings section 0 is the default calendar, 1 the calendar choice, 2 the duration
// and 3 the alarm; adding a menu before one of them shifts these numbers.
QComboBox *menuOfRow(QWidget *card, int index)
{
    const QList<QComboBox *> menus = card->findChildren<QComboBox *>();
    return index < menus.size() ? menus.at(index) : nullptr;
}

// Picks an entry by its data, as a user would. setCurrentIndex() does not emit activated, which Qt
// keeps for user choices, so it is sent by hand once the new index is in place.
void choose(QComboBox *menu, const QVariant &value)
{
    const int index = menu->findData(value);
    QVERIFY(index >= 0);
    menu->setCurrentIndex(index);
    emit menu->activated(index);
}

} // namespace

void SettingsViewTest::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    Motion::setReduced(true);
}

void SettingsViewTest::sectionTable()
{
    QCOMPARE(SettingsSections::allCases.size(), 8);
    QStringList titles;
    for (SettingsSection section : SettingsSections::allCases) {
        // Each raw value has to lead back to its own section, which also means that no two
        // sections share one.
        QCOMPARE(SettingsSections::fromRawValue(SettingsSections::rawValue(section)), section);
        titles.append(SettingsSections::title(section));
    }
    QCOMPARE(titles,
             (QStringList{u"通用"_s, u"小球"_s, u"大模型"_s, u"会议"_s, u"语音"_s, u"遥控器"_s, u"权限"_s, u"关于"_s}));
    // A capital letter is enough to be refused, and an unknown name gives no section, not a
    // default one.
    QCOMPARE(SettingsSections::fromRawValue(u"General"_s), std::nullopt);
}

void SettingsViewTest::sectionInView_data()
{
    QTest::addColumn<SectionTops>("tops");
    QTest::addColumn<SettingsSection>("expected");
    // The line lies at 120: the last section whose top is at or above it is in view. Here 40
    // passes and 900 does not.
    QTest::newRow("at rest: general at 40")
        << SectionTops{{SettingsSection::general, 40}, {SettingsSection::ball, 900}} << SettingsSection::general;
    // The tops -800, -200 and 120 all pass and 121 misses by one, so the last of the three that
    // pass wins. A top exactly on the line counts.
    QTest::newRow("two above the line: the later one") << SectionTops{{SettingsSection::general, -800},
                                                                      {SettingsSection::ball, -200},
                                                                      {SettingsSection::model, 120},
                                                                      {SettingsSection::meetings, 121}}
                                                       << SettingsSection::model;
    QTest::newRow("none reported") << SectionTops{} << SettingsSection::general;
    // Voice at 10 passes and about at 500 does not; the sections missing from the map are passed
    // over.
    QTest::newRow("only a later one, missing ones skipped")
        << SectionTops{{SettingsSection::voice, 10}, {SettingsSection::about, 500}} << SettingsSection::voice;
}

void SettingsViewTest::sectionInView()
{
    QFETCH(SectionTops, tops);
    QFETCH(SettingsSection, expected);
    QCOMPARE(SettingsSections::inView(tops), expected);
}

void SettingsViewTest::controlsStoreAtOnce_data()
{
    QTest::addColumn<QString>("key");
    // The value expected in the settings file under that key, after the control has been used.
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("calendar choice") << u"calendarChoice"_s << QVariant(u"useDefault"_s);
    QTest::newRow("no alarm") << u"defaultAlarmMinutes"_s << QVariant(-1);
    // An empty id stands for following the system.
    QTest::newRow("system default calendar") << u"defaultCalendarID"_s << QVariant(QString());
    QTest::newRow("duration") << u"defaultDuration"_s << QVariant(90);
    // The calendar is muted and then unmuted, so what remains is the id that no calendar has.
    QTest::newRow("muted calendars keep unlisted ids") << u"mutedCalendarIDs"_s << QVariant(QStringList{u"gone"_s});
    QTest::newRow("ball colour") << u"ballColor"_s << QVariant(u"#2F6B5E"_s);
    QTest::newRow("ball visible") << u"ballVisible"_s << QVariant(false);
}

void SettingsViewTest::controlsStoreAtOnce()
{
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    test::ManagerRig rig;
    rig.store.addCalendar(StoreCalendar{u"work"_s, u"工作"_s, Qt::blue, true, u"本机"_s, {}});
    rig.calendar->reload();
    // Starts from a named calendar, so choosing the system entry later is a real change.
    rig.settings->setDefaultCalendarID(u"work"_s);
    rig.settings->setMutedCalendarIDs({u"gone"_s});
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);

    QWidget *meetings = view.sectionView(SettingsSection::meetings);
    if (key == u"calendarChoice"_s)
        choose(menuOfRow(meetings, 1), u"useDefault"_s);
    else if (key == u"defaultAlarmMinutes"_s)
        choose(menuOfRow(meetings, 3), -1);
    else if (key == u"defaultCalendarID"_s)
        choose(menuOfRow(meetings, 0), QString());
    else if (key == u"defaultDuration"_s)
        choose(menuOfRow(meetings, 2), 90);
    else if (key == u"mutedCalendarIDs"_s) {
        auto *line = meetings->findChild<QWidget *>(u"calendar:work"_s);
        QVERIFY(line);
        auto *toggle = line->findChild<SmallSwitch *>();
        // A checked switch means that the calendar is not muted, so the first click adds its id
        // and the second removes it.
        QVERIFY(toggle->isChecked());
        toggle->click();
        // The id without a calendar must survive, although the card has no line for it.
        QCOMPARE(rig.settings->mutedCalendarIDs(), (QSet<QString>{u"gone"_s, u"work"_s}));
        toggle->click();
    } else if (key == u"ballColor"_s) {
        const QList<QAbstractButton *> swatches =
            view.sectionView(SettingsSection::ball)->findChildren<QAbstractButton *>();
        // The swatches are told apart by their tooltip.
        const auto pine = std::find_if(swatches.begin(), swatches.end(),
                                       [](QAbstractButton *b) { return b->toolTip() == u"松绿"_s; });
        QVERIFY(pine != swatches.end());
        (*pine)->click();
    } else if (key == u"ballVisible"_s) {
        // The first switch of the general card.
        view.sectionView(SettingsSection::general)->findChild<SmallSwitch *>()->click();
    }

    // A second QSettings on the same file looks past the view and the rig's own object. Qt shares
    // unsaved changes between such objects within a process, so no sync() is needed first.
    QSettings reread(rig.settings->preferences().fileName(), QSettings::IniFormat);
    QVariant stored = reread.value(key);
    // The ids come from a set, which has no fixed order, so they are sorted before comparing.
    if (key == u"mutedCalendarIDs"_s) {
        QStringList ids = stored.toStringList();
        ids.sort();
        stored = ids;
    }
    // An INI file can hand numbers and booleans back as strings, so both sides are converted
    // before they are compared.
    if (expected.typeId() == QMetaType::Int)
        QCOMPARE(stored.toInt(), expected.toInt());
    else if (expected.typeId() == QMetaType::Bool)
        QCOMPARE(stored.toBool(), expected.toBool());
    else
        QCOMPARE(stored, expected);
}

void SettingsViewTest::footnoteFollowsTheCalendarChoice()
{
    test::ManagerRig rig;
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    SettingsCard *card = view.defaultsCardView();
    // The rig starts out in the mode that asks for a calendar, so its footnote is the first one
    // seen.
    QCOMPARE(card->footnoteLabel()->text(), u"询问时默认日历排在第一个并预选，回答“好”或“默认”即可"_s);
    choose(menuOfRow(card, 1), u"useDefault"_s);
    QCOMPARE(card->footnoteLabel()->text(), u"指令里没说日历时直接放进默认日历，不再询问"_s);
    QCOMPARE(rig.settings->calendarChoice(), CalendarChoice::useDefault);
    // Durations read as the formatter writes them.
    QComboBox *lengths = menuOfRow(card, 2);
    // Entries are found by their minutes: 90 reads as one hour and thirty minutes, while 60 leaves
    // the minutes out.
    QCOMPARE(lengths->itemText(lengths->findData(90)), u"1 小时 30 分钟"_s);
    QCOMPARE(lengths->itemText(lengths->findData(60)), u"1 小时"_s);
}

void SettingsViewTest::calendarMenuAndReminderLines()
{
    test::ManagerRig rig;
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    // Without calendars: only the default entry and the two switches.
    QCOMPARE(menuOfRow(view.defaultsCardView(), 0)->count(), 1);
    QCOMPARE(menuOfRow(view.defaultsCardView(), 0)->itemText(0), u"跟随系统"_s);
    QVERIFY(!view.reminderCardView()->findChild<QWidget *>(u"calendar:work"_s));

    // A calendar that appears shows at once in both cards.
    rig.store.addCalendar(StoreCalendar{u"work"_s, u"工作"_s, Qt::red, true, u"本机"_s, {}});
    rig.store.defaultCalendarId = u"work"_s;
    // The store's change reaches the view through this reload; the view itself is neither rebuilt
    // nor told.
    rig.calendar->reload();
    // Looked up again after the reload, so the check does not depend on the earlier menu object
    // still being there.
    QComboBox *calendars = menuOfRow(view.defaultsCardView(), 0);
    QCOMPARE(calendars->count(), 2);
    // The system entry now names the store's default calendar in brackets, while the calendar's
    // own entry adds its source instead.
    QCOMPARE(calendars->itemText(0), u"跟随系统（工作）"_s);
    QCOMPARE(calendars->itemText(1), u"工作（本机）"_s);
    QVERIFY(view.reminderCardView()->findChild<QWidget *>(u"calendar:work"_s));
    QCOMPARE(view.reminderCardView()->footnoteLabel()->text(),
             u"对所有来源（本应用、其他日历程序、手机）创建的、设置了提醒的会议都有效"_s);
}

void SettingsViewTest::clickLocksTheFollowingForAMoment()
{
    test::ManagerRig rig;
    ManualClock clock;
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false, clock.clock());
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.current(), SettingsSection::general);
    // At rest the first section begins pageTop below the edge of the page; a section brought up by
    // a click sits at 0.
    QCOMPARE(view.sectionTops().value(SettingsSection::general), double(SettingsView::pageTop));

    // A click selects at once and brings the section's top up.
    view.navItem(SettingsSection::meetings)->click();
    QCOMPARE(view.current(), SettingsSection::meetings);
    QVERIFY(view.navItem(SettingsSection::meetings)->selected());
    QCOMPARE(view.sectionTops().value(SettingsSection::meetings), 0.0);

    // Positions within the lock move nothing; the first after it does.
    const SectionTops ballRead{{SettingsSection::general, -900}, {SettingsSection::ball, 0}};
    // The lock lasts 600 ms from the click. At 599 the selection holds; one millisecond later the
    // same positions move it.
    clock.now = clock.now.addMSecs(599);
    view.follow(ballRead);
    QCOMPARE(view.current(), SettingsSection::meetings);
    clock.now = clock.now.addMSecs(1);
    view.follow(ballRead);
    QCOMPARE(view.current(), SettingsSection::ball);

    // "关于" cannot reach the top: it stays selected while locked, and the
    // 120-point rule takes over afterwards.
    view.jump(SettingsSection::about);
    QCOMPARE(view.current(), SettingsSection::about);
    QVERIFY(view.sectionTops().value(SettingsSection::about) > 0);
    clock.now = clock.now.addSecs(1);
    view.follow(view.sectionTops());
    // Compared with the rule's own answer, as the section it gives depends on the heights of the
    // sections above.
    QCOMPARE(view.current(), SettingsSections::inView(view.sectionTops()));

    // Clicking the selected section again scrolls it back to the top.
    view.jump(SettingsSection::model);
    // The clock has not moved since the jump, so the lock keeps this section selected while the
    // page is scrolled away from it.
    view.page()->verticalScrollBar()->setValue(view.page()->verticalScrollBar()->value() + 50);
    view.navItem(SettingsSection::model)->click();
    QCOMPARE(view.sectionTops().value(SettingsSection::model), 0.0);
}

void SettingsViewTest::remoteStepsStopAtTheEnds()
{
    test::ManagerRig rig;
    ManualClock clock;
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false, clock.clock());
    view.resize(900, 700);
    // A step back from the first section changes nothing and locks nothing.
    emit AppNotifications::shared().remoteSettingsStep(-1);
    QCOMPARE(view.current(), SettingsSection::general);
    // No time has passed since the step, so being followed at once shows that no lock was set.
    view.follow({{SettingsSection::ball, 0}});
    QCOMPARE(view.current(), SettingsSection::ball);

    emit AppNotifications::shared().remoteSettingsStep(1);
    QCOMPARE(view.current(), SettingsSection::model);
    // Ten steps are more than the eight sections, so the surplus ones have to stop at the last.
    // The clock stands still throughout: steps are not held back by the lock that earlier steps
    // set.
    for (int i = 0; i < 10; ++i)
        emit AppNotifications::shared().remoteSettingsStep(1);
    QCOMPARE(view.current(), SettingsSection::about);
    // Lets the lock of the last real step run out, so a lock found after the next step could come
    // from that step alone.
    clock.now = clock.now.addSecs(1);
    emit AppNotifications::shared().remoteSettingsStep(1);
    QCOMPARE(view.current(), SettingsSection::about);
    // The last step past the end did not lock the following.
    view.follow({{SettingsSection::voice, 0}});
    QCOMPARE(view.current(), SettingsSection::voice);
}

void SettingsViewTest::reactivationRebuildsThePermissions()
{
    test::ManagerRig rig;
    ScopedFakePermissions permissions;
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    // A QPointer turns null when its object is destroyed, which is how the end of the old card is
    // seen below.
    QPointer<SettingsCard> before = view.permissionCardView();
    // The count starts at 0 and goes up by one with the reactivation, together with a new
    // permission card.
    QCOMPARE(view.refresh(), 0);
    view.reactivate();
    QCOMPARE(view.refresh(), 1);
    QVERIFY(view.permissionCardView() != before.data());
    // No event loop runs here to carry out deleteLater(), so the pending deletions are sent by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!before);
}

void SettingsViewTest::permissionRechecksSayWhatIsMissing()
{
    test::ManagerRig rig;
    ScopedFakePermissions permissions;
    permissions->hasMicrophone = false;
    permissions->hasRecognizer = false;
    rig.store.status = CalendarStore::AuthorizationStatus::Denied;
    // Asking again is refused as well, so pressing the button leaves the calendar without access
    // and the row has to say why.
    rig.store.statusAfterRequest = CalendarStore::AuthorizationStatus::Denied;
    rig.store.folder = u"/tmp/cal"_s;
    rig.calendar->refreshStatus();
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);

    // Rows are found by object name, which is their title, and looked up afresh each time because
    // the card can be replaced by a new one.
    const auto row = [&](const QString &title) { return view.permissionCardView()->findChild<SettingRow *>(title); };
    const auto press = [&](const QString &title) {
        auto *button = row(title)->findChild<QAbstractButton *>();
        QVERIFY(button);
        // The button's presence and wording show that the row is still waiting for permission
        // before it is pressed.
        QCOMPARE(button->text(), u"去授权"_s);
        button->click();
    };
    QCOMPARE(row(u"麦克风"_s)->detailLabel()->text(), u"听取语音指令"_s);
    press(u"日历"_s);
    // The calendar's answer may arrive later, so this check retries; the microphone and recogniser
    // rows are read straight after the press.
    QTRY_COMPARE(row(u"日历"_s)->detailLabel()->text(), u"日历文件夹无法读写：/tmp/cal"_s);
    press(u"麦克风"_s);
    QCOMPARE(row(u"麦克风"_s)->detailLabel()->text(), u"没有检测到麦克风"_s);
    press(u"语音识别"_s);
    QCOMPARE(row(u"语音识别"_s)->detailLabel()->text(), u"需要设置 VELLORA_ASR_COMMAND"_s);

    // Once the device is there, the next look shows the row allowed.
    permissions->hasMicrophone = true;
    // The row still offers its button although the device is now there: the change is noticed when
    // the permission is looked at again, not by itself.
    press(u"麦克风"_s);
    auto *pill = row(u"麦克风"_s)->findChild<StatusPill *>();
    QVERIFY(pill && pill->ok());
    QCOMPARE(pill->text(), u"已允许"_s);
}

QTEST_MAIN(SettingsViewTest)
#include "SettingsViewTest.moc"
