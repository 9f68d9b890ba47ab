#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvero {

// Maps spoken words onto one entry of a short list of names: a calendar that
// a command names, or the answer to "which one?" over a list the system read
// out. Both give an index into the list, or nothing.
namespace CalendarMatcher {

// Groups of words that name the same kind of calendar.
const QList<QStringList> &synonyms();
// Lower case without spaces and without words such as 日历 or 我的 that
// every calendar name could carry.
QString normalize(const QString &text);
// Spoken words that are only filler words name the calendar whose title
// they equal, and nothing else.
std::optional<int> bestMatch(const QString &spoken, const QStringList &names);
// An ordinal (第二个, 最后一个), a number (2号) or a name.
std::optional<int> pick(const QString &reply, const QStringList &names);

} // namespace CalendarMatcher

} // namespace halvero
