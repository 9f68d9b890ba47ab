#pragma once

#include "Platform/CalendarStore.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vellora {

// What every meetings view shows of one calendar event: a snapshot taken
// when the page loads, so drawing never reads the live event. The event
// itself rides along for editing, deleting and the minutes link.
struct MeetingItem {
    // Identifier + "@" + start seconds: the occurrences of one series share
    // the identifier and differ by start.
    QString id;
    EventRef event;
    QString title;
    QDateTime start;
    QDateTime end;
    bool isAllDay = false;
    QString calendarTitle;
    QColor color;
    std::optional<QString> location;
    std::optional<int> alarmMinutes;
    bool editable = false;

    explicit MeetingItem(const EventRef &event);

    // A fresh snapshot of an unchanged event equals the old one: the event
    // handle is not compared.
    bool operator==(const MeetingItem &other) const;
};

size_t qHash(const MeetingItem &item, size_t seed = 0);

// The items whose title or place contains the search text, in order; blanks
// around the text are ignored, and a blank text keeps everything.
QList<MeetingItem> filterMeetings(const QList<MeetingItem> &items, const QString &search);

} // namespace vellora
