/*
 * Drives the inspirations page as a user would and checks what it lists, draws and stores. Most
 * tests build a PageRig, which writes ideas to a file, loads a store from it and hands out pages
 * on that store, then act through the page's buttons, cards and menus and compare page, store and
 * file. Two kinds of time are in play: the page's delayed jobs move only when a test advances the
 * rig's manual clock, while animations and organising run in real time and are awaited with QTRY
 * macros. A page must be destroyed before its rig, so tests declare it second.
 */
#include "InspirationsRig.h"

#include "Inspirations/InspirationCard.h"
#include "Inspirations/InspirationComposer.h"
#include "Inspirations/InspirationJar.h"
#include "Inspirations/InspirationStore.h"
#include "Inspirations/InspirationsView.h"
#include "Inspirations/InspirationTimeline.h"
#include "Inspirations/InspoStyle.h"
#include "Inspirations/JarPanel.h"
#include "Inspirations/MiniJar.h"
#include "Manager/AppServices.h"
#include "Manager/Sidebar.h"
#include "Platform/FakeCalendarStore.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/VoiceInput.h"
#include "Support/Appearance.h"
#include "Support/Fmt.h"
#include "Support/TimerSource.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace vellora::test;
using halvero::Inspiration;
using halvero::InspirationCategory;
using halvero::InspirationMonth;
using halvero::InspirationRepository;

namespace {

// Builds an idea with no recording. The title doubles as the raw words, which later lets a test
// tell whether an edit changed them.
Inspiration make(const QString &id, const QDateTime &created, const QString &title,
                 std::optional<QString> category = {}, QStringList tags = {}, QString content = {})
{
    Inspiration item;
    item.id = id;
    item.created = created;
    item.title = title;
    // Empty content becomes the title plus a full stop, so a search that matches a title matches
    // the content as well: "读书笔记" gives "读书笔记。".
    item.content = content.isEmpty() ? title + u"。"_s : content;
    item.raw = title;
    item.tags = std::move(tags);
    item.categoryID = std::move(category);
    return item;
}

// An idea store with a written file, a services hub around no minutes store,
// and the page's delayed jobs on a hand-stepped clock.
struct PageRig {
    // Members are destroyed in reverse order, so this one, whose settings and network the engine
    // and the hub are built from, goes last. Keep it above them.
    InspirationsRig ideas;
    FakeCalendarStore calendarStore;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<IntentEngine> engine;
    std::unique_ptr<VoiceInput> voice;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<InspirationStore> store;
    // Pages get the address of this clock. Nothing scheduled on it runs until a test calls
    // advance().
    ManualTimerSource timers;

    // Takes the ideas by value because the one named by audioFor is changed before saving. The
    // order matters: the folder and the recording come first, then the file is saved, and only
    // then does the store load it.
    explicit PageRig(QList<Inspiration> items, std::optional<QString> audioFor = {})
    {
        ideas.offline();
        // The rig's clock starts at the real present because today() and lastMonth() count from
        // the real date. With another date the ideas would not fall in the current and the
        // previous month.
        ideas.now = QDateTime::currentDateTime();
        InspirationRepository repo(ideas.root());
        // QFile does not create missing folders, so without this the recording below could not be
        // opened for writing.
        QDir().mkpath(repo.audioFolder());
        if (audioFor)
            for (Inspiration &item : items)
                if (item.id == *audioFor) {
                    // The file closes at the end of this block, so the recording is complete on
                    // disk before any store looks for it.
                    QFile file(repo.audioFolder() + u"/"_s + item.id + u".m4a"_s);
                    file.open(QIODevice::WriteOnly);
                    file.write("not really audio");
                    // Only the file name is kept, not the path; the audio folder comes from the
                    // repository.
                    item.audioFile = item.id + u".m4a"_s;
                    item.audioDuration = 4;
                }
        repo.save({InspirationCategory::defaults(), items});
        store = ideas.makeStore();
        store->load();
        calendar = std::make_unique<CalendarService>(calendarStore);
        engine = std::make_unique<IntentEngine>(ideas.model.settings(), ideas.model.network, &ideas.model.onDevice);
        voice = std::make_unique<VoiceInput>(VoiceInput::Backends{});
        services = std::make_unique<AppServices>(*calendar, ideas.model.settings(), ideas.model.network, *engine,
                                                 *voice, nullptr);
    }
    // Each call makes a new page over the same store, navigation and clock, so a test can build
    // several in turn. The caller owns the page, and it comes back hidden.
    std::unique_ptr<InspirationsView> page()
    {
        auto view = std::make_unique<InspirationsView>(services->navigation, *store, &timers);
        view->resize(1100, 760);
        return view;
    }
    // Reads the file afresh through a repository of its own, so the answer is what has reached the
    // disk and not what the store holds in memory.
    QStringList storedIDs() const
    {
        QStringList ids;
        for (const Inspiration &item : InspirationRepository(ideas.root()).load().items)
            ids.append(item.id);
        return ids;
    }
};

QDateTime today(int hour, int minute = 0)
{
    return QDateTime(QDate::currentDate(), QTime(hour, minute));
}

// Gives a time in the previous calendar month. The day must exist in every month, so keep it at 28
// or below.
QDateTime lastMonth(int day, int hour = 9)
{
    // Only the year and month of this date are used. On 31 March addMonths(-1) gives the last day
    // of February, and the day asked for then replaces it.
    const QDate first = QDate::currentDate().addMonths(-1);
    return QDateTime(QDate(first.year(), first.month(), day), QTime(hour, 0));
}

// Idea a is alone in the current month; b, c and d lie in the previous one. There b and c share a
// day, an hour apart, and d is newest and has no category. Many tests count on this: the past
// month has three ideas, one in the first category, one in the second. Idea a must stay first,
// since visibleIdeas() cuts it off by position.
QList<Inspiration> twoMonths()
{
    const QString life = InspirationCategory::defaults()[0].id;
    const QString work = InspirationCategory::defaults()[1].id;
    return {make(u"a"_s, today(0, 30), u"早上的想法"_s, life),
            make(u"b"_s, lastMonth(3), u"Weekly Review"_s, work, {u"复盘"_s}),
            make(u"c"_s, lastMonth(3, 8), u"读书笔记"_s, life, {u"深度学习"_s}),
            make(u"d"_s, lastMonth(20), u"一个没分类的点子"_s)};
}

// Saves a picture of the widget beside the test program. A failed save is recorded as a test
// failure, but QVERIFY returns only from this helper, so the calling test goes on.
void render(QWidget &widget, const QString &name)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(u"inspirations"_s);
    QDir().mkpath(folder);
    // Twice the pixels with a device pixel ratio of 2 gives a sharp picture at the same logical
    // size: a 500 by 300 widget becomes 1000 by 600 pixels.
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image);
    QVERIFY(image.save(folder + u'/' + name));
}

// The page's share of the manager window at its default size.
bool showAtUsualSize(InspirationsView &page)
{
    page.resize(1060 - Sidebar::columnWidth, 720);
    page.show();
    const bool exposed = QTest::qWaitForWindowExposed(&page);
    // Handles events still queued after the window appears, so that callers can measure geometry
    // at once.
    QCoreApplication::processEvents();
    return exposed;
}

// The month menu, the filter chips and the manager button, in row order.
QList<QWidget *> chipRow(const InspirationsView &page)
{
    QList<QWidget *> row{page.monthButton()};
    for (QAbstractButton *chip : page.chips())
        row.append(chip);
    return row;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. State set through static calls outlives a test, so whoever changes it
// must put it back.
class InspirationsPageTest : public QObject {
    Q_OBJECT

private slots:
    // The rows run over b, c and d. They fix that a search ignores case and surrounding spaces,
    // that a blank search hides nothing, and that category and search must both match.
    void visibleIdeas_data()
    {
        QTest::addColumn<std::optional<QString>>("filter");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        const QString work = InspirationCategory::defaults()[1].id;
        QTest::newRow("everything") << std::optional<QString>() << QString() << QStringList{u"b"_s, u"c"_s, u"d"_s};
        QTest::newRow("spaces only") << std::optional<QString>() << u"  \t"_s << QStringList{u"b"_s, u"c"_s, u"d"_s};
        QTest::newRow("latin case") << std::optional<QString>() << u" weekly "_s << QStringList{u"b"_s};
        // The words occur only in c's tag "深度学习", not in its title or content, so this row fails
        // if tags are not searched.
        QTest::newRow("inside a tag") << std::optional<QString>() << u"学习"_s << QStringList{u"c"_s};
        QTest::newRow("category") << std::optional<QString>(work) << QString() << QStringList{u"b"_s};
        // The search alone would find c, but c is in the first category and the filter asks for
        // the second, which holds only b.
        QTest::newRow("category and search") << std::optional<QString>(work) << u"读书"_s << QStringList{};
    }
    void visibleIdeas()
    {
        QFETCH(std::optional<QString>, filter);
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        // Drops a, leaving the past month's three ideas. The result must keep their order.
        QList<Inspiration> month = twoMonths().mid(1);
        QStringList got;
        for (const Inspiration &item : InspirationsView::visible(month, filter, search))
            got.append(item.id);
        QCOMPARE(got, ids);
    }

    // The two times are two minutes apart but on either side of midnight, so they must form two
    // days. Within 4 November y, at 00:02, comes first, and the two ideas of 00:01 keep their
    // given order, which needs a stable sort.
    void daysGroupNewestFirst()
    {
        const QDateTime late(QDate(2025, 11, 3), QTime(23, 59));
        const QDateTime early(QDate(2025, 11, 4), QTime(0, 1));
        const QList<Inspiration> items{make(u"x"_s, late, u"x"_s), make(u"same1"_s, early, u"s1"_s),
                                       make(u"same2"_s, early, u"s2"_s), make(u"y"_s, early.addSecs(60), u"y"_s)};
        const QList<InspirationsView::Day> days = InspirationsView::days(items);
        QCOMPARE(days.size(), 2);
        QCOMPARE(days[0].first.date(), QDate(2025, 11, 4));
        QStringList first;
        for (const Inspiration &item : days[0].second)
            first.append(item.id);
        QCOMPARE(first, (QStringList{u"y"_s, u"same1"_s, u"same2"_s}));
        QCOMPARE(days[1].second.first().id, u"x"_s);
    }

    void chipRowHoldsManyCategories_data()
    {
        QTest::addColumn<int>("added");
        QTest::newRow("three defaults") << 0;
        QTest::newRow("eight") << 5;
        QTest::newRow("twelve, long names") << 9;
    }
    void chipRowHoldsManyCategories()
    {
        QFETCH(int, added);
        PageRig rig(twoMonths());
        for (int i = 0; i < added; ++i)
            QVERIFY(rig.store->addCategory(i % 2 ? u"分类%1"_s.arg(i) : u"很长的一个分类名字%1"_s.arg(i)));
        auto page = rig.page();
        QVERIFY(showAtUsualSize(*page));
        const QList<QWidget *> row = chipRow(*page);
        // The month button, the chip for everything, three defaults, the added categories and the
        // manager button: with nine added that makes 15.
        QCOMPARE(row.size(), 1 + 1 + 3 + added + 1);
        // Geometry is given in the parent's coordinates, and so is the parent's own rect(), so the
        // two can be compared directly.
        const QRect bounds = row.first()->parentWidget()->rect();
        for (int i = 0; i < row.size(); ++i) {
            const QRect box = row[i]->geometry();
            // Whole, inside the row, and at the size it asks for: nothing
            // squeezed to an ellipsis.
            QVERIFY2(bounds.contains(box), qPrintable(u"%1 leaves the row"_s.arg(i)));
            QVERIFY2(box.width() >= row[i]->sizeHint().width(), qPrintable(u"%1 is squeezed"_s.arg(i)));
            // Starting at i + 1 compares each pair once and never a widget with itself.
            for (int j = i + 1; j < row.size(); ++j)
                QVERIFY2(!box.intersects(row[j]->geometry()), qPrintable(u"%1 overlaps %2"_s.arg(i).arg(j)));
        }
        // The default categories and the manager button share the month's
        // line: nothing goes on alone onto a second one.
        // The month reads whole.
        QCOMPARE(page->monthButton()->text(), rig.store->currentMonth().title());
        // The text could be right and still be painted cut off, so the width is checked against
        // the font's measure as well.
        QVERIFY(page->monthButton()->width()
                >= page->monthButton()->fontMetrics().horizontalAdvance(page->monthButton()->text()));
        // However long the legend, it starts below the jar.
        const JarPanel *panel = page->jarPanel();
        // The labels are found by object name and mapped to the panel, because their own positions
        // are relative to whichever widget holds them.
        for (const QLabel *count : panel->findChildren<QLabel *>(u"legendCount"_s))
            QVERIFY2(count->mapTo(panel, QPoint(0, 0)).y() > panel->jar()->geometry().bottom(),
                     qPrintable(u"legend at %1, jar down to %2"_s.arg(count->mapTo(panel, QPoint(0, 0)).y())
                                    .arg(panel->jar()->geometry().bottom())));
        // Whatever wrapped, the timeline starts below the whole row.
        const QWidget *chipRow = row.first()->parentWidget();
        const QRect rowInPage(chipRow->mapTo(page.get(), QPoint(0, 0)), chipRow->size());
        const QScrollArea *timeline = page->findChild<QScrollArea *>();
        QVERIFY(QRect(timeline->mapTo(page.get(), QPoint(0, 0)), timeline->size()).top() >= rowInPage.bottom());
        for (const bool dark : {false, true}) {
            Appearance::setOverride(dark);
            QCoreApplication::processEvents();
            render(*page, u"chips-%1-%2.png"_s.arg(added).arg(dark ? u"dark"_s : u"light"_s));
        }
        // The override is shared by the whole program; left set, it would decide the look of later
        // tests.
        Appearance::setOverride(std::nullopt);
    }

    // The three default categories, at the window's first size: the month,
    // every chip and the manager button share one line, also when each chip
    // shows its count.
    void defaultChipsShareOneLine_data()
    {
        QTest::addColumn<int>("perCategory");
        QTest::newRow("no idea yet") << 0;
        QTest::newRow("ideas in every category") << 3;
    }
    void defaultChipsShareOneLine()
    {
        QFETCH(int, perCategory);
        QList<Inspiration> items;
        // With perCategory at 3 this makes nine ideas, all today, at 00:10, 00:11 and 00:12 in
        // each category, so every category chip has a count to show.
        for (const InspirationCategory &category : InspirationCategory::defaults())
            for (int i = 0; i < perCategory; ++i)
                items.append(make(category.id + QString::number(i), today(0, 10 + i), u"想法"_s, category.id));
        PageRig rig(items);
        auto page = rig.page();
        QVERIFY(showAtUsualSize(*page));
        const QList<QWidget *> row = chipRow(*page);
        QCOMPARE(row.size(), 1 + 1 + 3 + 1);
        // Collected only for the failure message, which then shows which widths did not fit.
        QStringList widths;
        for (const QWidget *item : std::as_const(row))
            widths.append(QString::number(item->width()));
        // Centres are compared rather than tops, so items of different heights still count as one
        // line.
        for (const QWidget *item : std::as_const(row))
            QVERIFY2(item->geometry().center().y() == row.first()->geometry().center().y(),
                     qPrintable(u"item %1 wraps: widths %2 in %3"_s.arg(row.indexOf(item))
                                    .arg(widths.join(u' '))
                                    .arg(row.first()->parentWidget()->width())));
    }

    void chipsMonthMenuAndEmptyState()
    {
        PageRig rig(twoMonths());
        auto page = rig.page();
        const InspirationMonth current = rig.store->currentMonth();
        QCOMPARE(page->month(), current);
        const auto &names = InspirationCategory::defaults();
        // A category without ideas this month shows its bare name, with no zero.
        QCOMPARE(page->chipTexts(), (QStringList{u"全部 1"_s, names[0].name + u" 1"_s, names[1].name, names[2].name}));
        QCOMPARE(page->monthMenuTitles(),
                 (QStringList{current.title() + u" · 1 个"_s, current.adding(-1).title() + u" · 3 个"_s}));

        page->setMonth(current.adding(-1));
        // The category counts add up to 2 while the first chip says 3, because d has no category
        // and is counted only there.
        QCOMPARE(page->chipTexts(),
                 (QStringList{u"全部 3"_s, names[0].name + u" 1"_s, names[1].name + u" 1"_s, names[2].name}));
        page->setFilter(InspirationCategory::defaults()[1].id);
        page->setSearch(u"读书"_s);
        // Five months back holds no ideas, so from here on the tests below see only the empty
        // state.
        page->setMonth(current.adding(-5)); // keeps the chip and the search
        QCOMPARE(page->filter(), std::optional(InspirationCategory::defaults()[1].id));
        QCOMPARE(page->search(), u"读书"_s);
        QCOMPARE(page->emptyTitle(), u"没有符合条件的灵感"_s);
        page->setFilter(std::nullopt);
        // A search of spaces hides nothing in visible(), yet it still selects the "nothing
        // matches" title. Only a truly empty search without a filter gives the month's own title.
        page->setSearch(u"  "_s);
        QCOMPARE(page->emptyTitle(), u"没有符合条件的灵感"_s);
        page->setSearch(QString());
        QCOMPARE(page->emptyTitle(), current.adding(-5).title() + u"还没有灵感"_s);
        // An empty month is not an empty timeline: it holds one entry that carries the message.
        QCOMPARE(page->timeline()->entries().size(), 1);
        QCOMPARE(page->timeline()->entries()[0].kind, InspirationTimeline::Entry::empty);
    }

    void panelAndShelf()
    {
        // The shelf covers six months, oldest first, ending with the one given. February 2026
        // reaches back across the year's end to September 2025.
        QCOMPARE(JarPanel::shelfMonths(InspirationMonth(2026, 2)),
                 (QList<InspirationMonth>{{2025, 9}, {2025, 10}, {2025, 11}, {2025, 12}, {2026, 1}, {2026, 2}}));
        QCOMPARE(InspirationMonth(2026, 1).adding(-1), InspirationMonth(2025, 12));
        QCOMPARE(InspirationMonth(2025, 12).adding(1), InspirationMonth(2026, 1));

        QList<Inspiration> items = twoMonths();
        // Twelve ideas one second apart, without a category. With b, c, d and the lost one below,
        // the past month comes to 16.
        for (int i = 0; i < 12; ++i)
            items.append(make(u"m"_s + QString::number(i), lastMonth(10).addSecs(i), u"第 "_s + QString::number(i)));
        // No category has this id, as if its category had been deleted while the idea stayed.
        items.append(make(u"lost"_s, lastMonth(11), u"类别没了"_s, u"gone"_s));
        PageRig rig(items);
        auto page = rig.page();
        JarPanel *panel = page->jarPanel();
        // The current month is the latest one the panel goes to; the next button wakes up only
        // after a step back.
        QVERIFY(!panel->nextButton()->isEnabled());
        QVERIFY(panel->previousButton()->isEnabled());
        panel->previousButton()->click();
        QCOMPARE(page->month(), rig.store->currentMonth().adding(-1));
        QVERIFY(panel->nextButton()->isEnabled());
        QCOMPARE(panel->countText(), u"16 个灵感"_s);
        // The oldest lies lowest: ideas of one moment keep the store's order.
        QCOMPARE(panel->jar()->dots().first().id, u"c"_s);

        const QList<MiniJar *> shelf = panel->shelf();
        QCOMPARE(shelf.size(), 6);
        // The shelf still ends with the current month after the step back, so the chosen past
        // month is at index 4 and the current one at 5.
        QVERIFY(shelf[4]->selected());
        QVERIFY(!shelf[5]->selected());
        // A small jar draws nine balls even for 16 ideas; the tooltip gives the full number.
        QCOMPARE(shelf[4]->dotCenters().size(), 9);
        QCOMPARE(shelf[4]->toolTip(), rig.store->currentMonth().adding(-1).title() + u" · 16 个灵感"_s);
        const auto legend = JarPanel::legendCounts(*rig.store, rig.store->items(page->month()));
        QCOMPARE(legend.size(), 3);
        QCOMPARE(legend[0].second + legend[1].second + legend[2].second, 2); // uncategorised and lost count nowhere

        // A lost category is drawn in the colour of no category.
        const QList<JarDot> dots = JarPanel::dots(*rig.store, page->month());
        const auto lost = std::find_if(dots.cbegin(), dots.cend(), [](const JarDot &d) { return d.id == u"lost"_s; });
        QCOMPARE(lost->color, InspoStyle::ballColor(std::nullopt, u"lost"_s));

        shelf[5]->click();
        QCOMPARE(page->month(), rig.store->currentMonth());
    }

    void focusRequests()
    {
        PageRig rig(twoMonths());
        auto page = rig.page();
        page->show();
        // This filter hides c, which is in the first category, and the search below matches
        // nothing. The request must clear both, or the card could not be shown.
        page->setFilter(InspirationCategory::defaults()[1].id);
        page->setSearch(u"zzz"_s);
        rig.services->navigation.setFocusInspiration(u"c"_s);
        // The page takes the request and clears it at once, so the same idea can be asked for
        // again later.
        QCOMPARE(rig.services->navigation.focusInspiration(), std::nullopt);
        QCOMPARE(page->month(), rig.store->currentMonth().adding(-1));
        QCOMPARE(page->filter(), std::nullopt);
        QCOMPARE(page->search(), QString());
        // Month, filter and search change immediately, but the focus waits for a job on the clock,
        // which has run by 0.25 seconds.
        QCOMPARE(page->focus(), std::nullopt);
        rig.timers.advance(0.25);
        QCOMPARE(page->focus(), std::optional(u"c"_s));
        QVERIFY(page->card(u"c"_s));
        QVERIFY(page->card(u"c"_s)->highlighted());
        // Brackets the length of the highlight: still on 1.59 seconds after the focus was set,
        // gone at 1.61.
        rig.timers.advance(1.59);
        QVERIFY(page->card(u"c"_s)->highlighted());
        rig.timers.advance(0.02);
        QCOMPARE(page->focus(), std::nullopt);
        QVERIFY(!page->card(u"c"_s)->highlighted());

        const InspirationMonth before = page->month();
        // An unknown id is used up like any other, but leaves the month alone and schedules
        // nothing.
        rig.services->navigation.setFocusInspiration(u"nobody"_s);
        QCOMPARE(rig.services->navigation.focusInspiration(), std::nullopt);
        QCOMPARE(page->month(), before);
        QCOMPARE(rig.timers.pendingCount(), 0);

        // A page gone before its delayed jobs run is never touched by them.
        rig.services->navigation.setFocusInspiration(u"a"_s);
        page.reset();
        // Five seconds is well past both the focus delay and the highlight, so any job left behind
        // by the page would run here.
        rig.timers.advance(5);
    }

    // Announcing a new idea brings the page to the current month and moves the id from the store
    // to the page, so it is handled once. The search is kept, and as it matches nothing the
    // timeline stays empty although the ball drops.
    void newIdeaOnAPastMonth()
    {
        PageRig rig(twoMonths());
        auto page = rig.page();
        page->setMonth(rig.store->currentMonth().adding(-1));
        page->setSearch(u"不会有的"_s);
        rig.store->setJustAdded(u"a"_s);
        QCOMPARE(page->month(), rig.store->currentMonth());
        QCOMPARE(page->dropping(), std::optional(u"a"_s));
        QCOMPARE(rig.store->justAdded(), std::nullopt);
        QVERIFY(page->timeline()->entries().first().kind == InspirationTimeline::Entry::empty);
    }

    // A change of what is listed moves the rows: a new card comes down from
    // above by its height while it fades in, a row that goes fades out as a
    // picture where it stood, rows that stay glide to their places, and all
    // settle. A new filter that lists the same ideas blends the timeline
    // instead; reduced motion swaps at once.
    void timelineChangesMove()
    {
        PageRig rig(twoMonths());
        auto page = rig.page();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        InspirationTimeline *timeline = page->timeline();
        QWidget *viewport = page->scrollArea()->viewport();
        // Counts the pictures laid over the timeline during a change, which are labels placed
        // directly in the viewport.
        const auto overlays = [&] { return viewport->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).size(); };
        // Compares where a row is drawn now with where the layout wants it. The id must be listed,
        // since both values are optional and are read unchecked.
        const auto settled = [&](const QString &id) { return timeline->shownTop(id) == timeline->rowRect(id)->top(); };

        page->setMonth(rig.store->currentMonth().adding(-1));
        // Idea a is the only row of the month being left.
        QCOMPARE(timeline->leavingCount(), 1);
        QVERIFY(*timeline->shownTop(u"b"_s) < timeline->rowRect(u"b"_s)->top());
        QCOMPARE(timeline->card(u"b"_s)->y(), *timeline->shownTop(u"b"_s));
        QTRY_COMPARE(timeline->leavingCount(), 0);
        QTRY_VERIFY(settled(u"b"_s));
        QCOMPARE(overlays(), 0);

        page->setSearch(u"读"_s); // keeps c, the last of three
        QCOMPARE(timeline->leavingCount(), 2);
        // Above c stood d and b. With both gone its place is higher up, so while it glides it is
        // still drawn below its target.
        QVERIFY(*timeline->shownTop(u"c"_s) > timeline->rowRect(u"c"_s)->top());
        QTRY_COMPARE(timeline->leavingCount(), 0);
        QTRY_VERIFY(settled(u"c"_s));

        page->setSearch(u"读书"_s);
        // The narrower search still lists just c, so nothing moves, and a search alone does not
        // blend.
        QCOMPARE(timeline->leavingCount(), 0);
        QCOMPARE(overlays(), 0);
        page->setFilter(InspirationCategory::defaults()[0].id); // lists the same idea, still a new filter
        QCOMPARE(overlays(), 1);
        QTRY_COMPARE(overlays(), 0);

        Motion::setReduced(true);
        page->setSearch(QString());
        // The filter on the first category is still set; a belongs to it and is therefore listed.
        page->setMonth(rig.store->currentMonth());
        QCOMPARE(timeline->leavingCount(), 0);
        QVERIFY(settled(u"a"_s));
        QCOMPARE(overlays(), 0);
        // Shared by the whole program like the appearance, so later tests would run without
        // animation if it stayed on.
        Motion::setReduced(false);
    }

    void storeErrorsAreShown()
    {
        PageRig rig(twoMonths());
        auto page = rig.page();
        page->show();
        QFile file(InspirationRepository(rig.ideas.root()).file());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{ broken");
        // Closing flushes the text to disk; the load on the next line must find the broken file.
        file.close();
        rig.store->load();
        QVERIFY(rig.store->lastError());
        QTRY_VERIFY(page->errorBox());
        QCOMPARE(page->errorBox()->text(), u"操作失败"_s);
        QCOMPARE(page->errorBox()->informativeText(), *rig.store->lastError());
        QCOMPARE(page->errorBox()->buttons().size(), 1);
        QCOMPARE(page->errorBox()->buttons().first()->text(), u"好"_s);
        page->errorBox()->buttons().first()->click();
        // Dismissing the box also clears the error in the store.
        QTRY_COMPARE(rig.store->lastError(), std::nullopt);
    }

    void endToEnd()
    {
        PageRig rig(twoMonths(), u"c"_s);
        auto page = rig.page();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));

        // A ball brings its card into view, highlighted, then not.
        page->setMonth(rig.store->currentMonth().adding(-1));
        page->setFilter(InspirationCategory::defaults()[0].id);
        // Filter and search now leave only c in the timeline, while the jar still holds a ball for
        // d. The click has to clear both to reach d's card.
        page->setSearch(u"读"_s);
        InspirationJar *jar = page->jarPanel()->jar();
        // The balls must be at rest before a centre is read, or the ball could have moved on by
        // the time of the click.
        QTRY_VERIFY(!jar->animating());
        const QPointF centre = *jar->ballCenter(u"d"_s);
        QTest::mouseClick(jar, Qt::LeftButton, {}, centre.toPoint());
        // A click on a ball sets the focus at once, without the delay of a navigation request.
        QCOMPARE(page->focus(), std::optional(u"d"_s));
        QCOMPARE(page->filter(), std::nullopt);
        QCOMPARE(page->search(), QString());
        InspirationCard *card = page->card(u"d"_s);
        QVERIFY(card && card->highlighted());
        QTRY_VERIFY(card->isVisible());
        // Being visible is not enough, since a card scrolled out of view counts as visible too.
        // The visible region shows that enough of it is really on screen.
        QTRY_VERIFY(card->visibleRegion().boundingRect().height() > 20);
        rig.timers.advance(1.7);
        QVERIFY(!card->highlighted());

        // A typed idea: the organising card, then its own card and a falling ball.
        page->jarPanel()->nextButton()->click();
        page->composer()->setText(u"周末去爬山，带上新买的相机"_s);
        page->composer()->submitText();
        QTRY_VERIFY_WITH_TIMEOUT(page->dropping().has_value(), 15000);
        const QString added = *page->dropping();
        // A row's place is accepted as well as a card, so the check does not depend on the new row
        // having a widget yet.
        QVERIFY(page->card(added) || page->timeline()->rowRect(added));
        QVERIFY(jar->animating());
        QTRY_VERIFY_WITH_TIMEOUT(!jar->animating(), 3000);
        // A jar at rest must not keep a frame timer running.
        QVERIFY(!jar->frameTimerActive());
        QVERIFY(rig.storedIDs().contains(added));

        // Delete through the card menu: the recording goes to the Trash.
        page->setMonth(rig.store->currentMonth().adding(-1));
        QTRY_VERIFY(page->card(u"c"_s));
        QMenu *menu = page->card(u"c"_s)->menuItems(nullptr);
        // Deleting is the last action in the card's menu. It only opens a question; the idea goes
        // once that is confirmed.
        menu->actions().last()->trigger();
        // The menu was made without a parent, so it belongs to the test.
        delete menu;
        QTRY_VERIFY(page->deleteBox());
        QCOMPARE(page->deleteBox()->text(), u"删除“读书笔记”？"_s);
        QCOMPARE(page->deleteBox()->informativeText(), u"原始录音会移到废纸篓。"_s);
        // Escape must count as no: the idea stays in the file.
        QTest::keyClick(page->deleteBox(), Qt::Key_Escape);
        QTRY_VERIFY(!page->deleteBox());
        QVERIFY(rig.storedIDs().contains(u"c"_s));

        menu = page->card(u"c"_s)->menuItems(nullptr);
        menu->actions().last()->trigger();
        delete menu;
        QTRY_VERIFY(page->deleteBox());
        // The button is found by its text because the order of buttons in a message box differs
        // between platforms.
        for (QAbstractButton *button : page->deleteBox()->buttons())
            if (button->text() == u"删除"_s)
                button->click();
        QTRY_VERIFY(!rig.storedIDs().contains(u"c"_s));
        // The home Trash of the freedesktop standard, which keeps the files themselves under
        // "files". XDG_DATA_HOME has to be set for this path to be right.
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + u"/Trash/files"_s;
        QVERIFY(QDir(trash).entryList(QDir::Files).contains(u"c.m4a"_s));
        QVERIFY(!QFile::exists(InspirationRepository(rig.ideas.root()).audioFolder() + u"/c.m4a"_s));
    }

    void savedEditsReachTheStore()
    {
        PageRig rig(twoMonths());
        auto page = rig.page();
        page->show();
        QTRY_VERIFY(page->card(u"a"_s));
        InspirationCard *card = page->card(u"a"_s);
        card->startEditing();
        // Clears the raw words in the open editor, the one field where an empty value must not be
        // stored.
        card->rawField()->setPlainText(QString());
        card->save();
        const Inspiration saved = rig.store->items().first();
        QCOMPARE(saved.raw, u"早上的想法"_s); // an emptied field leaves the words
        // Saving by hand marks the idea as organised manually, even though its words stayed the
        // same.
        QCOMPARE(saved.organizedBy, std::optional(InspirationStore::manualLabel));

        // The rows after a card that opens its editor or its quote make room.
        page->setMonth(rig.store->currentMonth().adding(-1));
        QTRY_VERIFY(page->card(u"b"_s) && page->card(u"c"_s));
        InspirationCard *first = page->card(u"b"_s);
        InspirationCard *next = page->card(u"c"_s);
        QVERIFY(next->y() > first->geometry().bottom());
        const int reading = first->height();
        first->startEditing();
        // The card reaches its new height only after some time, so the test waits until it matches
        // what the layout asks for at this width.
        QTRY_COMPARE(first->height(), first->heightForWidth(first->width()));
        QVERIFY(first->height() > reading);
        QVERIFY(next->y() > first->geometry().bottom());
        // Cancelling must give back exactly the reading height, which also provides a clean start
        // for the quote below.
        first->cancelEditing();
        QTRY_COMPARE(first->height(), reading);
        first->setShowRaw(true);
        QTRY_VERIFY(first->height() > reading);
        QVERIFY(next->y() > first->geometry().bottom());
    }

    void reorganisingOutlivesThePage()
    {
        PageRig rig(twoMonths());
        auto page = rig.page();
        page->show();
        QTRY_VERIFY(page->card(u"a"_s));
        QMenu *menu = page->card(u"a"_s)->menuItems(nullptr);
        // The third action starts organising the idea again. The page is destroyed right after,
        // while the store may still be at work.
        menu->actions().at(2)->trigger();
        delete menu;
        page.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.store->organizing(), 15000);
        // Reorganising changes an idea in place, so the number of ideas stays at four.
        QCOMPARE(rig.store->items().size(), 4);
    }

    // Makes pictures to look at, in light and dark, of a full month and an empty one. Apart from
    // saving the files it checks nothing.
    void pictures()
    {
        QList<Inspiration> items;
        const QStringList words{u"把晨跑改到晚上"_s, u"给读书会找个新场地"_s, u"Design review 要提前发材料"_s,
                                u"试试番茄钟写作"_s, u"周末做一次断舍离"_s};
        for (int i = 0; i < 20; ++i) {
            // Three ideas a day, going backwards: 0 to 2 today, 3 to 5 yesterday. The loop ends at
            // the start of the month, so on the 2nd only six are made.
            const QDate day = QDate::currentDate().addDays(-(i / 3));
            if (day.month() != QDate::currentDate().month())
                break;
            // The hours within a day are 20, 16 and 12, and the minute grows with i: number 4 is
            // yesterday at 16:14. Every fourth idea goes to the first category instead of its
            // turn, so 11 gets category 0 and not 2, which makes the shares uneven.
            items.append(make(u"p"_s + QString::number(i), QDateTime(day, QTime(20 - i % 3 * 4, 10 + i)), words[i % 5],
                              InspirationCategory::defaults()[i % 4 == 3 ? 0 : i % 3].id, {u"习惯"_s, u"写作"_s},
                              words[i % 5] + u"：**先做一周**，看看效果，再决定要不要一直这样。"_s));
        }
        for (int i = 0; i < 12; ++i)
            items.append(make(u"old"_s + QString::number(i), lastMonth(2 + i), words[i % 5],
                              InspirationCategory::defaults()[i % 3].id));
        PageRig rig(items);
        for (const bool dark : {false, true}) {
            ScopedAppearance look(dark);
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            auto page = rig.page();
            page->show();
            QTest::qWait(50);
            render(*page, u"page-month"_s + suffix);
            // Three months back has no ideas, as the list covers only this month and the last.
            page->setMonth(rig.store->currentMonth().adding(-3));
            // Gives the change of month time to finish, so that the picture does not catch rows
            // halfway.
            QTest::qWait(800);
            render(*page, u"page-empty"_s + suffix);
        }
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included below, after the class.
QTEST_MAIN(InspirationsPageTest)
#include "InspirationsPageTest.moc"
