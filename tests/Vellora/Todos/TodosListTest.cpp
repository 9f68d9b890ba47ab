#include "Support/Fmt.h"
#include "Todos/TodoControls.h"
#include "Todos/TodosList.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using halvero::TodoItem;
using halvero::TodoOwner;
using halvero::TodoSource;

// QTest::addColumn needs the enums known to the meta-type system. The macro specialises a Qt
// template, so it has to stay at global scope, ahead of the first use.
Q_DECLARE_METATYPE(vellora::TodoTab)
Q_DECLARE_METATYPE(vellora::TodoStatus)

namespace {

// Wednesday 4 March 2026, 15:00.
QDateTime now()
{
    return *Fmt::cal().date(2026, 3, 4, 15, 0);
}

// Counts from midnight of 4 March, not from now(): day(0, 14) lies one hour before now(), and
// day(1) is tomorrow at 0:00.
QDateTime day(int offset, int hour = 0)
{
    return Fmt::cal().addingDays(offset, *Fmt::cal().date(2026, 3, 4, hour, 0));
}

struct Make {
    TodoItem item;
    explicit Make(const QString &title)
    {
        item.id = title;
        item.title = title;
        item.created = day(-20, 9);
    }
    Make &created(const QDateTime &at) { return item.created = at, *this; }
    Make &due(const QDateTime &at, bool hasTime = false) { return item.due = at, item.dueHasTime = hasTime, *this; }
    // Passing nullopt makes a finished item without a completion time, a case the listing has to
    // date by created instead.
    Make &done(std::optional<QDateTime> at)
    {
        item.done = true;
        item.completed = at;
        return *this;
    }
    Make &others(std::optional<QString> name) { return item.owner = TodoOwner::others, item.assignee = name, *this; }
    Make &from(const QString &noteTitle) { return item.source = TodoSource{u"n"_s, noteTitle, item.title}, *this; }
    operator TodoItem() const { return item; }
};

// A picture of a listing: "title: ids | title: ids | +N" or "empty"/"empty*".
QString describe(const TodoListing &listing)
{
    // Returns before the older count is written, so a list holding nothing but old finished items
    // reads "empty*" and not "+1".
    if (listing.empty)
        return listing.filtered ? u"empty*"_s : u"empty"_s;
    QStringList parts;
    for (const TodoSection &section : listing.sections) {
        QStringList ids;
        for (const TodoItem &item : section.items)
            ids << item.id;
        parts << section.title + u": "_s + ids.join(u',');
    }
    if (listing.olderDone > 0)
        parts << u"+"_s + QString::number(listing.olderDone);
    return parts.join(u" | "_s);
}

// Changing a date here can reorder the expected strings below: created decides the order where due
// dates are equal or absent.
QList<TodoItem> fixture()
{
    return {
        Make(u"a"_s).due(day(0, 14), true).created(day(-2)),       // today, time passed: overdue
        Make(u"b"_s).due(day(0)).created(day(-3)),                 // today, day only
        Make(u"c"_s).due(day(-2)).created(day(-5)),                // overdue longer
        Make(u"d"_s).due(day(1)).created(day(-1)),                 // tomorrow, created later
        Make(u"e"_s).due(day(1)).created(day(-4)).others(u"财务"_s),
        Make(u"f"_s).created(day(-1)).others(u" 法务 "_s).from(u"评审会"_s),
        Make(u"g"_s).created(day(-3)),
        Make(u"h"_s).done(day(-1)),
        Make(u"i"_s).done(std::nullopt).created(day(-2)),          // dated by creation
        Make(u"j"_s).done(day(-10)),
    };
}

} // namespace

class TodosListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Fmt::setClock([] { return now(); }); }
    void listing_data();
    void listing();
    void doneSectionReachesBackSevenDays();
    void recentAssigneesAndCounts();
    void nextMonday_data();
    void nextMonday();
    void ownerLabels();
    void dueChoices();
};

void TodosListTest::listing_data()
{
    QTest::addColumn<QList<TodoItem>>("items");
    QTest::addColumn<TodoTab>("tab");
    QTest::addColumn<TodoStatus>("status");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("expected");

    const QList<TodoItem> all = fixture();
    // Earlier due dates come first: c from two days ago, then a from 14:00 today. Ties go to the
    // later created, so d (-1) precedes e (-4) and f precedes g. Finished items run newest first,
    // and j, ten days old, is only counted as +1.
    QTest::newRow("groups in order") << all << TodoTab::all << TodoStatus::all << QString()
                                     << u"已逾期: c,a | 今天: b | 明天: d,e | 未定日期: f,g | 办完的（最近 7 天）: h,i | +1"_s;
    QTest::newRow("mine, open") << all << TodoTab::mine << TodoStatus::open << QString()
                                << u"已逾期: c,a | 今天: b | 明天: d | 未定日期: g"_s;
    // Asking for finished items lifts the seven-day limit: j is listed, the title changes and no
    // +1 remains, although listing() passes false for showing older ones.
    QTest::newRow("done only, every age") << all << TodoTab::all << TodoStatus::done << QString()
                                          << u"已完成: h,i,j"_s;
    QTest::newRow("search trims full-width spaces") << all << TodoTab::all << TodoStatus::all << u"\u3000财务 "_s
                                                    << u"明天: e"_s;
    // The title of f is just "f", so the match can only come from the name of its source record.
    QTest::newRow("search by minutes title") << all << TodoTab::others << TodoStatus::all << u"评审"_s
                                             << u"未定日期: f"_s;
    QTest::newRow("spaces only find all") << all << TodoTab::others << TodoStatus::all << u"  "_s
                                          << u"明天: e | 未定日期: f"_s;
    QTest::newRow("nothing open, filtered") << all << TodoTab::all << TodoStatus::open << u"h"_s << u"empty*"_s;
    // No tab, status or search narrows this list, yet it counts as filtered because age alone
    // hides j; a store without items gives plain "empty".
    QTest::newRow("only old done ones") << QList<TodoItem>{Make(u"j"_s).done(day(-10))} << TodoTab::all
                                        << TodoStatus::all << QString() << u"empty*"_s;
    QTest::newRow("empty store") << QList<TodoItem>{} << TodoTab::all << TodoStatus::all << QString() << u"empty"_s;
}

void TodosListTest::listing()
{
    QFETCH(QList<TodoItem>, items);
    QFETCH(TodoTab, tab);
    QFETCH(TodoStatus, status);
    QFETCH(QString, search);
    QFETCH(QString, expected);
    QCOMPARE(describe(TodosList::listing(items, tab, status, search, false, now())), expected);
}

void TodosListTest::doneSectionReachesBackSevenDays()
{
    QList<TodoItem> items;
    for (int i = 0; i < 7; ++i)
        items << Make(u"r"_s + QString::number(i)).done(day(-i, 10));
    for (int i = 0; i < 3; ++i)
        items << Make(u"o"_s + QString::number(i)).done(day(-8 - i, 10));
    // The cutoff is this moment seven days back, not the start of that day.
    items << Make(u"edge"_s).done(day(-7, 16));
    // Seven days back is 25 February, 15:00. The edge item, finished at 16:00 that day, is one
    // hour inside, so with r0 to r6 the section holds 8; o0 to o2 make up the older 3.
    const TodoListing recent = TodosList::listing(items, TodoTab::all, TodoStatus::all, QString(), false, now());
    QCOMPARE(recent.sections.size(), 1);
    QCOMPARE(recent.sections[0].title, u"办完的（最近 7 天）"_s);
    QCOMPARE(recent.sections[0].items.size(), 8);
    QCOMPARE(recent.olderDone, 3);
    const TodoListing every = TodosList::listing(items, TodoTab::all, TodoStatus::all, QString(), true, now());
    QCOMPARE(every.sections[0].title, u"已完成"_s);
    QCOMPARE(every.sections[0].items.size(), 11);
    QCOMPARE(every.olderDone, 0);
}

void TodosListTest::recentAssigneesAndCounts()
{
    const QList<TodoItem> items{
        Make(u"1"_s).others(u"财务"_s).created(day(-5)),
        Make(u"2"_s).others(u"法务"_s).created(day(-1)),
        Make(u"3"_s).others(u"财务"_s).created(day(-2)),
        Make(u"4"_s).others(u""_s).created(day(0)),
        Make(u"5"_s).others(u" "_s).created(day(-3)).done(day(0)),
        Make(u"6"_s).created(day(-3)),
    };
    // Names are ordered by their newest item and listed once: 法务 (-1), then 财务 (-2, from item 3),
    // then the single space (-3). An empty name is skipped, a blank one is kept untrimmed, and the
    // finished item 5 still contributes its name.
    QCOMPARE(TodosList::recentAssignees(items), (QStringList{u"法务"_s, u"财务"_s, u" "_s}));
    // Tabs count open items only, so item 5 is missing from both totals; item 4 counts under
    // others despite its empty name.
    QCOMPARE(TodosList::tabCount(items, TodoTab::all), 5);
    QCOMPARE(TodosList::tabCount(items, TodoTab::mine), 1);
    QCOMPARE(TodosList::tabCount(items, TodoTab::others), 4);
}

void TodosListTest::nextMonday_data()
{
    QTest::addColumn<int>("date");
    QTest::addColumn<int>("offset");
    // 1 March 2026 is a Sunday.
    const QList<int> expected{1, 7, 6, 5, 4, 3, 2};
    for (int i = 0; i < 7; ++i)
        QTest::addRow("1 + %d March", i) << 1 + i << expected[i];
}

void TodosListTest::nextMonday()
{
    QFETCH(int, date);
    QFETCH(int, offset);
    QCOMPARE(DueButton::nextMonday(*Fmt::cal().date(2026, 3, date, 23, 30)), offset);
}

void TodosListTest::ownerLabels()
{
    QCOMPARE(OwnerButton::label(TodoOwner::me, u"财务"_s), u"我负责"_s);
    QCOMPARE(OwnerButton::label(TodoOwner::others, std::nullopt), u"别人交付"_s);
    QCOMPARE(OwnerButton::label(TodoOwner::others, u" \t "_s), u"别人交付"_s);
    QCOMPARE(OwnerButton::label(TodoOwner::others, u"  财务部 "_s), u"财务部 交付给我"_s);
    const QStringList six{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s};
    // The current name is removed first and the rest is cut to five: six names without "2" leave
    // exactly five, and with no current name the sixth falls off.
    QCOMPARE(OwnerButton::choices(six, u"2"_s), (QStringList{u"1"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
    QCOMPARE(OwnerButton::choices({u"2"_s}, u"2"_s), QStringList());
    QCOMPARE(OwnerButton::choices(six, std::nullopt).size(), 5);
}

// What the due chip reports for each choice, against a date-only 2 March.
void TodosListTest::dueChoices()
{
    QList<std::pair<std::optional<QDateTime>, bool>> reports;
    const auto record = [&](std::optional<QDateTime> due, bool hasTime) { reports.append({due, hasTime}); };
    const QDateTime march2 = *Fmt::cal().date(2026, 3, 2);
    DueButton dateOnly(march2, false, false, record);
    QCOMPARE(dateOnly.labelText(), u"3月2日 周一截止"_s);
    dateOnly.switchTime(true);
    // Turning the time on keeps the day and fills in 18:00; turning it off further down goes back
    // to midnight of the same day.
    QCOMPARE(reports.last(), std::pair(std::optional(*Fmt::cal().date(2026, 3, 2, 18, 0)), true));
    DueButton timed(*Fmt::cal().date(2026, 3, 2, 18, 0), true, true, record);
    QCOMPARE(timed.icon(), u"exclamationmark.circle"_s);
    timed.switchTime(false);
    QCOMPARE(reports.last(), std::pair(std::optional(march2), false));
    // The time is still 18:00 although switchTime(false) was just reported: a chip only reports a
    // choice and keeps the values it was built with. The same holds for dateOnly below, which
    // stays date-only.
    timed.pickDay(QDate(2026, 3, 9));
    QCOMPARE(reports.last(), std::pair(std::optional(*Fmt::cal().date(2026, 3, 9, 18, 0)), true));
    dateOnly.pickDay(QDate(2026, 3, 9));
    QCOMPARE(reports.last(), std::pair(std::optional(*Fmt::cal().date(2026, 3, 9)), false));
    // Unlike pickDay, the quick choice drops the chip's 18:00 and reports today's midnight, taken
    // from the Fmt clock.
    timed.quick(0);
    QCOMPARE(reports.last(), std::pair(std::optional(Fmt::cal().startOfDay(now())), false));
    dateOnly.clear();
    QCOMPARE(reports.last(), std::pair(std::optional<QDateTime>(), false));

    DueButton none(std::nullopt, false, false, record);
    QCOMPARE(none.labelText(), u"设截止时间"_s);
    QCOMPARE(none.icon(), u"flag"_s);
    // With no date to keep, switching the time on picks today, so the report is 4 March at 18:00.
    none.switchTime(true);
    QCOMPARE(reports.last(), std::pair(std::optional(*Fmt::cal().date(2026, 3, 4, 18, 0)), true));
    DueButton tomorrow(day(1), false, false, record);
    QCOMPARE(tomorrow.labelText(), u"明天截止"_s);
}

QTEST_MAIN(TodosListTest)
#include "TodosListTest.moc"
