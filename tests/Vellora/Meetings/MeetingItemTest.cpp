/*
 * Checks how a MeetingItem is derived from a calendar event: its identifier, display fields,
 * reminder minutes and equality. makeEvent() builds each event in memory, so no store is involved,
 * and calendar() supplies the calendar where a test needs one. The _data methods feed their rows
 * to the test of the same name, which runs once per row.
 */
#include "Meetings/MeetingItem.h"

#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// The end is set an hour after the start and overwrites what the caller put in fields; calendar id
// "c" is the prefix the identifier test expects.
EventRef makeEvent(const QString &uid, const QDateTime &start, EventFields fields = {})
{
    fields.start = start;
    fields.end = start.addSecs(3600);
    EventOrigin origin;
    origin.calendarId = u"c"_s;
    origin.uid = uid;
    return std::make_shared<CalendarEvent>(origin, fields, std::make_shared<quint64>(0));
}

StoreCalendarRef calendar(bool writable, QColor color = QColor(u"#E0765C"_s))
{
    return std::make_shared<StoreCalendar>(StoreCalendar{u"c"_s, u"工作"_s, color, writable, u"本机"_s, {}});
}

} // namespace

class MeetingItemTest : public QObject {
    Q_OBJECT
private slots:
    void identity_data();
    void identity();
    void fields();
    void alarms_data();
    void alarms();
    void equalityIgnoresTheHandle();
};

void MeetingItemTest::identity_data()
{
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<QString>("id");
    // The identifier is calendar, slash, uid, at sign, then the start in whole seconds: 90,700 ms
    // gives 90. For -90,700 ms, flooring would give -91 instead of -90.
    QTest::newRow("90.7 s") << qint64(90'700) << u"c/E1@90"_s;
    // Truncated toward zero, not floored.
    QTest::newRow("before 1970") << qint64(-90'700) << u"c/E1@-90"_s;
}

void MeetingItemTest::identity()
{
    QFETCH(qint64, msecs);
    QFETCH(QString, id);
    const MeetingItem item(makeEvent(u"E1"_s, QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)));
    QCOMPARE(item.id, id);
    // A never-saved event gets a fresh identifier each time.
    const EventRef unsaved = makeEvent(QString(), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    // The start is the epoch, so the suffix is fixed at @0 and only the part before it can differ
    // between the two items.
    QVERIFY(MeetingItem(unsaved).id.endsWith(u"@0"_s));
    QVERIFY(MeetingItem(unsaved).id != MeetingItem(unsaved).id);
}

void MeetingItemTest::fields()
{
    const QDateTime start(QDate(2026, 3, 5), QTime(9, 0));
    // A title that was never set gets the placeholder, while one set to an empty string, as in the
    // second case, is kept as it is. Location likewise stays absent or becomes a present but empty
    // value.
    EventFields untitled;
    untitled.calendar = calendar(false);
    const MeetingItem readOnly(makeEvent(u"E"_s, start, untitled));
    QCOMPARE(readOnly.title, u"（无标题）"_s);
    QCOMPARE(readOnly.calendarTitle, u"工作"_s);
    QCOMPARE(readOnly.color, QColor(u"#E0765C"_s));
    QVERIFY(!readOnly.editable);
    QVERIFY(!readOnly.location);
    QVERIFY(!readOnly.alarmMinutes);

    EventFields empty;
    empty.title = QString();
    empty.location = QString();
    const MeetingItem orphan(makeEvent(u"E"_s, start, empty));
    QCOMPARE(orphan.title, QString()); // an empty title stays empty
    QCOMPARE(orphan.location, std::optional<QString>(QString()));
    QCOMPARE(orphan.calendarTitle, QString());
    QCOMPARE(orphan.color, systemBlue());
    QVERIFY(!orphan.editable);

    EventFields colourless;
    // A default QColor is invalid, so the item falls back to systemBlue(), just as it does with no
    // calendar at all.
    colourless.calendar = calendar(true, QColor());
    const MeetingItem writable(makeEvent(u"E"_s, start, colourless));
    QVERIFY(writable.editable);
    QCOMPARE(writable.color, systemBlue());
}

void MeetingItemTest::alarms_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("minutes");
    // Offsets are seconds from the start, negative before it; minutes flip the sign and drop the
    // fraction, so -90 s is 1.5 and becomes 1, and 600 s after becomes -10.
    QTest::newRow("300 s before") << qint64(-300) << 5;
    QTest::newRow("90 s before") << qint64(-90) << 1;
    QTest::newRow("at the start") << qint64(0) << 0;
    QTest::newRow("after the start") << qint64(600) << -10;
}

void MeetingItemTest::alarms()
{
    QFETCH(qint64, offset);
    QFETCH(int, minutes);
    EventFields f;
    // Only the first alarm counts.
    f.alarms = {EventAlarm::relative(offset), EventAlarm::relative(-3600)};
    const MeetingItem item(makeEvent(u"E"_s, QDateTime(QDate(2026, 3, 5), QTime(9, 0)), f));
    QCOMPARE(item.alarmMinutes, std::optional<int>(minutes));
}

void MeetingItemTest::equalityIgnoresTheHandle()
{
    const QDateTime start(QDate(2026, 3, 5), QTime(9, 0));
    EventFields f;
    f.title = u"周会"_s;
    f.calendar = calendar(true);
    const MeetingItem a(makeEvent(u"E"_s, start, f));
    const MeetingItem b(makeEvent(u"E"_s, start, f));
    // Each makeEvent() call allocates its own event, so the pointers differ while the contents
    // match. Equal items must also hash alike, or hashed containers would treat them as distinct.
    QVERIFY(a.event != b.event);
    QVERIFY(a == b);
    QCOMPARE(qHash(a), qHash(b));
    f.title = u"周会（改）"_s;
    QVERIFY(!(a == MeetingItem(makeEvent(u"E"_s, start, f))));
}

QTEST_GUILESS_MAIN(MeetingItemTest)
#include "MeetingItemTest.moc"
