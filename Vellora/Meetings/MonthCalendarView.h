#pragma once

#include "Meetings/MonthPage.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace vellora {

class AppButton;
class CalendarService;
class IconButton;
class ScrollWheelCatcher;

// The month calendar of the range "全部": a header with the month and the
// paging buttons, the weekday row and one month page at a time, paged by the
// buttons, the wheel, a touchpad swipe or the remote. Every page's events
// are fetched once and kept until the calendar changes.
class MonthCalendarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageLimit = 120;
    static constexpr int slideMilliseconds = 320;

    MonthCalendarView(CalendarService &calendar, QString search, MonthActions actions, QDateTime base,
                      QWidget *parent = nullptr);

    int page() const { return m_page; }
    bool forward() const { return m_forward; }
    // Moves to the page, clamped; the change happens on the next turn of the
    // event loop, as its own animation.
    void go(int target);
    // Filters every page by this text from now on.
    void setSearch(const QString &search);
    QList<int> cachedPages() const { return m_cache.keys(); }
    const DayItems *cached(int page) const;
    MonthPage *currentPage() const { return m_current; }
    QString title() const;
    // The title as drawn; it settles on title() when a change of month ends.
    QWidget *titleView() const { return m_titleLabel; }
    // Whether a change of month is still sliding.
    bool sliding() const;
    // One page's meetings: a single query over the grid's 42 days, grouped
    // by the day each meeting starts.
    static DayItems loadItems(const CalendarService &calendar, const halvero::MonthGrid &grid);
    ScrollWheelCatcher *catcher() const { return m_catcher; }
    QWidget *pageArea() const { return m_area; }
    AppButton *todayButton() const { return m_today; }

signals:
    void pageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(int page);
    void setPage(int page);
    void revisionChanged();
    void rebuildPage();
    void finishSlide();
    MonthPage *makePage(int page);
    QRect pageRect() const;

    CalendarService &m_calendar;
    QString m_search;
    MonthActions m_actions;
    QDateTime m_base;
    int m_page = 0;
    bool m_forward = true;
    QHash<int, DayItems> m_cache;

    QWidget *m_header;
    QWidget *m_titleLabel;
    IconButton *m_previous;
    AppButton *m_today;
    IconButton *m_next;
    QWidget *m_weekdays;
    QWidget *m_area;
    ScrollWheelCatcher *m_catcher;
    QPointer<MonthPage> m_current;
    QPointer<QWidget> m_slideView;
    QPointer<QVariantAnimation> m_slide;
};

} // namespace vellora
