/*
 * Shows one month of meetings at a time and moves between months with a vertical slide. Buttons,
 * remote actions and scroll steps all end in go(), which defers to setPage(); that loads the month
 * and its neighbours into a cache, builds a new page from the cache and animates pictures of the
 * old and new pages. The month is a page number counted from a fixed base date, with 0 as the
 * starting month. finishSlide() is the common way to settle: paging, resizing, searching and
 * calendar changes go through it before they touch the current page.
 */
#include "Meetings/MonthCalendarView.h"

#include "Meetings/ScrollWheelCatcher.h"
#include "Services/CalendarService.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/Easing.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/RemoteFocus.h"
#include "Support/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPixmap>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// Shared by the header, the weekday row and pageRect(), so the weekday letters stay above the
// page's seven columns.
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
            // Column edges are fractions of the inset width. At a width of 1200 the inner width is
            // 1128, so the first column runs from 36 to about 197 and its letter ends 10 pixels
            // before that.
            const double left = sideInset + inner * c / 7;
            const double right = sideInset + inner * (c + 1) / 7;
            painter.setPen(c >= 5 ? Theme::text3().withAlpha(0.7).color() : Theme::text3().color());
            painter.drawText(QRectF(left, 0, right - left - 10, height()), Qt::AlignRight | Qt::AlignVCenter,
                             names.at(c));
        }
    }
};

// The month's title. When it changes, the characters that differ roll:
// the old ones leave upwards and the new ones come up from below, whichever
// way the months went.
class MonthTitle : public QWidget {
public:
    explicit MonthTitle(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

    QString text() const { return m_text; }

    // A rolling change starts at progress 0 and stays there until setProgress() moves it; a plain
    // change drops the old text and is drawn settled at once.
    void setText(const QString &text, bool rolling)
    {
        if (text == m_text)
            return;
        // Must be taken before m_text is overwritten, or there would be no old characters to roll
        // out.
        m_previous = rolling ? m_text : QString();
        m_text = text;
        m_progress = rolling ? 0 : 1;
        updateGeometry();
        update();
    }

    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(titleFont());
        // Room for the wider of the two titles, so a longer old one is not cut off while it rolls
        // away.
        const double width = std::max(metrics.horizontalAdvance(m_text), metrics.horizontalAdvance(m_previous));
        return QSize(int(std::ceil(width)) + 2, int(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = titleFont();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(Theme::text().color());
        const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        const double travel = metrics.height() * 0.6;
        const double t = std::clamp(m_progress, 0.0, 1.0);
        // Characters are compared by position. From 2025年9月 to 2025年10月 the first five stay still,
        // 9 rolls to 1, 月 rolls to 0, and the last 月 only comes in, since the old title has no
        // eighth character.
        for (int i = 0; i < std::max(m_text.size(), m_previous.size()); ++i) {
            const QChar now = i < m_text.size() ? m_text.at(i) : QChar();
            const QChar before = i < m_previous.size() ? m_previous.at(i) : QChar();
            if (t >= 1 || m_previous.isEmpty() || now == before) {
                if (!now.isNull())
                    painter.drawText(QPointF(metrics.horizontalAdvance(m_text.left(i)), baseline), QString(now));
                continue;
            }
            if (!before.isNull()) {
                painter.setOpacity(1 - t);
                painter.drawText(QPointF(metrics.horizontalAdvance(m_previous.left(i)), baseline - travel * t),
                                 QString(before));
            }
            if (!now.isNull()) {
                painter.setOpacity(t);
                painter.drawText(QPointF(metrics.horizontalAdvance(m_text.left(i)), baseline + travel * (1 - t)),
                                 QString(now));
            }
            painter.setOpacity(1);
        }
    }

private:
    static QFont titleFont() { return Theme::font(20, QFont::DemiBold); }

    QString m_text;
    QString m_previous;
    double m_progress = 1;
};

// The two pages of a change of month, as pictures taken when it starts:
// the leaving one slides out and fades, the new one slides in and appears.
// Pictures keep every frame to two blits, however busy the month.
class PageSlide : public QWidget {
public:
    // The home rectangle is in the parent's coordinates, which match this widget's own only while
    // it covers the parent from its top left corner, as setPage() arranges.
    PageSlide(QPixmap leaving, QPixmap coming, QRect home, int direction, QWidget *parent)
        : QWidget(parent), m_leaving(std::move(leaving)), m_coming(std::move(coming)), m_home(home),
          m_direction(direction)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double t = std::clamp(m_progress, 0.0, 1.0);
        // Both pictures move by the full height of the area, so their tops stay that far apart.
        // With an area 616 high and pages of 600, halfway forward they are at -308 and 308, with a
        // gap of 16 between them.
        const double travel = height();
        painter.setOpacity(1 - t);
        painter.drawPixmap(QPointF(m_home.left(), m_home.top() - m_direction * travel * t), m_leaving);
        painter.setOpacity(t);
        painter.drawPixmap(QPointF(m_home.left(), m_home.top() + m_direction * travel * (1 - t)), m_coming);
    }

private:
    QPixmap m_leaving;
    QPixmap m_coming;
    QRect m_home;
    int m_direction;
    double m_progress = 0;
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
    m_titleLabel = new MonthTitle(m_header);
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
    // The month page is in no layout; this filter is what makes it follow the area's size.
    m_area->installEventFilter(this);
    column->addWidget(m_area, 1);
    // The page is read when the step arrives, not when the catcher is made.
    m_catcher = new ScrollWheelCatcher(m_area, [this](int step) { go(m_page + step); });

    connect(&m_calendar, &CalendarService::revisionChanged, this, &MonthCalendarView::revisionChanged);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // Page 0 has to be cached before makePage(0) reads it. The neighbours are fetched too, so that
    // the first step either way needs no query before it slides.
    load(0);
    load(-1);
    load(1);
    m_current = makePage(0);
    static_cast<MonthTitle *>(m_titleLabel)->setText(title(), false);
    m_today->setEnabled(false);
}

QString MonthCalendarView::title() const
{
    const QDateTime month = halvero::MonthGrid::page(m_page, m_base, Fmt::cal()).month;
    using Unit = halvero::Calendar::Unit;
    return QString::number(Fmt::cal().component(Unit::Year, month)) + u"年"_s
        + QString::number(Fmt::cal().component(Unit::Month, month)) + u"月"_s;
}

bool MonthCalendarView::sliding() const
{
    return !m_slide.isNull();
}

// Null means the page was not fetched; a fetched month without meetings gives a pointer to an
// empty hash. The pointer goes into the cache, so do not keep it across a load or a calendar
// change.
const DayItems *MonthCalendarView::cached(int page) const
{
    const auto it = m_cache.constFind(page);
    return it == m_cache.constEnd() ? nullptr : &it.value();
}

// A cached page is left as it is, so fresh data needs the entry removed first. Nothing is evicted
// by paging, but the clamp in go() bounds the cache to pages -121 to 121, neighbours included.
void MonthCalendarView::load(int page)
{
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
        // The key is the start of the day in milliseconds, the same value MonthPage::filtered()
        // looks up for a cell. A meeting at 14:30 is therefore filed under that day's start, and
        // any other key would leave it undisplayed.
        items[Fmt::cal().startOfDay(item.start).toMSecsSinceEpoch()].append(std::move(item));
    }
    return items;
}

// Call load() for the page first: a page missing from the cache gives an empty month, not an
// error. The caller must delete the page it replaces.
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
    // Clamped at zero because the area can be smaller than the insets: 1200 by 616 gives 1128 by
    // 600, while a width of 60 would give -12.
    return QRect(sideInset, 0, std::max(0, m_area->width() - 2 * sideInset),
                 std::max(0, m_area->height() - bottomInset));
}

void MonthCalendarView::go(int target)
{
    // Clamping comes before the comparison, so a step past the limit, such as 121 from page 120,
    // does nothing. Two steps taken before the deferred change runs start from the same m_page and
    // so aim at the same target; setPage() ignores the second.
    const int t = std::clamp(target, -pageLimit, pageLimit);
    if (t == m_page)
        return;
    m_forward = m_page < t;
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
    m_today->setEnabled(m_page != 0);

    // Settles a slide still running, so the page about to leave is shown at its proper place and
    // there is never more than one set of pictures.
    finishSlide();
    MonthPage *leaving = m_current;
    m_current = makePage(page);
    emit pageChanged();
    auto *heading = static_cast<MonthTitle *>(m_titleLabel);
    // Without animation, or with nobody to see it, the new page simply replaces the old one.
    if (Motion::reduced() || !leaving || !isVisible()) {
        delete leaving;
        heading->setText(title(), false);
        return;
    }
    heading->setText(title(), true);
    // Later months come up from below, earlier ones down from above.
    const QRect home = pageRect();
    m_current->setGeometry(home);
    auto *slide = new PageSlide(leaving->grab(), m_current->grab(), home, m_forward ? 1 : -1, m_area);
    delete leaving;
    slide->setGeometry(m_area->rect());
    // Hidden so that it does not show beneath its own moving picture; finishSlide() shows it
    // again. This can bring MonthPage's count of shown pages to zero, but its helper threads wait
    // 30 seconds before they go, far longer than the slide.
    m_current->hide();
    slide->show();
    slide->raise();
    m_slideView = slide;

    auto *animation = new QVariantAnimation(this);
    animation->setDuration(slideMilliseconds);
    animation->setEasingCurve(bubbleEasing());
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The slide is captured as a plain pointer, which holds because finishSlide() stops the
    // animation before it deletes the slide.
    connect(animation, &QVariantAnimation::valueChanged, this, [slide, heading](const QVariant &value) {
        slide->setProgress(value.toDouble());
        heading->setProgress(value.toDouble());
    });
    connect(animation, &QVariantAnimation::finished, this, &MonthCalendarView::finishSlide);
    m_slide = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Ends a running change of month where it would have ended: the new page
// in place and shown, the title settled.
void MonthCalendarView::finishSlide()
{
    if (m_slide) {
        QVariantAnimation *animation = m_slide;
        // Cleared before stopping, so sliding() is false at once: an animation that deletes itself
        // when stopped may still exist until the event loop runs again.
        m_slide = nullptr;
        animation->stop();
    }
    delete m_slideView;
    static_cast<MonthTitle *>(m_titleLabel)->setProgress(1);
    // Also runs when nothing was sliding, which is how a resize reaches the page.
    if (m_current) {
        m_current->setGeometry(pageRect());
        m_current->show();
    }
}

void MonthCalendarView::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    // The cache holds unfiltered meetings and the page does the filtering, so a new search needs
    // no query.
    m_search = search;
    rebuildPage();
}

void MonthCalendarView::revisionChanged()
{
    const QList<int> pages = m_cache.keys();
    // The keys are copied first and the cache emptied before loading, because load() skips pages
    // it still finds there.
    m_cache.clear();
    for (const int page : pages)
        load(page);
    rebuildPage();
}

void MonthCalendarView::rebuildPage()
{
    // Pictures of a running slide would go on showing the old contents over the rebuilt page.
    finishSlide();
    delete m_current;
    m_current = makePage(m_page);
}

bool MonthCalendarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize) {
        // Pictures taken at the old size would be stretched: end the slide.
        finishSlide();
    }
    return QWidget::eventFilter(watched, event);
}

void MonthCalendarView::paintEvent(QPaintEvent *)
{
}

} // namespace vellora
