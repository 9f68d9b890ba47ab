#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace halvero {

// A Gregorian calendar over ICU: every component read and every date step of
// the command language and the to-do rules goes through one of these.
// Instants are QDateTime values (compared as instants, whatever their Qt::TimeSpec);
// results are in UTC.
class Calendar {
public:
    enum class Unit { Year, Month, Day, Hour, Minute, Second, Weekday, WeekOfYear };

    // Gregorian, zh_CN, Monday first, lenient, skipped wall times move to the
    // next valid time and repeated ones take the first. The time zone is the
    // host's as it is right now: ICU caches its default zone, so it is looked
    // up afresh on every call.
    static Calendar chinaWeek();
    // The same configuration in a named zone (an Olson id such as
    // "Asia/Shanghai"); an unknown id gives UTC.
    static Calendar chinaWeek(const QString &timeZoneId);

    Calendar(const Calendar &other);
    Calendar &operator=(const Calendar &other);
    Calendar(Calendar &&) noexcept;
    Calendar &operator=(Calendar &&) noexcept;
    ~Calendar();

    QString timeZoneId() const;
    // 1 = Sunday … 7 = Saturday, as ICU and the platform number weekdays.
    int firstWeekday() const;

    // Month is 1-based; weekday is 1 = Sunday … 7 = Saturday.
    int component(Unit unit, const QDateTime &date) const;
    QDateTime startOfDay(const QDateTime &date) const;
    // Calendar arithmetic: a day across a daylight-saving change is still one
    // calendar day; a month step clamps to the last day of a shorter month.
    QDateTime adding(Unit unit, qint64 value, const QDateTime &date) const;
    QDateTime addingDays(qint64 days, const QDateTime &date) const { return adding(Unit::Day, days, date); }
    bool isSameDay(const QDateTime &a, const QDateTime &b) const;
    // Whole calendar days from the start of a's day to the start of b's day.
    qint64 daysBetween(const QDateTime &a, const QDateTime &b) const;

    // Out-of-range fields are read leniently (31 April is 1 May, day 0 the
    // last day of the month before); nullopt only when ICU cannot form a date.
    std::optional<QDateTime> date(int year, int month, int day, int hour = 0, int minute = 0,
                                  int second = 0) const;
    // The date's day at the given clock time: a time inside a daylight-saving
    // gap moves forward to the next existing time, a repeated one is the first.
    std::optional<QDateTime> bySettingTime(int hour, int minute, int second, const QDateTime &date) const;

    // The date written with an ICU/CLDR pattern in this calendar's zone.
    QString format(const QString &pattern, const QDateTime &date, const char *locale = "en_US_POSIX") const;

private:
    explicit Calendar(std::unique_ptr<icu::Calendar> calendar);
    std::unique_ptr<icu::Calendar> m_calendar;
};

} // namespace halvero
