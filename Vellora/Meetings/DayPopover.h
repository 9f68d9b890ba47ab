#pragma once

#include "Meetings/MonthPage.h"

#include <QWidget>

namespace vellora {

class AppButton;
class MeetingRow;

// A day's meetings in full, with a button for a new one; every action
// closes the popover before it runs.
class DayPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 420;
    static constexpr int maxListHeight = 360;

    DayPopover(const QDateTime &day, const QList<MeetingItem> &items, MonthActions actions, QWidget *parent = nullptr);

    AppButton *newButton() const { return m_new; }
    QList<MeetingRow *> rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppButton *m_new;
    QList<MeetingRow *> m_rows;
};

} // namespace vellora
