#pragma once

#include "command/Calendar.h"
#include "records/Todos.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vellora {

// Every date, time, duration and reminder text of the interface, in
// Simplified Chinese, on one Gregorian zh_CN calendar with Monday first and
// the time zone current when it was first used.
namespace Fmt {

const halvero::Calendar &cal();

// The clock that "today" is read from; tests fix it.
void setClock(std::function<QDateTime()> clock);
QDateTime now();

// Whole calendar days from the start of today to the start of the date's day.
int dayDiff(const QDateTime &date);

// The date with an ICU pattern in zh_CN; formatters are built once per
// pattern and kept.
QString format(const QString &pattern, const QDateTime &date);

QString hm(const QDateTime &date);        // HH:mm
QString mdw(const QDateTime &date);       // M月d日 EEE
QString mdwLong(const QDateTime &date);   // M月d日EEEE
QString weekday(const QDateTime &date);   // EEE
QString ymdw(const QDateTime &date);      // yyyy年M月d日 EEE
QString mdhm(const QDateTime &date);      // M月d日 HH:mm
QString ymd(const QDateTime &date);       // yyyy年M月d日
QString md(const QDateTime &date);        // M月d日
QString mdw2(const QDateTime &date);      // M月d日 EEE
QString ymd2(const QDateTime &date);      // yyyy年M月d日

// The to-do page's groups, in the order it shows them.
const QStringList &todoGroupOrder();

// The age of a record as of now.
QString relative(const QDateTime &date, const QDateTime &now);
QString timecode(double seconds);
QString clock(double seconds);
// A file size in decimal units: "N 字节" under 1,000, whole KB, MB with one
// decimal, GB and above with two, trailing zeros dropped.
QString bytes(qint64 count);
QString noteGroup(const QDateTime &date);
// The group of a to-do with this due date (none: no due date).
QString todoGroup(const std::optional<QDateTime> &due, bool dueHasTime, bool done);
QString todoGroup(const halvero::TodoItem &item);
QString due(const QDateTime &date, bool hasTime);
QString shortDay(const QDateTime &date);
QString duration(int minutes);
QString period(const QDateTime &date);
QString alarm(std::optional<int> minutesBefore);
QString spokenTime(const QDateTime &date);
QString spoken(const QDateTime &date);
QString dayName(const QDateTime &date);
QString dayFull(const QDateTime &date);
QString month(const QDateTime &date);
QString range(const QDateTime &start, const QDateTime &end);
QString dateTime(const QDateTime &date);

} // namespace Fmt
} // namespace vellora
