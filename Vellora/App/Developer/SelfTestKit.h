#pragma once

#include "Services/ReminderScheduler.h"

#include <QPointF>
#include <QString>

namespace vellora::SelfTest {

// Lets timers, scheduled work and drawing run for this long.
void wait(double seconds);

// Prints one check line, "✔ label" or "✘ label", with the detail after a
// space when there is one; answers whether it passed.
bool check(bool passed, const QString &label, const QString &detail = {});

// Real pointer input through the X server (its test extension), so the
// window manager sees it as a user's: moves the pointer to a point of Qt's
// global coordinates, or presses and releases a button there (1 left, 3
// right). False without an X server that takes such input.
bool movePointer(QPointF global);
bool click(QPointF global, int button);

// A reminder of a meeting five minutes from now, with a link to join.
MeetingReminder sampleReminder();

} // namespace vellora::SelfTest
