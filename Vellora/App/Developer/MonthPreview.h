#pragma once

#include "Meetings/MonthPage.h"

#include <QDateTime>

namespace vellora {

// A month page of the current month with eleven invented meetings, held in
// memory only: no calendar is read or written and nothing is asked for.
namespace MonthPreview {

// The invented meetings by day, for the month of `now`.
DayItems items(const halvero::MonthGrid &grid);
// The page framed 1000 × 640, padded by 20 on the page background.
QWidget *view(const QDateTime &now = {});

} // namespace MonthPreview
} // namespace vellora
