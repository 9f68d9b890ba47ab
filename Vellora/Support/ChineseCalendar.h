#pragma once

class QCalendarWidget;

namespace vellora {

// Gives a calendar the interface's Chinese month and weekday names, weeks
// from Monday. A calendar that pops up is a window of its own and takes the
// process's locale, not the one of the field it belongs to, so each
// calendar is told.
void useChineseCalendar(QCalendarWidget *calendar);

} // namespace vellora
