/*
 * Does date arithmetic in one time zone, with weeks that start on Monday, on top of an ICU
 * calendar. Instants go in as milliseconds since the epoch, are split into local fields by ICU,
 * and come back as UTC values. Even the const methods load their instant into the one ICU calendar
 * the object holds, so an object must not be used from two threads at once; a copy has its own.
 */
#include "command/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>

namespace halvero {

namespace {

UDate toUDate(const QDateTime &date)
{
    return UDate(date.toMSecsSinceEpoch());
}

// The result is in UTC, so its own hour or day is not the local one; read those through component
// or format. Rounding down keeps instants before 1970 from moving later, as a plain cast would.
QDateTime fromUDate(UDate date)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(date)), Qt::UTC);
}

std::unique_ptr<icu::Calendar> makeChinaWeek(icu::TimeZone *zone)
{
    UErrorCode status = U_ZERO_ERROR;
    // The ICU calendar takes ownership of the zone, even when construction fails, so the second
    // attempt needs a zone of its own. getGMT returns a shared object, hence the clone.
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale("zh_CN"), status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(),
                                                            icu::Locale("zh_CN"), status);
    }
    calendar->setFirstDayOfWeek(UCAL_MONDAY);
    // Fields out of range roll over instead of failing, which date and bySettingTime inherit.
    calendar->setLenient(true);
    // Where clocks jump from 2:00 to 3:00, 2:30 becomes 3:00; where an hour repeats, its first
    // pass is taken.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return calendar;
}

UCalendarDateFields fieldOf(Calendar::Unit unit)
{
    switch (unit) {
    case Calendar::Unit::Year: return UCAL_YEAR;
    case Calendar::Unit::Month: return UCAL_MONTH;
    case Calendar::Unit::Day: return UCAL_DATE;
    case Calendar::Unit::Hour: return UCAL_HOUR_OF_DAY;
    case Calendar::Unit::Minute: return UCAL_MINUTE;
    case Calendar::Unit::Second: return UCAL_SECOND;
    case Calendar::Unit::Weekday: return UCAL_DAY_OF_WEEK;
    case Calendar::Unit::WeekOfYear: return UCAL_WEEK_OF_YEAR;
    }
    return UCAL_DATE;
}

} // namespace

Calendar Calendar::chinaWeek()
{
    // The host zone is read once here; a later change of the system setting does not reach this
    // object.
    return Calendar(makeChinaWeek(icu::TimeZone::detectHostTimeZone()));
}

Calendar Calendar::chinaWeek(const QString &timeZoneId)
{
    // Borrows the characters of timeZoneId without copying them, which is enough as the id is used
    // only within this call.
    icu::UnicodeString id(false, reinterpret_cast<const char16_t *>(timeZoneId.constData()),
                          int32_t(timeZoneId.size()));
    // ICU answers an unknown id with a zone that behaves like GMT, not with null.
    return Calendar(makeChinaWeek(icu::TimeZone::createTimeZone(id)));
}

Calendar::Calendar(std::unique_ptr<icu::Calendar> calendar) : m_calendar(std::move(calendar)) {}
Calendar::Calendar(const Calendar &other) : m_calendar(other.m_calendar->clone()) {}
Calendar &Calendar::operator=(const Calendar &other)
{
    if (this != &other)
        m_calendar.reset(other.m_calendar->clone());
    return *this;
}
// A moved-from object holds no ICU calendar; it may only be destroyed or assigned to.
Calendar::Calendar(Calendar &&) noexcept = default;
Calendar &Calendar::operator=(Calendar &&) noexcept = default;
Calendar::~Calendar() = default;

QString Calendar::timeZoneId() const
{
    icu::UnicodeString id;
    m_calendar->getTimeZone().getID(id);
    return QString(reinterpret_cast<const QChar *>(id.getBuffer()), id.length());
}

int Calendar::firstWeekday() const
{
    // ICU counts from Sunday as 1, so a week starting on Monday gives 2.
    return int(m_calendar->getFirstDayOfWeek());
}

int Calendar::component(Unit unit, const QDateTime &date) const
{
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(toUDate(date), status);
    const int value = m_calendar->get(fieldOf(unit), status);
    if (U_FAILURE(status))
        return 0;
    // ICU months start at 0: March is 2 inside and 3 for callers. The 0 returned on failure is
    // therefore never a month.
    return unit == Unit::Month ? value + 1 : value;
}

QDateTime Calendar::startOfDay(const QDateTime &date) const
{
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(toUDate(date), status);
    m_calendar->set(UCAL_HOUR_OF_DAY, 0);
    m_calendar->set(UCAL_MINUTE, 0);
    m_calendar->set(UCAL_SECOND, 0);
    m_calendar->set(UCAL_MILLISECOND, 0);
    const UDate start = m_calendar->getTime(status);
    return U_FAILURE(status) ? date : fromUDate(start);
}

QDateTime Calendar::adding(Unit unit, qint64 value, const QDateTime &date) const
{
    // Returns the value as given, not converted to UTC like the other results.
    if (value == 0)
        return date;
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(toUDate(date), status);
    // ICU takes 32-bit amounts; larger steps cannot come from the grammars.
    const qint64 limit = std::numeric_limits<int32_t>::max() / 2;
    // Clamping to 1073741823 keeps a huge step from wrapping: 4294967297 would otherwise become 1.
    const int32_t amount = int32_t(std::clamp<qint64>(value, -limit, limit));
    // ICU steps the local field, so a day added keeps the clock time across a clock change, and 31
    // January plus one month is the last day of February.
    m_calendar->add(fieldOf(unit), amount, status);
    const UDate result = m_calendar->getTime(status);
    return U_FAILURE(status) ? date : fromUDate(result);
}

bool Calendar::isSameDay(const QDateTime &a, const QDateTime &b) const
{
    return startOfDay(a) == startOfDay(b);
}

qint64 Calendar::daysBetween(const QDateTime &a, const QDateTime &b) const
{
    // Both ends move to the start of their day, so Monday 23:00 to Tuesday 01:00 counts as 1. This
    // has to come before setTime below, because startOfDay uses the same ICU calendar. The result
    // is negative when b is the earlier day.
    const UDate from = toUDate(startOfDay(a));
    const UDate to = toUDate(startOfDay(b));
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(from, status);
    const qint64 days = m_calendar->fieldDifference(to, UCAL_DATE, status);
    return U_FAILURE(status) ? 0 : days;
}

std::optional<QDateTime> Calendar::date(int year, int month, int day, int hour, int minute, int second) const
{
    UErrorCode status = U_ZERO_ERROR;
    // Drops the fields left by the previous call, which could otherwise influence the result.
    m_calendar->clear();
    m_calendar->set(UCAL_EXTENDED_YEAR, year);
    m_calendar->set(UCAL_MONTH, month - 1);
    m_calendar->set(UCAL_DATE, day);
    m_calendar->set(UCAL_HOUR_OF_DAY, hour);
    m_calendar->set(UCAL_MINUTE, minute);
    m_calendar->set(UCAL_SECOND, second);
    m_calendar->set(UCAL_MILLISECOND, 0);
    const UDate result = m_calendar->getTime(status);
    // Success does not prove the fields were in range: 31 February of a common year gives 3 March.
    if (U_FAILURE(status) || !std::isfinite(result))
        return std::nullopt;
    return fromUDate(result);
}

std::optional<QDateTime> Calendar::bySettingTime(int hour, int minute, int second, const QDateTime &date) const
{
    UErrorCode status = U_ZERO_ERROR;
    m_calendar->setTime(toUDate(date), status);
    const int year = m_calendar->get(UCAL_EXTENDED_YEAR, status);
    const int month = m_calendar->get(UCAL_MONTH, status);
    const int day = m_calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // The 1 is added because date takes it off again. An hour of 24 rolls into the next day.
    return this->date(year, month + 1, day, hour, minute, second);
}

QString Calendar::format(const QString &pattern, const QDateTime &date, const char *locale) const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString p(false, reinterpret_cast<const char16_t *>(pattern.constData()), int32_t(pattern.size()));
    icu::SimpleDateFormat formatter(p, icu::Locale(locale), status);
    if (U_FAILURE(status))
        return QString();
    // Gives the formatter this object's zone; it would otherwise use the default one.
    formatter.setCalendar(*m_calendar);
    icu::UnicodeString out;
    formatter.format(toUDate(date), out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

} // namespace halvero
