/*
 * Drives the meetings page, its rows and its editor the way a user would, and reads the result
 * back from the widgets. Meetings reach the view through a store, and the range through a
 * Navigation object the view follows in both directions. ViewRig supplies a store the tests can
 * fill and make fail; endToEnd() works on real .ics files in a temporary folder instead. All tests
 * share clockNow as the current time, so one that moves it has to put it back. Where work finishes
 * later, the QTRY_ macros run the event loop until the condition holds.
 */
#include "Meetings/MeetingsView.h"
#include "Meetings/DayCell.h"
#include "Meetings/DayPopover.h"
#include "Meetings/EmptyMeetings.h"
#include "Meetings/MeetingEditor.h"
#include "Meetings/MeetingRow.h"
#include "Meetings/MonthCalendarView.h"
#include "Meetings/PermissionPrompt.h"
#include "Meetings/RangeTabs.h"

#include "ManagerRig.h"

#include "App/Developer/PreviewRenderer.h"
#include "Platform/IcsCalendarStore.h"
#include "Platform/Keychain.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/Fade.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/PageHeader.h"
#include "Support/SearchField.h"
#include "Support/ThemedLabel.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Thursday 5 March 2026.
QDateTime at(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// Fmt's clock reads this variable on each call, so assigning to it moves the time at once, even
// for widgets that already exist.
QDateTime clockNow = at(5, 9, 31);

// Adds one writable and one read-only calendar to the rig's store, then reloads the service, since
// both were added after the base class was constructed.
struct ViewRig : ManagerRig {
    ViewRig() : ManagerRig(true)
    {
        work = store.addCalendar({u"work"_s, u"工作"_s, QColor(u"#2F6B5E"_s), true, u"本机"_s, {}});
        shared = store.addCalendar({u"shared"_s, u"共享"_s, QColor(u"#E0765C"_s), false, u"本机"_s, {}});
        calendar->reload();
    }
    // Stores a meeting, in the writable calendar unless another is given. It does not announce the
    // change: with a view already open, the test calls store.emitChanged() afterwards.
    EventRef add(const QString &title, const QDateTime &start, int minutes = 60, std::optional<QString> location = {},
                 StoreCalendarRef in = {})
    {
        EventFields f;
        f.title = title;
        f.start = start;
        f.end = start.addSecs(minutes * 60);
        f.calendar = in ? in : work;
        f.location = std::move(location);
        return store.addEvent(f);
    }
    StoreCalendarRef work;
    StoreCalendarRef shared;
};

// Tells a hidden counter, "-", from a visible one showing "0"; a search without hits gives the
// second, the month calendar the first.
QString countText(MeetingsView &view)
{
    CountCapsule *count = view.header()->countCapsule();
    return count->isHidden() ? u"-"_s : QString::number(count->count());
}

// Returns the text of the first .ics file it can open one folder below root, or an empty string if
// there is none. The result is only definite while a single file exists.
QString ics(const QString &root)
{
    QDir dir(root);
    for (const QString &folder : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString &file : QDir(dir.filePath(folder)).entryList({u"*.ics"_s}, QDir::Files)) {
            QFile f(QDir(dir.filePath(folder)).filePath(file));
            if (f.open(QIODevice::ReadOnly))
                return QString::fromUtf8(f.readAll());
        }
    return {};
}

} // namespace

class MeetingsViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // at() builds local times, so the zone is set for the whole run. This one has no daylight
        // saving in 2026, so adding 3600 s moves the wall clock by exactly one hour.
        qputenv("TZ", "Asia/Shanghai");
        Fmt::setClock([] { return clockNow; });
    }
    void cleanupTestCase() { Fmt::setClock({}); }

    void listsByRangeAndSearch();
    void rows();
    void hoverButtonsFade();
    void longSpanBuildsDaysAsTheyNear();
    void statesAndDeletion();
    void endToEnd();
    void renders();
};

// Walks one set of five meetings through the four ranges and several searches, with today fixed at
// Thursday 5 March.
void MeetingsViewTest::listsByRangeAndSearch()
{
    ViewRig rig;
    // Runs from 22:00 on the 4th to 14:00 on the 5th. It overlaps today, so both the week and the
    // today range include it, but it is listed under the day it began.
    rig.add(u"通宵发布"_s, at(4, 22), 16 * 60); // still under way this morning
    rig.add(u"周会"_s, at(5, 10), 60, u"3 号会议室"_s);
    rig.add(u"评审"_s, at(5, 14));
    rig.add(u"客户拜访"_s, at(7, 9), 60, u"PRODUCT 园区"_s);
    rig.add(u"月度复盘"_s, at(20, 9));
    MeetingsView view(rig.services->navigation, *rig.calendar, *rig.settings, *rig.engine, rig.notes.get());
    QCOMPARE(rig.services->navigation.meetingRange(), MeetingRange::week);
    // The meeting on the 20th lies outside the week; the other four are in.
    QCOMPARE(view.items().size(), 4);
    QCOMPARE(countText(view), u"4"_s);
    QCOMPARE(view.sectionTitles(), (QStringList{u"3月4日 周三"_s, u"3月5日 周四 · 今天"_s, u"3月7日 周六 · 后天"_s}));

    // The search ignores surrounding spaces and letter case, and looks at the location too:
    // "product" finds the visit held at "PRODUCT 园区", whose title does not contain the word.
    view.searchField()->setText(u"  product "_s);
    QCOMPARE(countText(view), u"1"_s);
    QCOMPARE(view.rows().size(), 1);
    QCOMPARE(view.rows().first()->item().title, u"客户拜访"_s);
    view.setSearch(u"会议室"_s);
    QCOMPARE(view.rows().first()->item().title, u"周会"_s);
    view.setSearch(u"没有的"_s);
    QCOMPARE(countText(view), u"0"_s);
    // searching() separates "nothing matches" from "nothing planned", which statesAndDeletion()
    // checks on an empty calendar.
    QVERIFY(view.emptyState() && view.emptyState()->searching());
    view.setSearch(QString());

    rig.services->navigation.setMeetingRange(MeetingRange::today);
    // The overnight meeting and the two of the 5th.
    QCOMPARE(view.items().size(), 3);
    rig.services->navigation.setMeetingRange(MeetingRange::month);
    QCOMPARE(view.items().size(), 5);
    rig.services->navigation.setMeetingRange(MeetingRange::all);
    // In the all range the month calendar replaces the list, so the view holds no items of its own
    // and the counter is hidden rather than zero.
    QVERIFY(view.items().isEmpty());
    QCOMPARE(countText(view), u"-"_s);
    QVERIFY(view.monthCalendar());
    QCOMPARE(view.header()->subtitleLabel()->text(), u"上下滚动按月翻页。单击某天查看当天会议，双击新建"_s);
    // The reverse direction: the tab changes the navigation, and the view switches back to the
    // list from there.
    view.rangeTabs()->tab(MeetingRange::week)->click();
    QCOMPARE(rig.services->navigation.meetingRange(), MeetingRange::week);
    QVERIFY(!view.monthCalendar());
    QCOMPARE(view.rows().size(), 4);

    // A change in the calendar reloads the list.
    rig.add(u"临时会"_s, at(6, 16));
    rig.store.emitChanged();
    QCOMPARE(view.rows().size(), 5);
}

// Builds rows directly, without a view. The number after the item is how many minutes documents
// the meeting has: 0 offers to write one, 1 shows the bare label, and from there the label carries
// the count, as in "纪要 3".
void MeetingsViewTest::rows()
{
    ViewRig rig;
    MeetingItem item(rig.add(u"周会"_s, at(5, 9, 0), 60));
    MeetingRow plain(
        item, 0, [] {}, [] {}, [] {});
    QCOMPARE(plain.subtitle(), u"工作"_s);
    // A meeting runs from its start up to but not including its end: at 9:00 it is running, at
    // 10:00 it is over. The row looks at the clock each time it is asked, so no new row is needed.
    clockNow = at(5, 9, 0);
    QVERIFY(plain.isRunning());
    clockNow = at(5, 10, 0);
    QVERIFY(!plain.isRunning());
    clockNow = at(5, 9, 31);
    // This row is never shown, so isVisible() would be false whatever the button's state;
    // isHidden() reports the button's own flag.
    QVERIFY(plain.minutesButton()->isHidden());
    plain.setHover(true);
    QVERIFY(!plain.minutesButton()->isHidden());
    QCOMPARE(plain.minutesButton()->text(), u"写纪要"_s);

    // Zero minutes means a reminder at the start, not the lack of one, so it must appear in the
    // subtitle.
    item.alarmMinutes = 0;
    item.location = u"3 号会议室"_s;
    QCOMPARE(MeetingRow(
                 item, 1, [] {}, [] {}, [] {})
                 .subtitle(),
             u"工作 · 准时提醒 · 3 号会议室"_s);
    // A location that is present but empty must not leave a trailing separator.
    item.location = QString();
    QCOMPARE(MeetingRow(
                 item, 3, [] {}, [] {}, [] {})
                 .subtitle(),
             u"工作 · 准时提醒"_s);
    MeetingRow three(
        item, 3, [] {}, [] {}, [] {});
    // Once minutes exist the button stays without hovering.
    QVERIFY(!three.minutesButton()->isHidden());
    QCOMPARE(three.minutesButton()->text(), u"纪要 3"_s);
    QCOMPARE(MeetingRow(
                 item, 1, [] {}, [] {}, [] {})
                 .minutesButton()
                 ->text(),
             u"纪要"_s);

    // A read-only meeting: no pencil or trash, double clicks ignored, a
    // menu of the minutes and the calendar application only.
    int edits = 0;
    MeetingRow readOnly(
        MeetingItem(rig.add(u"共享例会"_s, at(5, 15), 60, {}, rig.shared)), 0, [&] { ++edits; }, [] {}, [] {});
    // Gives the row a real size so that the click at (100, 10) lands inside it.
    readOnly.resize(600, readOnly.sizeHint().height());
    readOnly.setHover(true);
    QVERIFY(readOnly.editButton()->isHidden());
    QVERIFY(readOnly.deleteButton()->isHidden());
    QTest::mouseDClick(&readOnly, Qt::LeftButton, {}, QPoint(100, 10));
    QCOMPARE(edits, 0);
    // The menu is made without a parent, so the test owns it and the unique_ptr deletes it.
    // Separators become dashes below so that their places are compared as well.
    std::unique_ptr<QMenu> menu(readOnly.makeMenu(nullptr));
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << (action->isSeparator() ? u"—"_s : action->text());
    QCOMPARE(entries, (QStringList{u"写会议纪要"_s, u"—"_s, u"在日历应用中打开"_s}));

    MeetingRow writable(
        MeetingItem(rig.add(u"评审"_s, at(5, 16))), 2, [&] { ++edits; }, [] {}, [] {});
    writable.resize(600, writable.sizeHint().height());
    // The same click at the same spot now raises edits from 0 to 1, which shows that the zero
    // above came from the read-only state and not from a missed click.
    QTest::mouseDClick(&writable, Qt::LeftButton, {}, QPoint(100, 10));
    QCOMPARE(edits, 1);
    menu.reset(writable.makeMenu(nullptr));
    entries.clear();
    for (QAction *action : menu->actions())
        entries << (action->isSeparator() ? u"—"_s : action->text());
    QCOMPARE(entries, (QStringList{u"打开会议纪要"_s, u"—"_s, u"编辑…"_s, u"在日历应用中打开"_s, u"—"_s, u"删除"_s}));
}

// The buttons that come with the pointer fade in and out; a pointer that
// comes back midway keeps them; without motion they switch at once.
void MeetingsViewTest::hoverButtonsFade()
{
    ViewRig rig;
    MeetingRow row(
        MeetingItem(rig.add(u"周会"_s, at(5, 10))), 0, [] {}, [] {}, [] {});
    row.resize(600, row.sizeHint().height());
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // The window may come up under the pointer; start from a row left alone.
    Motion::setReduced(true);
    row.setHover(false);
    Motion::setReduced(false);
    // The casts give the braced list a single element type.
    for (QWidget *button : {static_cast<QWidget *>(row.editButton()), static_cast<QWidget *>(row.deleteButton()),
                            static_cast<QWidget *>(row.minutesButton())})
        QVERIFY(button->isHidden());

    row.setHover(true);
    QVERIFY(row.editButton()->isVisible());
    // A graphics effect on the button marks a fade in progress; it is removed when the fade ends.
    // No events are processed between these first checks, so the animation has not advanced yet.
    QVERIFY(row.editButton()->graphicsEffect()); // on its way in
    row.setHover(false);                         // nothing showed yet: gone at once
    QVERIFY(row.editButton()->isHidden());
    row.setHover(true);
    QTRY_VERIFY(!row.editButton()->graphicsEffect());
    QVERIFY(row.editButton()->isVisible() && row.deleteButton()->isVisible() && row.minutesButton()->isVisible());
    row.setHover(false);
    QVERIFY(row.editButton()->isVisible()); // still leaving
    // The leaving button is still visible, so visibility alone cannot tell a fade out from a
    // settled button; isFadingOut() can.
    QVERIFY(isFadingOut(row.minutesButton()));
    row.setHover(true); // back before it went
    QVERIFY(!isFadingOut(row.editButton()));
    QVERIFY(row.editButton()->isVisible());

    Motion::setReduced(true);
    row.setHover(false);
    QVERIFY(row.editButton()->isHidden() && row.deleteButton()->isHidden() && row.minutesButton()->isHidden());
    QVERIFY(!row.editButton()->graphicsEffect());
    // The setting is global and would otherwise carry over into the tests that follow.
    Motion::setReduced(false);
}

// A long span opens with the days near the top built; the others come as
// the list scrolls to them, and the rows stay in list order.
void MeetingsViewTest::longSpanBuildsDaysAsTheyNear()
{
    ViewRig rig;
    // 29 days with four meetings each, 116 in all. Days past 31 run into April (33 is 2 April),
    // hence addDays() instead of at(), which would produce an invalid date. The month range
    // therefore reaches forward from today instead of stopping on 31 March.
    for (int day = 5; day < 5 + 29; ++day)
        for (int hour : {9, 11, 14, 16})
            rig.add(u"会议 %1-%2"_s.arg(day).arg(hour), QDateTime(QDate(2026, 3, 1).addDays(day - 1), QTime(hour, 0)));
    rig.services->navigation.setMeetingRange(MeetingRange::month);
    MeetingsView view(rig.services->navigation, *rig.calendar, *rig.settings, *rig.engine, rig.notes.get());
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The titles cover all 29 days even though only some of the rows exist yet.
    QCOMPARE(view.sectionTitles().size(), 29);
    const qsizetype first = view.rows().size();
    QVERIFY2(first > 0 && first < 29 * 4, qPrintable(QString::number(first)));
    QCOMPARE(view.rows().first()->item().title, u"会议 5-9"_s);

    auto *scroll = view.findChild<QScrollArea *>();
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // Jumps straight to the bottom; the last day is built as a result, which may take a turn of
    // the event loop.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(view.rows().last()->item().title, u"会议 33-16"_s);
    // Days jumped over stay unbuilt; what is built keeps the list's order.
    QVERIFY(view.rows().size() < 29 * 4);
    // Index 4 is the first row of the second day, after the four of 5 March.
    QCOMPARE(view.rows().at(4)->item().title, u"会议 6-9"_s);
    const QList<MeetingRow *> built = view.rows();
    QVERIFY(std::is_sorted(built.cbegin(), built.cend(),
                           [](MeetingRow *a, MeetingRow *b) { return a->item().start < b->item().start; }));
    QTRY_VERIFY(view.rows().last()->isVisible());
    // A search starts over.
    view.setSearch(u"会议 5-"_s);
    QCOMPARE(view.rows().size(), 4);
}

// Goes through the states in order: nothing planned, a failed deletion, a successful one, and
// access denied.
void MeetingsViewTest::statesAndDeletion()
{
    ViewRig rig;
    MeetingsView view(rig.services->navigation, *rig.calendar, *rig.settings, *rig.engine, rig.notes.get());
    QVERIFY(view.emptyState() && !view.emptyState()->searching());
    QCOMPARE(view.emptyState()->title(), u"这段时间没有会议"_s);
    QVERIFY(view.emptyState()->createButton());

    // Deleting asks first; a failure says why and keeps the meeting.
    const EventRef event = rig.add(u"周会"_s, at(5, 14));
    rig.store.emitChanged();
    QCOMPARE(view.rows().size(), 1);
    // Returns with the dialog open instead of waiting for an answer, so the test can inspect it
    // and press its button.
    view.confirmDelete(view.rows().first()->item());
    QCOMPARE(view.deletionDialog()->text(), u"删除“周会”？"_s);
    // Applies to one write only: the second deletion below succeeds without resetting it.
    rig.store.failNextWrite = CalendarStoreError::store(CalendarStoreError::WriteFailed, u"日历文件无法写入"_s);
    for (QAbstractButton *button : view.deletionDialog()->buttons())
        if (button->text() == u"删除"_s)
            button->click();
    QVERIFY(view.errorAlert());
    QCOMPARE(view.errorAlert()->text(), u"删除失败"_s);
    QCOMPARE(view.errorAlert()->informativeText(), u"日历文件无法写入"_s);
    QCOMPARE(view.rows().size(), 1);
    view.errorAlert()->close();
    view.confirmDelete(view.rows().first()->item());
    for (QAbstractButton *button : view.deletionDialog()->buttons())
        if (button->text() == u"删除"_s)
            button->click();
    // The row goes away without the test calling emitChanged(), so the deletion itself refreshes
    // the list.
    QCOMPARE(rig.store.eventCount(), 0);
    QVERIFY(view.rows().isEmpty());

    // Without access the prompt stands in for list and month alike.
    rig.store.status = CalendarStore::AuthorizationStatus::Denied;
    // Changing the store's status is not enough; the service has to read it again before the view
    // can switch to the prompt.
    rig.calendar->refreshStatus();
    QVERIFY(view.permissionPrompt());
    QVERIFY(!view.newButton()->isEnabled());
    QCOMPARE(countText(view), u"-"_s);
    // After a refusal the prompt hides the allow button and offers the calendar folder.
    QVERIFY(view.permissionPrompt()->allowButton()->isHidden());
    QCOMPARE(view.permissionPrompt()->folderButton()->text(), u"打开日历文件夹"_s);
    rig.services->navigation.setMeetingRange(MeetingRange::all);
    QVERIFY(view.permissionPrompt());
    QVERIFY(!view.monthCalendar());
}

// Follows one meeting from granting access through typing, saving and reading the file back to
// deletion, then repeats the checks with a read-only copy beside it.
void MeetingsViewTest::endToEnd()
{
    QTemporaryDir dir;
    Keychain::disabled = true;
    IcsCalendarStore store(dir.filePath(u"calendars"_s));
    CalendarService calendar(store);
    auto settings = std::make_unique<SettingsStore>(
        std::make_unique<QSettings>(dir.filePath(u"settings.ini"_s), QSettings::IniFormat));
    settings->setParseMode(ParseMode::localOnly);
    NetworkMonitor network(false);
    IntentEngine engine(*settings, network);
    Navigation navigation;
    // Declared last, so it is destroyed before the store, services and settings it refers to. The
    // null last argument shows that the page works without what the other tests pass as rig.notes.
    MeetingsView view(navigation, calendar, *settings, engine, nullptr);
    view.resize(1100, 800);
    view.show();

    QVERIFY(view.permissionPrompt());
    view.permissionPrompt()->allowButton()->click();
    QTRY_VERIFY(calendar.authorized());
    QTRY_VERIFY(view.emptyState());

    // The start the editor proposes depends on the current time, so the clock is set before it
    // opens: 9:31 leads to 10:30.
    clockNow = at(5, 9, 31);
    view.newButton()->click();
    MeetingEditor *sheet = view.editor();
    QVERIFY(sheet);
    QCOMPARE(sheet->start(), at(5, 10, 30));
    // "Tomorrow at three in the afternoon, product review, 1 hour": counted from the 5th this
    // gives 15:00 to 16:00 on the 6th, and only "产品评审" is left as the title.
    sheet->quickField()->setText(u"明天下午三点产品评审，1 小时"_s);
    sheet->quickButton()->click();
    QTRY_VERIFY(!sheet->parsing());
    QCOMPARE(sheet->title(), u"产品评审"_s);
    QCOMPARE(sheet->start(), at(6, 15));
    QCOMPARE(sheet->end(), at(6, 16));
    sheet->saveButton()->click();
    QTRY_VERIFY(!view.editor());

    const QString file = ics(store.rootPath());
    QVERIFY2(file.contains(u"SUMMARY:产品评审"_s), qPrintable(file));
    // No reminder was entered, yet the file must hold exactly one alarm, five minutes before the
    // start.
    QVERIFY(file.contains(u"TRIGGER"_s) && file.contains(u"-PT5M"_s));
    QCOMPARE(file.count(u"BEGIN:VALARM"_s), 1);
    const QList<EventRef> saved = store.events(at(6), at(7));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first()->startDate(), at(6, 15));
    QCOMPARE(saved.first()->endDate(), at(6, 16));
    QCOMPARE(view.rows().size(), 1);
    QCOMPARE(view.rows().first()->item().title, u"产品评审"_s);

    navigation.setMeetingRange(MeetingRange::all);
    MonthCalendarView *month = view.monthCalendar();
    QVERIFY(month);
    QCOMPARE(month->currentPage()->filtered(at(6)).size(), 1);

    // A read-only calendar: no pencil or trash, its chip opens the day.
    QDir root(store.rootPath());
    // A folder under the root acts as a calendar, and a file named readonly inside it makes that
    // calendar read-only. The meeting is copied byte for byte, so both calendars hold the same
    // uid.
    root.mkpath(u"shared"_s);
    QFile::copy(root.filePath(root.entryList({u"*"_s}, QDir::Dirs | QDir::NoDotAndDotDot).first()) + u"/"_s
                    + QDir(root.filePath(root.entryList({u"*"_s}, QDir::Dirs | QDir::NoDotAndDotDot).first()))
                          .entryList({u"*.ics"_s})
                          .first(),
                root.filePath(u"shared/copy.ics"_s));
    QFile readonly(root.filePath(u"shared/readonly"_s));
    QVERIFY(readonly.open(QIODevice::WriteOnly));
    readonly.close();
    store.rescan();
    QTRY_COMPARE(month->currentPage()->filtered(at(6)).size(), 2);
    DayCell *cell = nullptr;
    // The 6th can fall in a different cell from month to month, so the page's cells are searched
    // by date.
    for (int i = 0; i < 42; ++i)
        if (month->currentPage()->cell(i)->day() == at(6))
            cell = month->currentPage()->cell(i);
    QVERIFY(cell);
    QTRY_VERIFY(cell->isVisible() && cell->chipRects().size() == 2);
    // Both copies start at the same time, so their order is not assumed: if the first is editable,
    // the read-only chip is the second. Chip rectangles follow the order of the items.
    int readOnlyChip = cell->items().at(0).editable ? 1 : 0;
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->chipRects().at(readOnlyChip).center().toPoint());
    QVERIFY(cell->popover());
    QVERIFY(!view.editor());
    cell->popover()->close();

    navigation.setMeetingRange(MeetingRange::week);
    QCOMPARE(view.rows().size(), 2);
    for (MeetingRow *row : view.rows()) {
        row->setHover(true);
        QCOMPARE(row->editButton()->isHidden(), !row->item().editable);
    }
    // Again picks the editable copy by its flag, not by its position.
    MeetingRow *own = view.rows().first()->item().editable ? view.rows().first() : view.rows().last();
    view.confirmDelete(own->item());
    for (QAbstractButton *button : view.deletionDialog()->buttons())
        if (button->text() == u"删除"_s)
            button->click();
    QCOMPARE(view.rows().size(), 1);
    QVERIFY(!view.rows().first()->item().editable);
    // The uid is shared, so this also proves that deletion goes by calendar: the original's file
    // is gone from disk while copy.ics remains.
    QStringList left;
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        left += QDir(root.filePath(folder)).entryList({u"*.ics"_s});
    QCOMPARE(left, QStringList{u"copy.ics"_s});
}

// Renders each state of the page once in light and once in dark, with a fresh rig for each pass.
void MeetingsViewTest::renders()
{
    // Pictures for a person to look at; the test only checks they are made.
    const QString folder = QDir::current().filePath(u"meetings-renders"_s);
    QDir().mkpath(folder);
    clockNow = at(5, 9, 31);
    for (const bool dark : {false, true}) {
        ViewRig rig;
        rig.add(u"全员大会"_s, at(5, 0), 24 * 60);
        rig.add(u"周会"_s, at(5, 9, 0), 60, u"3 号会议室"_s);
        rig.add(u"产品评审"_s, at(5, 14), 90);
        rig.add(u"共享例会"_s, at(6, 10), 60, {}, rig.shared);
        const auto allDay = rig.store.events(at(5), at(6));
        // add() has no all-day option, so the 24-hour meeting is looked up by title among those of
        // the day, changed and saved again. This happens before any view is created.
        for (const EventRef &event : allDay)
            if (event->title() == u"全员大会"_s) {
                event->setAllDay(true);
                event->setEndDate(at(6));
                rig.store.save(event);
            }
        const auto shoot = [&](QWidget *widget, const QString &name) {
            // Enlarges the widget to at least 900 by 640 but never shrinks it, so the month view
            // keeps its 1100 by 760. The fixed size then holds that through rendering.
            widget->resize(widget->size().expandedTo(QSize(900, 640)));
            widget->setFixedSize(widget->size());
            PreviewRenderer::save(PreviewRenderer::render(widget, dark), name, dark, folder);
        };
        auto *list = new MeetingsView(rig.services->navigation, *rig.calendar, *rig.settings, *rig.engine,
                                      rig.notes.get());
        shoot(list, u"meetings-list"_s);
        auto *month = new MeetingsView(rig.services->navigation, *rig.calendar, *rig.settings, *rig.engine,
                                       rig.notes.get());
        // The range belongs to the rig's navigation and not to the view, so it is switched for
        // this picture and put back afterwards.
        rig.services->navigation.setMeetingRange(MeetingRange::all);
        month->resize(1100, 760);
        shoot(month, u"meetings-month"_s);
        rig.services->navigation.setMeetingRange(MeetingRange::week);
        ViewRig emptyRig;
        shoot(new MeetingsView(emptyRig.services->navigation, *emptyRig.calendar, *emptyRig.settings, *emptyRig.engine,
                               emptyRig.notes.get()),
              u"meetings-empty"_s);
        // Unlike the denied state tested above, access has not been asked for yet. The status is
        // refreshed before the view is made, so it opens with the prompt.
        emptyRig.store.status = CalendarStore::AuthorizationStatus::NotDetermined;
        emptyRig.calendar->refreshStatus();
        shoot(new MeetingsView(emptyRig.services->navigation, *emptyRig.calendar, *emptyRig.settings, *emptyRig.engine,
                               emptyRig.notes.get()),
              u"meetings-permission"_s);
        auto *sheet = new MeetingEditor(*rig.calendar, *rig.settings, *rig.engine, nullptr, std::nullopt);
        sheet->setScrolls(false);
        PreviewRenderer::save(PreviewRenderer::render(sheet, dark), u"editor"_s, dark, folder);
        // Only the list picture is looked for; the dark pass adds "-dark" to the file name.
        QVERIFY(QFile::exists(folder + (dark ? u"/meetings-list-dark.png"_s : u"/meetings-list.png"_s)));
    }
}

// Widgets need a QApplication, which this macro creates; the guiless variant would not do here.
QTEST_MAIN(MeetingsViewTest)
#include "MeetingsViewTest.moc"
