#pragma once

#include "Manager/MeetingItem.h"

#include "MonthGrid.h"

#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QWidget>

#include <functional>

namespace vellora {

class DayCell;

// A month's meetings by day: the key is the start of the day (milliseconds
// since 1970) on which each meeting starts.
using DayItems = QHash<qint64, QList<MeetingItem>>;

// What the month views hand back to the meetings page.
struct MonthActions {
    std::function<void(const QDateTime &day)> onNew = [](const QDateTime &) {};
    std::function<void(const MeetingItem &)> onEdit = [](const MeetingItem &) {};
    std::function<void(const MeetingItem &)> onDelete = [](const MeetingItem &) {};
    std::function<void(const MeetingItem &)> onNote = [](const MeetingItem &) {};
    // How many minutes records belong to a meeting.
    std::function<int(const MeetingItem &)> noteCount = [](const MeetingItem &) { return 0; };
};

// One page of the month calendar: six rows of seven day cells on a rounded
// card, each day's meetings filtered by the page's search text.
class MonthPage : public QWidget {
    Q_OBJECT
public:
    static constexpr double radius = 12;

    MonthPage(halvero::MonthGrid grid, DayItems items, QString search, MonthActions actions,
              QWidget *parent = nullptr);

    const halvero::MonthGrid &grid() const { return m_grid; }
    QList<MeetingItem> filtered(const QDateTime &day) const;
    DayCell *cell(int index) const { return m_cells.at(index); }
    // The card's outline in a cell's coordinates, so the cell stays inside
    // the rounded corners.
    QPainterPath shapeFor(const QWidget *cell) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    halvero::MonthGrid m_grid;
    DayItems m_items;
    QString m_search;
    QList<DayCell *> m_cells;
    QWidget *m_border;
};

} // namespace vellora
