/*
 * Shows one month at a time and slides between months, numbered as offsets from the base date's
 * month: 0 is that month, -1 the one before. Buttons, remote control and wheel all call go(),
 * which clamps the target and defers to setPage(). That loads the month and its neighbours into a
 * cache, builds the new page from it and animates it against the leaving one. A calendar revision
 * refills the cache, while a new search only rebuilds the page.
 */
#include "Manager/MonthCalendarView.h"

#include "Manager/ScrollWheelCatcher.h"
#include "Services/CalendarService.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/Easing.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/RemoteFocus.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// Shared by the header, the weekday row and pageRect(), so that their edges line up.
constexpr int sideInset = 36;
constexpr int bottomInset = 16;

// The seven weekday letters, Monday first, right-aligned in their columns.
class WeekdayRow : public QWidget {
public:
    explicit WeekdayRow(QWidget *parent) : QWidget(parent) { setFixedHeight(24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        static const QStringList names{u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"日"_s};
        QPainter painter(this);
        painter.setFont(Theme::meta());
        const double inner = width() - 2 * sideInset;
        for (int c = 0; c < 7; ++c) {
            // Both edges are computed from the full width, so rounding does not add up across
            // columns. At width 772 the inner width is 700; column 2 runs from 236 to 336 and its
            // letter ends at 326.
            const double left = sideInset + inner * c / 7;
            const double right = sideInset + inner * (c + 1) / 7;
            // Columns 5 and 6 are Saturday and Sunday, drawn fainter.
            painter.setPen(c >= 5 ? Theme::text3().withAlpha(0.7).color() : Theme::text3().color());
            painter.drawText(QRectF(left, 0, right - left - 10, height()), Qt::AlignRight | Qt::AlignVCenter,
                             names.at(c));
        }
    }
};

} // namespace

MonthCalendarView::MonthCalendarView(CalendarService &calendar, QString search, MonthActions actions, QDateTime base,
                                     QWidget *parent)
    : QWidget(parent), m_calendar(calendar), m_search(std::move(search)), m_actions(std::move(actions)),
      m_base(std::move(base))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(sideInset, 0, sideInset, 10);
    header->setSpacing(8);
    m_titleLabel = new ThemedLabel(QString(), Theme::font(20, QFont::DemiBold), Theme::text(), m_header);
    header->addWidget(m_titleLabel);
    header->addStretch(1);
    m_previous = new IconButton(u"chevron.up"_s, u"上个月"_s, Theme::text2(), 28, m_header);
    connect(m_previous, &QAbstractButton::clicked, this, [this] { go(m_page - 1); });
    remoteFocus(m_previous, u"month.prev"_s, 7, [this] { go(m_page - 1); });
    header->addWidget(m_previous);
    m_today = new AppButton(u"今天"_s, false, m_header);
    m_today->setControlSize(ControlSize::small);
    connect(m_today, &QAbstractButton::clicked, this, [this] { go(0); });
    remoteFocus(m_today, u"month.today"_s, 8, [this] { go(0); });
    header->addWidget(m_today);
    m_next = new IconButton(u"chevron.down"_s, u"下个月"_s, Theme::text2(), 28, m_header);
    connect(m_next, &QAbstractButton::clicked, this, [this] { go(m_page + 1); });
    remoteFocus(m_next, u"month.next"_s, 7, [this] { go(m_page + 1); });
    header->addWidget(m_next);
    column->addWidget(m_header);

    m_weekdays = new WeekdayRow(this);
    column->addWidget(m_weekdays);

    m_area = new QWidget(this);
    m_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Pages are placed by hand inside this area, not by a layout, so its resizes have to be
    // watched.
    m_area->installEventFilter(this);
    column->addWidget(m_area, 1);
    // The page is read when the step arrives, not when the catcher is made.
    m_catcher = new ScrollWheelCatcher(m_area, [this](int step) { go(m_page + step); });

    connect(&m_calendar, &CalendarService::revisionChanged, this, &MonthCalendarView::revisionChanged);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // Must come before makePage(), which takes a page missing from the cache as a month without
    // meetings.
    load(0);
    load(-1);
    load(1);
    m_current = makePage(0);
    static_cast<QLabel *>(m_titleLabel)->setText(title());
    m_today->setEnabled(false);
}

QString MonthCalendarView::title() const
{
    const QDateTime month = halvero::MonthGrid::page(m_page, m_base, Fmt::cal()).month;
    using Unit = halvero::Calendar::Unit;
    return QString::number(Fmt::cal().component(Unit::Year, month)) + u"年"_s
        + QString::number(Fmt::cal().component(Unit::Month, month)) + u"月"_s;
}

// Null means the page was not loaded; a loaded month without meetings gives an empty table. The
// pointer goes into the cache, so don't keep it across a load() or a calendar revision.
const DayItems *MonthCalendarView::cached(int page) const
{
    const auto it = m_cache.constFind(page);
    return it == m_cache.constEnd() ? nullptr : &it.value();
}

void MonthCalendarView::load(int page)
{
    // Visited months stay cached until the calendar's revision changes.
    if (m_cache.contains(page))
        return;
    m_cache.insert(page, loadItems(m_calendar, halvero::MonthGrid::page(page, m_base, Fmt::cal())));
}

DayItems MonthCalendarView::loadItems(const CalendarService &calendar, const halvero::MonthGrid &grid)
{
    const auto [start, end] = grid.interval();
    DayItems items;
    for (const EventRef &event : calendar.events(start, end)) {
        MeetingItem item(event);
        // The key is the start of the local day in milliseconds. A meeting that runs past midnight
        // is filed only under the day it starts.
        items[Fmt::cal().startOfDay(item.start).toMSecsSinceEpoch()].append(std::move(item));
    }
    return items;
}

MonthPage *MonthCalendarView::makePage(int page)
{
    auto *view = new MonthPage(halvero::MonthGrid::page(page, m_base, Fmt::cal()), m_cache.value(page), m_search,
                               m_actions, m_area);
    view->setGeometry(pageRect());
    view->show();
    return view;
}

QRect MonthCalendarView::pageRect() const
{
    // An area of 800 by 600 gives a page of 728 by 584 at x 36. The lower bound of 0 covers an
    // area smaller than its insets.
    return QRect(sideInset, 0, std::max(0, m_area->width() - 2 * sideInset),
                 std::max(0, m_area->height() - bottomInset));
}

void MonthCalendarView::go(int target)
{
    const int t = std::clamp(target, -pageLimit, pageLimit);
    if (t == m_page)
        return;
    // The direction is noted now, while m_page is still the old page.
    m_forward = m_page < t;
    // The change runs from the event loop, after the click or wheel handler has returned. Until
    // then m_page is unchanged, so two quick steps from page 3 both aim at 4, and the second
    // setPage() finds nothing to do.
    QTimer::singleShot(0, this, [this, t] { setPage(t); });
}

void MonthCalendarView::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    load(page);
    load(page - 1);
    load(page + 1);
    static_cast<QLabel *>(m_titleLabel)->setText(title());
    m_today->setEnabled(m_page != 0);

    // A slide still running is cut short: its leaving page is deleted, and the page that was
    // coming in becomes the leaving one.
    if (m_slide)
        m_slide->stop();
    delete m_leaving;
    m_leaving = m_current;
    m_current = makePage(page);
    emit pageChanged();
    // With reduced motion, no old page or a hidden view there is no slide; the new page already
    // sits in its final place.
    if (Motion::reduced() || !m_leaving || !isVisible()) {
        delete m_leaving;
        return;
    }
    // Later months come up from below, earlier ones down from above.
    const QRect home = pageRect();
    const int travel = m_area->height();
    const int direction = m_forward ? 1 : -1;
    auto *slide = new QVariantAnimation(this);
    slide->setDuration(slideMilliseconds);
    slide->setEasingCurve(bubbleEasing());
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    connect(slide, &QVariantAnimation::valueChanged, this, [this, home, travel, direction](const QVariant &value) {
        const double t = value.toDouble();
        // The two pages stay one area height apart. Going forward with a height of 600, at t =
        // 0.25 the new page is 450 below its place and the old one 150 above.
        if (m_current)
            m_current->move(home.left(), home.top() + qRound(direction * travel * (1 - t)));
        if (m_leaving)
            m_leaving->move(home.left(), home.top() - qRound(direction * travel * t));
    });
    connect(slide, &QVariantAnimation::finished, this, [this] {
        delete m_leaving;
        // Takes the area's present size, as resizes during the slide are not applied to the page.
        if (m_current)
            m_current->setGeometry(pageRect());
    });
    // makePage() put the page at its final place, so it is moved to its starting offset before the
    // slide begins.
    m_current->move(home.left(), home.top() + direction * travel);
    m_slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void MonthCalendarView::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    // A page receives the search text when it is built, so a new one is needed; the cached
    // meetings are reused.
    rebuildPage();
}

void MonthCalendarView::revisionChanged()
{
    // The page numbers are copied before clearing, so the same months are loaded again with fresh
    // meetings.
    const QList<int> pages = m_cache.keys();
    m_cache.clear();
    for (const int page : pages)
        load(page);
    rebuildPage();
}

void MonthCalendarView::rebuildPage()
{
    // The slide is stopped before the pages it moves are deleted; the replacement appears in place
    // without one.
    if (m_slide)
        m_slide->stop();
    delete m_leaving;
    delete m_current;
    m_current = makePage(m_page);
}

bool MonthCalendarView::eventFilter(QObject *watched, QEvent *event)
{
    // During a slide the animation owns the page's position, and its end applies the new size.
    if (watched == m_area && event->type() == QEvent::Resize && m_current && !m_slide)
        m_current->setGeometry(pageRect());
    return QWidget::eventFilter(watched, event);
}

void MonthCalendarView::paintEvent(QPaintEvent *)
{
}

} // namespace vellora
