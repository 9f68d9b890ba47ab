#pragma once

#include "Services/ReminderScheduler.h"

#include <QTimer>
#include <QWidget>

#include <functional>

namespace vellora {

class BubbleText;
class CountdownFigure;
class ProgressLine;

// The card of a due meeting reminder: which meeting, how long until it
// starts (redrawn every second), a bar filling from the reminder to the
// start, and buttons to join, snooze for 5 minutes or dismiss.
class ReminderView : public QWidget {
    Q_OBJECT
public:
    struct Countdown {
        QString figure;
        QString label;
        bool due = false; // drawn in the alarm colour
        bool operator==(const Countdown &) const = default;
    };
    // secs: whole seconds from now to the start, truncated toward zero.
    static Countdown countdown(qint64 secs);
    static qint64 secondsUntil(const QDateTime &now, const QDateTime &start);
    // 0...1: how far now is from the firing to the start (at least 60 s).
    static double progress(const QDateTime &now, const QDateTime &fireDate, const QDateTime &start);
    static QString stripText(const QDateTime &now, const QDateTime &start);

    ReminderView(const MeetingReminder &reminder, std::function<void()> onDismiss, std::function<void(int)> onSnooze,
                 std::function<void()> onJoin, std::function<QDateTime()> clock = {}, QWidget *parent = nullptr);

    QString shownFigure() const;
    QString shownLabel() const;
    QString shownStrip() const;
    QList<QWidget *> buttons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();

    MeetingReminder m_reminder;
    std::function<QDateTime()> m_clock;
    QTimer m_timer;
    QString m_strip;
    CountdownFigure *m_figure;
    BubbleText *m_label;
    ProgressLine *m_progress;
    QList<QWidget *> m_buttons;
};

} // namespace vellora
