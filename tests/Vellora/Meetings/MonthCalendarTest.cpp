#include "Meetings/DayCell.h"
#include "Meetings/DayPopover.h"
#include "Meetings/MeetingRow.h"
#include "Meetings/MonthCalendarView.h"
#include "App/Developer/MonthPreview.h"
#include "Meetings/ScrollWheelCatcher.h"

#include "Platform/FakeCalendarStore.h"
#include "Services/CalendarService.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/Theme.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// Thursday 5 March 2026, 09:00.
QDateTime at(int day, int hour = 0, int minute = 0, int month = 3, int year = 2026)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

const QPointingDevice *touchpad()
{
    // Owned by the application, which outlives every test and is gone
    // before static destructors would run.
    static QPointingDevice *device =
        new QPointingDevice(u"touchpad"_s, 42, QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger,
                            QInputDevice::Capability::Scroll, 2, 0, QString(), QPointingDeviceUniqueId(), qApp);
    return device;
}

// A wheel event over the middle of the widget.
void wheel(QWidget *target, QPoint pixel, QPoint angle, Qt::ScrollPhase phase,
           const QPointingDevice *device = QPointingDevice::primaryPointingDevice())
{
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(local, target->mapToGlobal(local), pixel, angle, Qt::NoButton, Qt::NoModifier, phase, false,
                      Qt::MouseEventNotSynthesized, device);
    QApplication::sendEvent(target, &event);
}

struct WheelRig {
    QWidget area;
    double now = 100;
    QList<int> steps;
    ScrollWheelCatcher catcher{&area, [this](int step) { steps.append(step); }, [this] { return now; }};
    WheelRig()
    {
        area.resize(300, 200);
        area.show();
    }
    void gesture(const QList<int> &deltas)
    {
        wheel(&area, {}, {}, Qt::ScrollBegin, touchpad());
        for (const int dy : deltas)
            wheel(&area, QPoint(0, dy), QPoint(0, dy * 8), Qt::ScrollUpdate, touchpad());
        wheel(&area, QPoint(0, 30), QPoint(0, 240), Qt::ScrollMomentum, touchpad());
        wheel(&area, {}, {}, Qt::ScrollEnd, touchpad());
    }
    void tick(int angle) { wheel(&area, {}, QPoint(0, angle), Qt::NoScrollPhase); }
};

StoreCalendarRef calendarOf(FakeCalendarStore &store, bool writable)
{
    return store.addCalendar({writable ? u"work"_s : u"shared"_s, writable ? u"工作"_s : u"共享"_s,
                              QColor(u"#2F6B5E"_s), writable, u"本机"_s, {}});
}

EventRef addEvent(FakeCalendarStore &store, const StoreCalendarRef &calendar, const QString &title,
                  const QDateTime &start, std::optional<QString> location = {})
{
    EventFields f;
    f.title = title;
    f.start = start;
    f.end = start.addSecs(3600);
    f.calendar = calendar;
    f.location = std::move(location);
    return store.addEvent(f);
}

} // namespace

class MonthCalendarTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        Fmt::setClock([] { return at(5, 9); });
    }
    void cleanupTestCase() { Fmt::setClock({}); }

    void trackpadGestures();
    void phaselessGestures();
    void mouseWheel();
    void chipFit_data();
    void chipFit();
    void previewMeetings_data();
    void previewMeetings();
    void pagerPagesAndCache();
    void scrollOverTheHeaderIsLeftAlone();
    void pageChangeSlides();
    void cells();
    void rowsDrawnOnThreads();
    void chipTimes();
    void popoverAndClicks();
};

void MonthCalendarTest::trackpadGestures()
{
    WheelRig rig;
    rig.gesture({30, 31});
    QCOMPARE(rig.steps, QList<int>{-1});
    rig.gesture({-30, -31});
    QCOMPARE(rig.steps, (QList<int>{-1, 1}));
    // However far one gesture goes, it steps once; exactly 60 is not enough.
    rig.gesture({50, 50, 50, 50});
    QCOMPARE(rig.steps, (QList<int>{-1, 1, -1}));
    rig.gesture({30, 30});
    QCOMPARE(rig.steps.size(), 3);
}

void MonthCalendarTest::phaselessGestures()
{
    // X11 reports pixel deltas without phases: a pause ends the gesture.
    WheelRig rig;
    for (int i = 0; i < 4; ++i) {
        wheel(&rig.area, QPoint(0, 40), QPoint(0, 320), Qt::NoScrollPhase, touchpad());
        rig.now += 0.05;
    }
    QCOMPARE(rig.steps, QList<int>{-1});
    rig.now += 0.35;
    wheel(&rig.area, QPoint(0, 40), QPoint(0, 320), Qt::NoScrollPhase, touchpad());
    wheel(&rig.area, QPoint(0, 40), QPoint(0, 320), Qt::NoScrollPhase, touchpad());
    QCOMPARE(rig.steps, (QList<int>{-1, -1}));
}

void MonthCalendarTest::mouseWheel()
{
    WheelRig rig;
    rig.tick(-120);
    rig.now += 0.1;
    rig.tick(-120);
    QCOMPARE(rig.steps, QList<int>{1});
    rig.now += 0.2;
    rig.tick(120);
    QCOMPARE(rig.steps, (QList<int>{1, -1}));
    rig.now += 0.2;
    QWheelEvent tiny(QPointF(10, 10), rig.area.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 6), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QVERIFY(rig.catcher.handle(&tiny)); // swallowed without a step
    QCOMPARE(rig.steps.size(), 2);
}

void MonthCalendarTest::chipFit_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("more");
    QTest::newRow("100, 3") << 100.0 << 3 << 3 << 0;
    QTest::newRow("100, 4") << 100.0 << 4 << 2 << 2;
    QTest::newRow("49, 1") << 49.0 << 1 << 1 << 0;
    QTest::newRow("49, 2") << 49.0 << 2 << 0 << 2;
    QTest::newRow("48, 1") << 48.0 << 1 << 0 << 1;
    QTest::newRow("20, 0") << 20.0 << 0 << 0 << 0;
}

void MonthCalendarTest::chipFit()
{
    QFETCH(double, height);
    QFETCH(int, count);
    QFETCH(int, shown);
    QFETCH(int, more);
    const DayCell::Fit fit = DayCell::fit(height, count);
    QCOMPARE(fit.shown, shown);
    QCOMPARE(fit.more, more);
}

void MonthCalendarTest::previewMeetings_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::newRow("begins on a Monday") << at(10, 12, 0, 6);
    QTest::newRow("begins on a Sunday") << at(10, 12, 0, 3);
    QTest::newRow("28 days") << at(10, 12, 0, 2, 2027);
}

void MonthCalendarTest::previewMeetings()
{
    QFETCH(QDateTime, now);
    const halvero::MonthGrid grid(now, Fmt::cal());
    const DayItems items = MonthPreview::items(grid);
    QStringList hours;
    for (const MeetingItem &item : items.value(grid.days.at(15).toMSecsSinceEpoch()))
        hours << Fmt::hm(item.start);
    QCOMPARE(hours, (QStringList{u"10:00"_s, u"11:00"_s, u"15:00"_s, u"16:00"_s, u"17:00"_s}));
    const QList<MeetingItem> teamDay = items.value(grid.days.at(14).toMSecsSinceEpoch());
    QCOMPARE(teamDay.size(), 1);
    QCOMPARE(teamDay.first().title, u"团建"_s);
    QVERIFY(teamDay.first().isAllDay);
    int count = 0;
    for (const QList<MeetingItem> &day : items) {
        for (const MeetingItem &item : day) {
            QVERIFY(grid.isInMonth(item.start, Fmt::cal()));
            QVERIFY(!item.event->calendar());
            QVERIFY(item.event->isNew());
            ++count;
        }
    }
    QCOMPARE(count, 11);
}

void MonthCalendarTest::pagerPagesAndCache()
{
    FakeCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    const StoreCalendarRef work = calendarOf(store, true);
    CalendarService calendar(store);
    MonthCalendarView view(calendar, QString(), MonthActions{}, at(31, 0, 0, 1));
    view.resize(1000, 700);
    QCOMPARE(view.title(), u"2026年1月"_s);
    QList<int> pages = view.cachedPages();
    std::sort(pages.begin(), pages.end());
    QCOMPARE(pages, (QList<int>{-1, 0, 1}));
    QVERIFY(!view.todayButton()->isEnabled());

    // From the 31st, the next pages are February and March.
    view.go(1);
    QCOMPARE(view.page(), 0); // deferred to the next turn
    QTRY_COMPARE(view.page(), 1);
    QCOMPARE(view.title(), u"2026年2月"_s);
    QVERIFY(view.forward());
    QVERIFY(view.todayButton()->isEnabled());
    view.go(2);
    QTRY_COMPARE(view.page(), 2);
    QCOMPARE(view.title(), u"2026年3月"_s);
    view.go(2);
    view.go(121);
    QTRY_COMPARE(view.page(), 120);
    view.go(-500);
    QTRY_COMPARE(view.page(), -120);
    QVERIFY(!view.forward());

    // An event made elsewhere shows on every page seen so far at once; a
    // page never visited is fetched on its first visit.
    view.go(2);
    QTRY_COMPARE(view.page(), 2);
    addEvent(store, work, u"评审"_s, at(10, 14));
    store.emitChanged();
    QCOMPARE(view.cached(2)->value(at(10).toMSecsSinceEpoch()).size(), 1);
    QCOMPARE(view.currentPage()->filtered(at(10)).size(), 1);
    QVERIFY(!view.cached(50));
}

void MonthCalendarTest::scrollOverTheHeaderIsLeftAlone()
{
    FakeCalendarStore store;
    CalendarService calendar(store);
    MonthCalendarView view(calendar, QString(), MonthActions{}, at(5));
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Sent events do not travel up to parents as the system's own do, so
    // this one goes to the page area itself.
    wheel(view.pageArea(), {}, QPoint(0, -120), Qt::NoScrollPhase);
    QTRY_COMPARE(view.page(), 1);
    wheel(view.todayButton(), {}, QPoint(0, -120), Qt::NoScrollPhase);
    QTest::qWait(20);
    QCOMPARE(view.page(), 1);
}

// A change of month slides pictures of both pages while the new one waits
// hidden below them; a resize or another change ends it where it would have
// ended. Without motion nothing slides.
void MonthCalendarTest::pageChangeSlides()
{
    FakeCalendarStore store;
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    addEvent(store, calendarOf(store, true), u"评审"_s, at(10, 14));
    CalendarService calendar(store);
    MonthCalendarView view(calendar, QString(), MonthActions{}, at(5));
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    view.go(1);
    QTRY_COMPARE(view.page(), 1);
    QVERIFY(view.sliding());
    QVERIFY(view.currentPage()->isHidden());
    QCOMPARE(view.title(), u"2026年4月"_s);
    QPointer<MonthPage> april(view.currentPage());
    view.go(0); // back before the slide ends
    QTRY_COMPARE(view.page(), 0);
    QVERIFY(!april);
    QVERIFY(view.sliding());
    QVERIFY(!view.forward());
    view.resize(1000, 720);
    QTRY_VERIFY(!view.sliding());
    QVERIFY(view.currentPage()->isVisible());
    QCOMPARE(view.currentPage()->geometry().width(), 1000 - 2 * 36);
    QCOMPARE(view.currentPage()->filtered(at(10)).size(), 1);

    Motion::setReduced(true);
    view.go(-1);
    QTRY_COMPARE(view.page(), -1);
    QVERIFY(!view.sliding());
    QVERIFY(view.currentPage()->isVisible());
    QCOMPARE(view.title(), u"2026年2月"_s);
    Motion::setReduced(false);
}

// A whole page drawn by rows of cells on several threads must be the very
// picture of its cells drawing themselves (as they do for a part of it).
void MonthCalendarTest::rowsDrawnOnThreads()
{
    QTRY_VERIFY(MonthPage::helpersReady());
    FakeCalendarStore store;
    const StoreCalendarRef work = calendarOf(store, true);
    const StoreCalendarRef home =
        store.addCalendar({u"home"_s, u"家"_s, QColor(u"#C2410C"_s), true, u"本机"_s, {}});
    const halvero::MonthGrid grid(at(5), Fmt::cal());
    DayItems items;
    for (int i = 0; i < 160; ++i) {
        const QDateTime day = grid.days.at((i * 5) % 42);
        const QString title = i % 7 == 3 ? u"很长很长的产品评审会议标题 %1 with words"_s.arg(i) : u"会议 %1"_s.arg(i);
        MeetingItem item(addEvent(store, i % 3 ? work : home, title, day.addSecs((8 + i % 10) * 3600 + i % 4 * 900)));
        item.isAllDay = i % 13 == 6;
        items[day.toMSecsSinceEpoch()].append(item);
    }
    for (const bool dark : {false, true}) {
        ScopedAppearance look(dark);
        for (const int scale : {1, 2}) {
            QWidget frame;
            frame.resize(1040, 680);
            auto *page = new MonthPage(grid, items, QString(), MonthActions{}, &frame);
            page->setGeometry(20, 20, 1000, 640);
            frame.grab(); // lays the page out
            DayCell *hovered = page->cell(17);
            QEnterEvent enter(QPointF(10, 40), QPointF(10, 40), QPointF(10, 40));
            QApplication::sendEvent(hovered, &enter);
            const QPointF chip = hovered->chipRects().first().center();
            QMouseEvent move(QEvent::MouseMove, chip, chip, Qt::NoButton, {}, {});
            QApplication::sendEvent(hovered, &move);

            const auto picture = [&](QWidget &widget, const QList<QRect> &parts, QWidget::RenderFlags flags) {
                QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
                image.fill(0xFF7F5F3F);
                image.setDevicePixelRatio(scale);
                for (const QRect &part : parts)
                    widget.render(&image, part.topLeft(), part, flags);
                return image;
            };
            const QWidget::RenderFlags all = QWidget::DrawWindowBackground | QWidget::DrawChildren;
            const QList<QRect> halves{QRect(0, 0, 1040, 340), QRect(0, 340, 1040, 340)};
            QCOMPARE(picture(frame, {frame.rect()}, all), picture(frame, halves, all));
            // Drawn by the page itself: the cells show without their widgets.
            const QImage pageAlone = picture(*page, {page->rect()}, QWidget::DrawWindowBackground);
            const QImage cardAlone = picture(*page, halves, QWidget::DrawWindowBackground);
            QVERIFY(pageAlone != cardAlone);
        }
    }
}

void MonthCalendarTest::chipTimes()
{
    // Read off a local date's own clock, a chip's time is the calendar's
    // text; a date kept in another zone goes through the calendar.
    const MonthPage page(halvero::MonthGrid(at(5), Fmt::cal()), DayItems(), QString(), MonthActions{});
    QVERIFY(page.wallClockIsCalendars());
    QList<QDateTime> dates;
    for (int minute = 0; minute < 24 * 60; minute += 47)
        dates.append(at(10, minute / 60, minute % 60));
    dates.append(QDateTime(QDate(2026, 3, 10), QTime(23, 30), Qt::UTC));
    dates.append(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::OffsetFromUTC, -5 * 3600));
    for (const QDateTime &date : dates)
        QCOMPARE(MeetingChip::startTime(date, true), Fmt::hm(date));
    QCOMPARE(MeetingChip::startTime(at(10, 9, 5), true), u"09:05"_s);
    QCOMPARE(MeetingChip::startTime(QDateTime(QDate(2026, 3, 10), QTime(23, 30), Qt::UTC), true), u"07:30"_s);
}

void MonthCalendarTest::cells()
{
    FakeCalendarStore store;
    const StoreCalendarRef work = calendarOf(store, true);
    DayItems items;
    for (const auto &[title, location] : {std::pair{u"PRODUCT 评审"_s, std::optional<QString>()},
                                          std::pair{u"周会"_s, std::optional<QString>(u"product 室"_s)},
                                          std::pair{u"招聘"_s, std::optional<QString>()}})
        items[at(10).toMSecsSinceEpoch()].append(MeetingItem(addEvent(store, work, title, at(10, 9), location)));
    const halvero::MonthGrid grid(at(5), Fmt::cal());
    MonthPage page(grid, items, u"  product "_s, MonthActions{});
    QCOMPARE(page.filtered(at(10)).size(), 2); // title in capitals, or the place
    QCOMPARE(MonthPage(grid, items, u" \t"_s, MonthActions{}).filtered(at(10)).size(), 3);

    // March 2026: cell 0 is 23 February, cell 6 is 1 March, cell 37 is 1 April.
    QCOMPARE(page.cell(6)->badge(), u"3月1日"_s);
    QCOMPARE(page.cell(37)->badge(), u"4月1日"_s);
    QVERIFY(!page.cell(37)->inMonth());
    QVERIFY(page.cell(37)->dimmed()); // a later day of the next month
    QVERIFY(page.cell(7)->dimmed());  // a past day of this month
    QVERIFY(page.cell(10)->isToday());
    QVERIFY(!page.cell(11)->dimmed());
    QCOMPARE(QAccessible::queryAccessibleInterface(page.cell(15))->text(QAccessible::Name), u"3月10日 周二，2 个会议"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(page.cell(10))->text(QAccessible::Name), u"3月5日 周四 · 今天，0 个会议"_s);
    // A neighbouring day's tint is written as its blend with the card: the
    // very pixels of laying it over a long run of card.
    for (const bool dark : {false, true}) {
        ScopedAppearance look(dark);
        const QColor tint = Theme::raised().withAlpha(0.45).color();
        QImage run(64, 2, QImage::Format_ARGB32_Premultiplied);
        run.fill(Theme::card().color());
        QPainter(&run).fillRect(run.rect(), tint);
        QCOMPARE(run.pixel(40, 1), page.overCard(tint).rgba());

        // Taken as a picture on its own (the month slide's), the page leaves
        // the corners outside the card as they were and covers the rest:
        // days of the neighbouring months with the tint over the card, even
        // where the card beneath is left out, the others with the card.
        MonthPage shown(grid, DayItems(), QString(), MonthActions{});
        shown.resize(1000, 640);
        QImage shot(QSize(2000, 1280), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        shot.setDevicePixelRatio(2);
        shown.render(&shot);
        QCOMPARE(shot.pixel(0, 0), 0u);
        QCOMPARE(shot.pixel(120, 30), page.overCard(tint).rgba()); // 23 February, a corner of the card
        QCOMPARE(shot.pixel(300, 20), page.overCard(tint).rgba()); // 24 February
        QCOMPARE(shot.pixel(300, 234), Theme::card().color().rgba()); // 3 March
        QCOMPARE(shot.pixel(600, 1270), page.overCard(tint).rgba()); // 1 April
    }

    MeetingItem allDay(addEvent(store, work, u"团建"_s, at(12)));
    allDay.isAllDay = true;
    QVERIFY(MeetingChip::tooltip(allDay).endsWith(u"  全天"_s));
    EventFields late;
    late.title = u"夜班"_s;
    late.start = at(12, 23);
    late.end = at(13, 1);
    QCOMPARE(MeetingChip::tooltip(MeetingItem(store.addEvent(late))), u"夜班  23:00 – 01:00（次日）"_s);
}

void MonthCalendarTest::popoverAndClicks()
{
    FakeCalendarStore store;
    const StoreCalendarRef work = calendarOf(store, true);
    const StoreCalendarRef shared = calendarOf(store, false);
    DayItems items;
    items[at(10).toMSecsSinceEpoch()] = {MeetingItem(addEvent(store, shared, u"共享例会"_s, at(10, 9))),
                                         MeetingItem(addEvent(store, work, u"评审"_s, at(10, 14)))};
    QList<QDateTime> news;
    QStringList edits;
    MonthActions actions;
    actions.onNew = [&](const QDateTime &day) { news.append(day); };
    actions.onEdit = [&](const MeetingItem &item) { edits.append(item.title); };
    MonthPage page(halvero::MonthGrid(at(5), Fmt::cal()), items, QString(), actions);
    page.resize(980, 720);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // A double click asks for a new meeting and nothing else.
    DayCell *empty = page.cell(11);
    QTest::mouseDClick(empty, Qt::LeftButton, {}, QPoint(20, 100));
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QCOMPARE(news, QList<QDateTime>{at(6)});
    QVERIFY(!empty->popover());

    // A single click opens the popover after the double-click interval.
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(20, 100));
    QVERIFY(!empty->popover());
    QTRY_VERIFY(empty->popover());
    QVERIFY(empty->popover()->rows().isEmpty());
    empty->popover()->newButton()->click();
    QTRY_VERIFY(!empty->popover());
    QCOMPARE(news.size(), 2);
    QCOMPARE(news.last(), at(6));

    // A writable meeting's chip edits it; a read-only one shows the day.
    DayCell *busy = page.cell(15);
    const QList<QRectF> chips = busy->chipRects();
    QCOMPARE(chips.size(), 2);
    QTest::mouseClick(busy, Qt::LeftButton, {}, chips.at(1).center().toPoint());
    QCOMPARE(edits, QStringList{u"评审"_s});
    QTest::mouseClick(busy, Qt::LeftButton, {}, chips.at(0).center().toPoint());
    QVERIFY(busy->popover());
    QCOMPARE(edits.size(), 1);
    const QList<MeetingRow *> rows = busy->popover()->rows();
    QCOMPARE(rows.size(), 2);
    rows.first()->setHover(true);
    QVERIFY(rows.first()->editButton()->isHidden());
    rows.last()->setHover(true);
    QVERIFY(!rows.last()->editButton()->isHidden());
    rows.last()->editButton()->click();
    QTRY_VERIFY(!busy->popover());
    QCOMPARE(edits.size(), 2);
}

QTEST_MAIN(MonthCalendarTest)
#include "MonthCalendarTest.moc"
