/*
 * Gives the calendar its own locale, then fixes the week's start on Monday.
 */
#include "Support/ChineseCalendar.h"

#include <QCalendarWidget>
#include <QLocale>

namespace vellora {

void useChineseCalendar(QCalendarWidget *calendar)
{
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar->setFirstDayOfWeek(Qt::Monday);
}

} // namespace vellora
