/*
 * Checks how a note's meeting link is resolved to a calendar event and described in text, how
 * typed tags are split and committed, and which events the meeting picker offers. The calendar
 * cases run a CalendarService over an in-memory store, so events go in through the store and are
 * read back through the service. Dates are counted from one fixed moment, which initTestCase()
 * also installs as the clock of Fmt.
 */
#include "Notes/MeetingLinkCard.h"
#include "Notes/MeetingPicker.h"
#include "Notes/TagEditor.h"
#include "Platform/FakeCalendarStore.h"
#include "Services/CalendarService.h"
#include "Support/Fmt.h"

#include <QLineEdit>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace vellora;
using halvero::NoteMeetingLink;

namespace {

const QTimeZone zone("Asia/Shanghai");
// A Wednesday at 15:00. The weekdays and day words expected in detailTexts() and the upcoming and
// past groups are worked out from it, so moving it means rewriting them.
const QDateTime now(QDate(2026, 3, 18), QTime(15, 0), zone);

// Counts from the date of now, not its time: at(1, 10) is 19 March 10:00.
QDateTime at(int days, int hour, int minute = 0)
{
    return QDateTime(now.date().addDays(days), QTime(hour, minute), zone);
}

// A length of 24 * 60 from midnight ends at the next midnight, the span the all-day events use.
EventFields fields(std::optional<QString> title, const QDateTime &start, int minutes = 60)
{
    EventFields f;
    f.title = std::move(title);
    f.start = start;
    f.end = start.addSecs(minutes * 60);
    return f;
}

// A calendar service on an in-memory store with access granted.
struct Calendars {
    FakeCalendarStore store;
    std::unique_ptr<CalendarService> service;
    StoreCalendarRef work;
    Calendars()
    {
        store.status = CalendarStore::AuthorizationStatus::FullAccess;
        work = store.addCalendar({u"work"_s, u"工作"_s, QColor(u"#5B5BD6"_s)});
        service = std::make_unique<CalendarService>(store);
        // The service learns the store's status through this call, so a later change of status
        // needs it again, as occurrenceRoutes() does.
        service->refreshStatus();
    }
    EventRef add(EventFields f, const QList<QDateTime> &occurrences = {})
    {
        f.calendar = work;
        return store.addEvent(std::move(f), occurrences);
    }
};

NoteMeetingLink linkTo(const EventRef &event)
{
    NoteMeetingLink link;
    link.eventID = event->eventIdentifier();
    link.externalID = event->calendarItemExternalIdentifier();
    link.start = event->startDate();
    link.end = event->endDate();
    link.title = event->title().value_or(u"会议"_s);
    link.calendarTitle = u"工作"_s;
    // Differs from the places the events have, so a detail line shows whether its place came from
    // the event or the link.
    link.location = u"旧会议室"_s;
    link.recurring = event->hasRecurrenceRules();
    return link;
}

} // namespace

class MeetingLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        Fmt::setClock([] { return now; });
    }
    void cleanupTestCase() { Fmt::setClock({}); }

    void occurrenceRoutes();
    void detailTexts();
    void tagCommit_data();
    void tagCommit();
    void tagFieldCommitsOnSeparator();
    void pickerFilterAndGroups();
};

void MeetingLinkTest::occurrenceRoutes()
{
    Calendars c;
    // A single meeting moved to another day: found by its identifier.
    const EventRef moved = c.add(fields(u"评审"_s, at(1, 10)));
    NoteMeetingLink link = linkTo(moved);
    // The link now says 18 March while the event is on the 19th; getting the 19th back shows that
    // the event's own date wins.
    link.start = at(0, 10);
    QCOMPARE(c.service->occurrence(link)->startDate(), at(1, 10));

    // An identifier that no longer resolves: the external identifier finds
    // it on the link's day, and on any other day through the store.
    NoteMeetingLink stale = linkTo(moved);
    stale.eventID = u"gone/x"_s;
    QCOMPARE(c.service->occurrence(stale)->eventIdentifier(), moved->eventIdentifier());
    stale.start = at(-5, 10);
    QCOMPARE(c.service->occurrence(stale)->eventIdentifier(), moved->eventIdentifier());

    // A repeating meeting: the occurrence of the link's day.
    const EventRef weekly = c.add(fields(u"周会"_s, at(-7, 9)), {at(-7, 9), at(0, 9), at(7, 9)});
    NoteMeetingLink recurring = linkTo(weekly);
    recurring.start = at(0, 9);
    QCOMPARE(c.service->occurrence(recurring)->startDate(), at(0, 9));
    // No occurrence that day: the first item of the external identifier.
    recurring.start = at(1, 9);
    QCOMPARE(c.service->occurrence(recurring)->eventIdentifier(), weekly->eventIdentifier());
    // The link's day has no occurrence, so the external identifier was the last route left;
    // without it the lookup gives null.
    recurring.externalID.reset();
    QVERIFY(!c.service->occurrence(recurring));

    // The same link resolved at the top of the test, so the null result comes from the lost
    // access.
    c.store.status = CalendarStore::AuthorizationStatus::Denied;
    c.service->refreshStatus();
    QVERIFY(!c.service->occurrence(link));
}

void MeetingLinkTest::detailTexts()
{
    Calendars c;
    EventFields f = fields(u"评审"_s, at(1, 10));
    f.location = u"3 号会议室"_s;
    const EventRef live = c.add(f);
    EventFields allDayFields = fields(u"团建"_s, at(2, 0), 24 * 60);
    allDayFields.isAllDay = true;
    const EventRef allDay = c.add(allDayFields);
    const EventRef noPlace = c.add(fields(u"电话"_s, at(0, 16), 30));
    const NoteMeetingLink link = linkTo(live);

    // The place comes from the event if it has one, otherwise from the link, and an all-day event
    // shows no hours. A null event falls back to the link's own times; the note that the meeting
    // is gone appears only when the last argument is true.
    QCOMPARE(MeetingLinkCard::detail(link, live, true), u"3月19日 周四 · 明天 · 10:00 – 11:00 · 3 号会议室 · 工作"_s);
    QCOMPARE(MeetingLinkCard::detail(linkTo(allDay), allDay, true), u"3月20日 周五 · 后天 · 旧会议室 · 工作"_s);
    QCOMPARE(MeetingLinkCard::detail(linkTo(noPlace), noPlace, true), u"3月18日 周三 · 今天 · 16:00 – 16:30 · 旧会议室 · 工作"_s);
    QCOMPARE(MeetingLinkCard::detail(link, nullptr, true),
             u"3月19日 周四 · 明天 · 10:00 – 11:00 · 旧会议室 · 工作 · 日历中已找不到这场会议"_s);
    QCOMPARE(MeetingLinkCard::detail(link, nullptr, false), u"3月19日 周四 · 明天 · 10:00 – 11:00 · 旧会议室 · 工作"_s);
}

void MeetingLinkTest::tagCommit_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("draft");
    // The optional tells a draft that holds no tag, std::nullopt, from one that gives a list.
    QTest::addColumn<std::optional<QStringList>>("expected");
    // Blanks around the parts are trimmed, and the empty part after the last separator is dropped.
    QTest::newRow("three separators") << QStringList{u"周会"_s} << u" 产品 ，设计, 研发 、"_s
                                      << std::optional(QStringList{u"周会"_s, u"产品"_s, u"设计"_s, u"研发"_s});
    QTest::newRow("blanks and separators") << QStringList() << u" ，, 、\t"_s << std::optional<QStringList>();
    QTest::newRow("existing dropped") << QStringList{u"周会"_s} << u"周会,新"_s
                                      << std::optional(QStringList{u"周会"_s, u"新"_s});
    QTest::newRow("case matters") << QStringList{u"Q3"_s} << u"q3"_s << std::optional(QStringList{u"Q3"_s, u"q3"_s});
    QTest::newRow("twice in one entry") << QStringList() << u"a,a"_s << std::optional(QStringList{u"a"_s});
}

void MeetingLinkTest::tagCommit()
{
    QFETCH(QStringList, tags);
    QFETCH(QString, draft);
    QFETCH(std::optional<QStringList>, expected);
    QCOMPARE(TagEditor::committed(tags, draft), expected);
}

void MeetingLinkTest::tagFieldCommitsOnSeparator()
{
    QList<QStringList> changes;
    TagEditor editor({}, [&](const QStringList &tags) { changes.append(tags); });
    QCOMPARE(editor.field()->placeholderText(), u"+ 添加标签"_s);
    editor.field()->insert(u"产品"_s);
    QVERIFY(changes.isEmpty());
    // The separator is what commits: until it arrives the field holds the text without reporting
    // it.
    editor.field()->insert(u"，"_s);
    QCOMPARE(changes, (QList<QStringList>{{u"产品"_s}}));
    QVERIFY(editor.field()->text().isEmpty());

    // The final count of two changes, one for the comma and one for the chip click, shows that
    // setTags() does not report back through the callback.
    editor.setTags({u"产品"_s, u"设计"_s});
    QCOMPARE(editor.field()->placeholderText(), u"+ 标签"_s);
    QTRY_COMPARE(editor.chips().size(), 2);
    editor.chips().first()->click();
    QCOMPARE(changes.last(), QStringList{u"设计"_s});
    editor.field()->setText(u"  "_s);
    QTest::keyClick(editor.field(), Qt::Key_Return);
    QCOMPARE(changes.size(), 2);
    QVERIFY(editor.field()->text().isEmpty());
}

void MeetingLinkTest::pickerFilterAndGroups()
{
    Calendars c;
    const EventRef past = c.add(fields(u"周会"_s, at(-2, 10)));
    // Runs from 14:30 to 15:30, so it is still going on at now, yet it is grouped by its start and
    // counts as past.
    const EventRef running = c.add(fields(u"评审"_s, at(0, 14, 30)));
    // Starts exactly at now and is expected among the past ones: upcoming means strictly later.
    const EventRef startsNow = c.add(fields(std::nullopt, now));
    const EventRef soon = c.add(fields(u"客户电话"_s, at(0, 17)));
    const EventRef later = c.add(fields(u"规划"_s, at(3, 9)));
    EventFields allDayFields = fields(u"团建"_s, at(1, 0), 24 * 60);
    allDayFields.isAllDay = true;
    allDayFields.location = u"郊野公园"_s;
    const EventRef allDay = c.add(allDayFields);
    EventFields declinedFields = fields(u"不去的会"_s, at(1, 11));
    declinedFields.attendees = {{u"我"_s, u"me@x"_s, EventAttendee::Status::Declined, true}};
    c.add(declinedFields);
    EventFields tentativeFields = fields(u"也许去"_s, at(1, 12));
    tentativeFields.attendees = {{u"我"_s, u"me@x"_s, EventAttendee::Status::Tentative, true}};
    const EventRef tentative = c.add(tentativeFields);
    c.add(fields(u"太久以前"_s, at(-31, 10)));

    const QList<EventRef> loaded = MeetingPicker::load(*c.service);
    // Nine events were added; the declined one and the one 31 days back are left out, while the
    // tentative one stays.
    QCOMPARE(loaded.size(), 7);
    QVERIFY(!loaded.contains(nullptr));

    const auto titles = [](const QList<EventRef> &events) {
        QStringList out;
        for (const EventRef &e : events)
            out << e->title().value_or(u"-"_s);
        return out;
    };
    const auto shown = MeetingPicker::filtered(loaded, u"  "_s); // blanks filter nothing
    // The all-day event is loaded but not listed without a search; the query for its place below
    // does find it.
    QVERIFY(!titles(shown).contains(u"团建"_s));
    const auto groups = MeetingPicker::groups(shown, now);
    // Upcoming runs forward from the nearest start, past runs backward from the latest, so both
    // begin with the meeting closest to now.
    QCOMPARE(titles(groups.upcoming), (QStringList{u"客户电话"_s, u"也许去"_s, u"规划"_s}));
    QCOMPARE(titles(groups.past), (QStringList{u"-"_s, u"评审"_s, u"周会"_s}));
    QCOMPARE(titles(MeetingPicker::filtered(loaded, u"郊野"_s)), QStringList{u"团建"_s});
    QVERIFY(MeetingPicker::filtered(loaded, u"没有的会"_s).isEmpty());
    Q_UNUSED(past) Q_UNUSED(running) Q_UNUSED(startsNow) Q_UNUSED(soon) Q_UNUSED(later) Q_UNUSED(allDay)
    Q_UNUSED(tentative)
}

QTEST_MAIN(MeetingLinkTest)
#include "MeetingLinkTest.moc"
