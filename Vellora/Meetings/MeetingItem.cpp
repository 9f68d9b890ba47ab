/*
 * Copies the fields of a calendar event into a value that views can compare, hash and search
 * without touching the event again. The constructor does all the reading; equality, hashing and
 * the search filter then work on the copied fields alone.
 */
#include "Meetings/MeetingItem.h"

#include <QHashFunctions>
#include <QUuid>

#include "text/Text.h"

using namespace Qt::StringLiterals;

namespace vellora {

MeetingItem::MeetingItem(const EventRef &source)
    : event(source)
{
    QString identifier = event->eventIdentifier();
    // Without a store identifier a random one is made, so two snapshots of such an event never
    // compare equal.
    if (identifier.isEmpty())
        identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Whole seconds truncated toward zero, also before 1970.
    const qint64 seconds = event->startDate().toMSecsSinceEpoch() / 1000;
    id = identifier + u'@' + QString::number(seconds);
    title = event->title().value_or(u"（无标题）"_s);
    start = event->startDate();
    end = event->endDate();
    isAllDay = event->isAllDay();
    const StoreCalendarRef &calendar = event->calendar();
    calendarTitle = calendar ? calendar->title : QString();
    color = calendar && calendar->color.isValid() ? calendar->color : systemBlue();
    location = event->location();
    // Only the first alarm counts, with its sign turned: an offset of -900 gives 15. Without
    // alarms alarmMinutes stays empty, which is not the same as 0.
    if (!event->alarms().isEmpty())
        alarmMinutes = int(event->alarms().first().relativeOffset / -60);
    editable = calendar && calendar->allowsContentModifications;
}

bool MeetingItem::operator==(const MeetingItem &other) const
{
    return id == other.id && title == other.title && start == other.start && end == other.end
        && isAllDay == other.isAllDay && calendarTitle == other.calendarTitle && color == other.color
        && location == other.location && alarmMinutes == other.alarmMinutes && editable == other.editable;
}

size_t qHash(const MeetingItem &item, size_t seed)
{
    // Equal items have equal ids, so hashing the id alone agrees with operator==.
    return qHash(item.id, seed);
}

QList<MeetingItem> filterMeetings(const QList<MeetingItem> &items, const QString &search)
{
    const QString q = halvero::Text::trimmingWhitespace(search);
    if (q.isEmpty())
        return items;
    QList<MeetingItem> found;
    for (const MeetingItem &item : items) {
        if (item.title.contains(q, Qt::CaseInsensitive) || item.location.value_or(QString()).contains(q, Qt::CaseInsensitive))
            found.append(item);
    }
    return found;
}

} // namespace vellora
