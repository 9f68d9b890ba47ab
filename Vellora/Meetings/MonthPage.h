#pragma once

#include "Meetings/MeetingItem.h"
#include "Meetings/ShapedLine.h"
#include "Support/RoundedSprites.h"

#include "geometry/MonthGrid.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <utility>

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

// The fonts a page's day cells draw with, made once per page: a font made
// afresh for every chip has to look up its font engine again each time.
struct CellFonts {
    QFont time;
    QFont title;
    QFont more;
    QFont badge;
    QFont todayBadge;

    static CellFonts make();
};

// One page of the month calendar: six rows of seven day cells on a rounded
// card, each day's meetings filtered by the page's search text.
class MonthPage : public QWidget {
    Q_OBJECT
public:
    static constexpr double radius = 12;

    MonthPage(halvero::MonthGrid grid, DayItems items, QString search, MonthActions actions,
              QWidget *parent = nullptr);
    ~MonthPage() override;

    const halvero::MonthGrid &grid() const { return m_grid; }
    QList<MeetingItem> filtered(const QDateTime &day) const;
    DayCell *cell(int index) const { return m_cells.at(index); }
    const CellFonts &fonts() const { return m_fonts; }
    // The chips' rounded bars and fills, made once per size and colour.
    RoundedSprites &shapes() const { return m_shapes; }
    ShapedLines &lines() const { return m_lines; }
    // A translucent colour laid over the card, as one opaque colour: a
    // cell filling with it writes its pixels instead of blending them.
    // Over a card that is not opaque, the colour itself.
    QColor overCard(const QColor &colour) const;
    // The card's outline in a cell's coordinates, so the cell stays inside
    // the rounded corners.
    QPainterPath shapeFor(const QWidget *cell) const;
    // The start of today and of tomorrow, from one reading of the clock:
    // every cell asks on every paint, and the calendar's day arithmetic
    // costs far more than the comparison.
    std::pair<QDateTime, QDateTime> today() const;
    // Whether a local date's own wall clock reads as the calendar's zone
    // would: then its time of day needs no formatting through the calendar.
    bool wallClockIsCalendars() const { return m_wallClock; }
    // Whether pages are drawn a row of cells per thread yet. The helper
    // threads' first fonts are loaded in the background first; until then
    // the cells draw themselves.
    static bool helpersReady();
    // Ends the helper threads, and with them the fonts each loaded for
    // itself; the next page to paint warms new ones. Done half a minute
    // after the last page left the screen, and at once when the window
    // closes.
    static void releaseHelpers();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Draws the card and all the cells straight into the image under the
    // painter, a row of cells at a time on several threads; false, drawing
    // nothing, where that could differ from the cells drawing themselves.
    bool paintAtOnce(QPainter &painter, const QPaintEvent *event);
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    halvero::MonthGrid m_grid;
    DayItems m_items;
    QString m_search;
    CellFonts m_fonts;
    mutable RoundedSprites m_shapes;
    mutable ShapedLines m_lines;
    mutable QHash<QPair<QRgb, QRgb>, QColor> m_overCard;
    mutable std::pair<QDateTime, QDateTime> m_today;
    bool m_wallClock;
    bool m_shown = false;

    // Counts the pages on screen, for the helper threads' lifetime.
    void countShown(bool shown);
    QList<DayCell *> m_cells;
    QWidget *m_border;
};

} // namespace vellora
