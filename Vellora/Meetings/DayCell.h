#pragma once

#include "Meetings/MonthPage.h"

#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace vellora {

class DayPopover;

// What day cells are drawn with besides themselves. A page drawn on several
// threads at once gives each its own: fonts and laid-out text are not to be
// shared between threads.
struct CellCanvas {
    const CellFonts &fonts;
    ShapedLines &lines;
    RoundedSprites &shapes;
};

// The theme's colours a cell draws with, read once on the GUI thread.
struct CellColours {
    QColor text;
    QColor text3;
    QColor otherMonthBadge;
    QColor todayBadge;
    QColor todayBadgeText;
    QColor hairline;

    static CellColours current();
};

// The chip of one meeting in a day cell, drawn by the cell.
namespace MeetingChip {
constexpr double chipHeight = 18;

QString tooltip(const MeetingItem &item);
// The start as Fmt::hm gives it; read off the date's own clock when that
// is a local date and the wall clock is the calendar's (the page knows).
QString startTime(const QDateTime &start, bool wallClockIsCalendars);
// The time's and the title's fonts as the painter has resolved them.
struct Fonts {
    QFont time;
    QFont title;
};
// Expects the painter's font to be fonts.title, for titles that cannot be
// shaped once, and leaves it so. `time` is the start as startTime gives it.
void paint(QPainter &painter, const QRectF &rect, const MeetingItem &item, const QString &time, bool dimmed,
           bool hover, const CellCanvas &canvas, const CellColours &colours, const Fonts &fonts);
} // namespace MeetingChip

// One day of a month page: its number, as many meeting chips as fit and a
// note of the rest. A click shows the day's popover, a double click asks for
// a new meeting there, a chip edits its meeting.
class DayCell : public QWidget {
    Q_OBJECT
public:
    static constexpr double inset = 4;
    static constexpr double numberRow = 24;
    static constexpr double lineSpacing = 1;

    // How many chips fit in a cell of this height for n items, and whether
    // a "还有 N 个" line is needed.
    struct Fit {
        int shown;
        int more;
    };
    static Fit fit(double height, int count);

    DayCell(QDateTime day, bool inMonth, QList<MeetingItem> items, int row, int column, const MonthPage *page,
            MonthActions actions, QWidget *parent = nullptr);

    const QDateTime &day() const { return m_day; }
    bool inMonth() const { return m_inMonth; }
    const QList<MeetingItem> &items() const { return m_items; }
    bool isToday() const;
    bool dimmed() const;
    QString badge() const;
    // What assistive technology reads for the cell. Made when it asks: the
    // date's words cost more than the rest of building a cell.
    QString accessibleLabel() const;
    // Whether painting at this device scale writes every pixel of the cell
    // with an opaque colour, so the card beneath need not be drawn.
    bool hidesCard(double scale) const;
    // The chip rectangles now shown, in item order.
    QList<QRectF> chipRects() const;

    // Everything drawing the cell reads that is not fixed when it is made,
    // taken on the GUI thread for a device of this scale, so the drawing
    // itself may run on another.
    struct Look {
        QPoint origin;
        QSize size;
        QString badge;
        bool today = false;
        bool dimmed = false;
        std::optional<QColor> fill;
        // The card's outline, for a corner cell.
        std::optional<QPainterPath> corner;
        // The card's colour, when the cell is to lay the card under itself.
        std::optional<QColor> card;
        QStringList times;
        int hoverChip = -1;
    };
    Look look(double scale) const;
    // Draws the cell with its top left at the painter's origin. Safe on any
    // thread while the cell is left alone, with a canvas of that thread's.
    void paint(QPainter &painter, const Look &look, const CellCanvas &canvas, const CellColours &colours) const;
    // The page drew the cell on this device in the paint now running, so
    // the cell's own paint event there has nothing left to do.
    void paintedOn(const QPaintDevice *device) { m_paintedOn = device; }

    void showDay();
    DayPopover *popover() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Hover, or a day of a neighbouring month, laid over the card.
    std::optional<QColor> tint() const;
    bool isToday(const std::pair<QDateTime, QDateTime> &today) const;
    bool dimmed(const std::pair<QDateTime, QDateTime> &today) const;
    // Only the four corner cells meet the card's rounded outline.
    bool atCorner() const { return (m_row == 0 || m_row == 5) && (m_column == 0 || m_column == 6); }
    static QList<QRectF> chipRects(QSizeF size, int count);
    int chipAt(const QPointF &point) const;
    void chipClicked(const MeetingItem &item);

    QDateTime m_day;
    bool m_inMonth;
    QList<MeetingItem> m_items;
    int m_row;
    int m_column;
    const MonthPage *m_page;
    MonthActions m_actions;
    bool m_hover = false;
    int m_hoverChip = -1;
    int m_pressedChip = -1;
    bool m_pressed = false;
    QTimer m_singleClick;
    QPointer<DayPopover> m_popover;
    const QPaintDevice *m_paintedOn = nullptr;
};

} // namespace vellora
