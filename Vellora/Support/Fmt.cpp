/*
 * Turns dates, durations, file sizes and reminder offsets into the Chinese texts of the interface.
 * Days are compared through cal(), and today comes from now(), which reads the clock that setClock
 * replaces; only relative is handed its own present moment. Date patterns go through format, which
 * keeps its ICU formatters in a static table, and the longer texts are put together from short
 * ones such as hm, mdw and dayWord. The clock and the table are shared state without a lock, so
 * calls must not overlap between threads.
 */
#include "Support/Fmt.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace vellora::Fmt {

using halvero::Calendar;
using Unit = halvero::Calendar::Unit;

namespace {

// A static inside a function is built on first use, so the clock can be read during the start-up
// of other statics too. It is returned by reference so that setClock can replace it.
std::function<QDateTime()> &clockFunction()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

bool inCurrentYear(const QDateTime &date)
{
    return cal().component(Unit::Year, date) == cal().component(Unit::Year, now());
}

// Takes a difference as dayDiff gives it. An empty result means the day has no word of its own;
// due and dayName take that as the sign to write the date instead.
QString dayWord(int days)
{
    switch (days) {
    case -1: return QStringLiteral("昨天");
    case 0: return QStringLiteral("今天");
    case 1: return QStringLiteral("明天");
    case 2: return QStringLiteral("后天");
    default: return QString();
    }
}

} // namespace

const Calendar &cal()
{
    static const Calendar calendar = Calendar::chinaWeek();
    return calendar;
}

void setClock(std::function<QDateTime()> clock)
{
    // An empty function brings the system clock back; stored as it is, it would throw on the next
    // call of now().
    clockFunction() = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

QDateTime now()
{
    return clockFunction()();
}

int dayDiff(const QDateTime &date)
{
    // Past days are negative, and the day counts, not the hours: at 00:10 a date twenty minutes
    // earlier already gives -1.
    return int(cal().daysBetween(now(), date));
}

QString format(const QString &pattern, const QDateTime &date)
{
    // Building an ICU formatter costs far more than using one, and these
    // texts are made on every redraw.
    static QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formatters;
    // A pattern not seen before gets a null entry here, filled at the end of the block. The
    // reference points into the table, so nothing may be inserted before its last use, and after
    // the remove() below it must not be touched. Removing the entry lets the next call try the
    // pattern again.
    std::shared_ptr<icu::SimpleDateFormat> &formatter = formatters[pattern];
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        // This constructor reads the characters in place instead of copying them; the false says
        // that they need not end in a null.
        icu::UnicodeString p(false, reinterpret_cast<const char16_t *>(pattern.constData()), int32_t(pattern.size()));
        auto made = std::make_shared<icu::SimpleDateFormat>(p, icu::Locale("zh_CN"), status);
        if (U_FAILURE(status)) {
            formatters.remove(pattern);
            return QString();
        }
        // Held in a local because the ICU string reads its characters in place. adoptTimeZone
        // takes ownership of the new zone, so nothing here deletes it.
        const QString zone = cal().timeZoneId();
        made->adoptTimeZone(icu::TimeZone::createTimeZone(
            icu::UnicodeString(false, reinterpret_cast<const char16_t *>(zone.constData()), int32_t(zone.size()))));
        formatter = std::move(made);
    }
    icu::UnicodeString out;
    // UDate counts milliseconds since the epoch, as toMSecsSinceEpoch does. The text is therefore
    // in the calendar's zone, whatever zone the QDateTime carries.
    formatter->format(UDate(date.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

QString hm(const QDateTime &date) { return format(QStringLiteral("HH:mm"), date); }
QString mdw(const QDateTime &date) { return format(QStringLiteral("M月d日 EEE"), date); }
QString mdwLong(const QDateTime &date) { return format(QStringLiteral("M月d日EEEE"), date); }
QString weekday(const QDateTime &date) { return format(QStringLiteral("EEE"), date); }
QString ymdw(const QDateTime &date) { return format(QStringLiteral("yyyy年M月d日 EEE"), date); }
QString mdhm(const QDateTime &date) { return format(QStringLiteral("M月d日 HH:mm"), date); }
QString ymd(const QDateTime &date) { return format(QStringLiteral("yyyy年M月d日"), date); }
QString md(const QDateTime &date) { return format(QStringLiteral("M月d日"), date); }
QString mdw2(const QDateTime &date) { return mdw(date); }
QString ymd2(const QDateTime &date) { return ymd(date); }

const QStringList &todoGroupOrder()
{
    static const QStringList order = {QStringLiteral("已逾期"), QStringLiteral("今天"), QStringLiteral("明天"),
                                      QStringLiteral("7 天内"), QStringLiteral("以后"), QStringLiteral("未定日期")};
    return order;
}

QString relative(const QDateTime &date, const QDateTime &now)
{
    // The parameter hides the function now(), so the whole text rests on the caller's moment. A
    // date after it makes t negative and reads as "刚刚".
    const double t = (now.toMSecsSinceEpoch() - date.toMSecsSinceEpoch()) / 1000.0;
    if (t < 60)
        return QStringLiteral("刚刚");
    if (t < 3600)
        return QStringLiteral("%1分钟前").arg(qint64(t / 60));
    // The same-day test sends an age across midnight on to the next case: at 01:00 a record from
    // 22:00 is three hours old but reads "昨天 22:00".
    if (t < 86400 && cal().isSameDay(date, now))
        return QStringLiteral("%1小时前").arg(qint64(t / 3600));
    if (cal().daysBetween(now, date) == -1)
        return QStringLiteral("昨天 ") + hm(date);
    if (cal().component(Unit::Year, date) == cal().component(Unit::Year, now))
        return mdhm(date);
    return ymd(date);
}

QString timecode(double seconds)
{
    // Beyond this a whole-second count no longer fits; such a length is not
    // a recording anyone made.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.0e15)
        return QStringLiteral("--:--");
    // Rounded as clock() rounds, so a recording's length reads the same
    // second at rest ("12秒") and while it plays ("… / 00:12").
    const qint64 s = std::llround(seconds);
    // The split is made on the rounded count: 59.6 becomes 60 and reads "01:00", and 3725 reads
    // "1:02:05".
    if (s < 3600)
        return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QString clock(double seconds)
{
    if (!std::isfinite(seconds) || std::abs(seconds) >= 9.0e15)
        return QStringLiteral("--");
    const qint64 s = std::llround(seconds);
    if (s < 60)
        return QStringLiteral("%1秒").arg(s);
    if (s < 3600)
        return QStringLiteral("%1分%2秒").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1小时%2分%3秒").arg(s / 3600).arg((s % 3600) / 60).arg(s % 60);
}

QString bytes(qint64 count)
{
    if (count < 1000)
        return QStringLiteral("%1 字节").arg(std::max<qint64>(count, 0));
    // Hides the calendar's Unit inside this function.
    struct Unit {
        const char *name;
        double size;
        int decimals;
    };
    static constexpr Unit units[] = {{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}};
    const Unit *unit = &units[0];
    for (const Unit &candidate : units) {
        // A size that rounds up to the next unit is shown in it ("1 MB", not "1000 KB").
        const double scale = std::pow(10, candidate.decimals);
        // The units rise in size, so the last one that passes wins. 940,000 is 0.94 MB, rounds to
        // 0.9 and stays "940 KB"; 960,000 rounds to 1.0 and becomes "1 MB".
        if (std::round(double(count) / candidate.size * scale) / scale >= 1)
            unit = &candidate;
    }
    QString number = QString::number(double(count) / unit->size, 'f', unit->decimals);
    // Only digits after a point may go: "1.50" becomes "1.5" and "2.00" becomes "2", while the
    // zeros of "500" have to stay.
    if (number.contains(u'.')) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
    }
    return number + u' ' + QLatin1String(unit->name);
}

QString noteGroup(const QDateTime &date)
{
    const int days = dayDiff(date);
    if (days > 0)
        return QStringLiteral("即将");
    if (days == 0)
        return QStringLiteral("今天");
    // Today and later are already handled, so days is negative from here on. Day -7 still belongs
    // to the first group and -30 to the second; older notes are grouped by calendar month.
    if (days >= -7)
        return QStringLiteral("过去 7 天");
    if (days >= -30)
        return QStringLiteral("过去 30 天");
    return QStringLiteral("%1年%2月").arg(cal().component(Unit::Year, date)).arg(cal().component(Unit::Month, date));
}

QString todoGroup(const std::optional<QDateTime> &due, bool dueHasTime, bool done)
{
    if (!due)
        return QStringLiteral("未定日期");
    const int days = dayDiff(*due);
    if (!done) {
        // With a time, an item is overdue from that moment, even today; without one, only once its
        // day has passed.
        const bool overdue = dueHasTime ? *due < now() : days < 0;
        if (overdue)
            return QStringLiteral("已逾期");
    }
    // Past days get here only for done items, which are never overdue, so one due last week is
    // listed under today.
    if (days <= 0)
        return QStringLiteral("今天");
    if (days == 1)
        return QStringLiteral("明天");
    if (days <= 7)
        return QStringLiteral("7 天内");
    return QStringLiteral("以后");
}

QString todoGroup(const halvero::TodoItem &item)
{
    return todoGroup(item.due, item.dueHasTime, item.done);
}

QString due(const QDateTime &date, bool hasTime)
{
    QString day = dayWord(dayDiff(date));
    if (day.isEmpty())
        day = inCurrentYear(date) ? mdw2(date) : ymd2(date);
    return hasTime ? day + u' ' + hm(date) : day;
}

QString shortDay(const QDateTime &date)
{
    const int days = dayDiff(date);
    // Only today and yesterday are words here; tomorrow is written as a date, unlike in due.
    if (days == 0 || days == -1)
        return dayWord(days);
    return inCurrentYear(date) ? md(date) : ymd2(date);
}

QString duration(int minutes)
{
    if (minutes <= 59)
        return QStringLiteral("%1 分钟").arg(minutes);
    const int hours = minutes / 60;
    if (minutes % 60 == 0)
        return QStringLiteral("%1 小时").arg(hours);
    return QStringLiteral("%1 小时 %2 分钟").arg(hours).arg(minutes % 60);
}

QString period(const QDateTime &date)
{
    const int hour = cal().component(Unit::Hour, date);
    if (hour <= 5)
        return QStringLiteral("凌晨");
    if (hour <= 11)
        return QStringLiteral("上午");
    if (hour == 12)
        return QStringLiteral("中午");
    if (hour <= 17)
        return QStringLiteral("下午");
    return QStringLiteral("晚上");
}

QString alarm(std::optional<int> minutesBefore)
{
    if (!minutesBefore)
        return QStringLiteral("不提醒");
    const int m = *minutesBefore;
    // Zero has to be caught first, since it would pass the day test below as "提前 0 天提醒". Days come
    // before hours because every multiple of 1440 is one of 60 too: 1440 reads as 1 day, 120 as 2
    // hours, 90 as 90 minutes.
    if (m == 0)
        return QStringLiteral("准时提醒");
    if (m % 1440 == 0)
        return QStringLiteral("提前 %1 天提醒").arg(m / 1440);
    if (m % 60 == 0)
        return QStringLiteral("提前 %1 小时提醒").arg(m / 60);
    return QStringLiteral("提前 %1 分钟提醒").arg(m);
}

QString spokenTime(const QDateTime &date)
{
    const int hour = cal().component(Unit::Hour, date);
    const int minute = cal().component(Unit::Minute, date);
    // Twelve stays 12 and midnight stays 0: 15:30 gives "下午3点半", 12:00 "中午12点" and 00:05 "凌晨0点5分".
    QString text = period(date) + QString::number(hour > 12 ? hour - 12 : hour) + u'点';
    if (minute == 30)
        text += u'半';
    else if (minute != 0)
        text += QString::number(minute) + u'分';
    return text;
}

QString spoken(const QDateTime &date)
{
    const int days = dayDiff(date);
    // The range leaves yesterday out although dayWord has a word for it; past days are spoken as a
    // date.
    const QString day = days >= 0 && days <= 2 ? dayWord(days) : mdwLong(date);
    return day + spokenTime(date);
}

QString dayName(const QDateTime &date)
{
    const QString word = dayWord(dayDiff(date));
    return word.isEmpty() ? mdw(date) : word;
}

QString dayFull(const QDateTime &date)
{
    const int days = dayDiff(date);
    if (days >= 0 && days <= 2)
        return mdw(date) + QStringLiteral(" · ") + dayWord(days);
    return mdw(date);
}

QString month(const QDateTime &date)
{
    return QString::number(cal().component(Unit::Month, date)) + u'月';
}

QString range(const QDateTime &start, const QDateTime &end)
{
    QString text = hm(start) + QStringLiteral(" – ") + hm(end);
    if (!cal().isSameDay(start, end))
        text += QStringLiteral("（次日）");
    return text;
}

QString dateTime(const QDateTime &date)
{
    return (inCurrentYear(date) ? mdw(date) : ymdw(date)) + u' ' + hm(date);
}

} // namespace vellora::Fmt
