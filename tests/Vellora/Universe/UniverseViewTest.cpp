// The universe page and its side panel, offscreen: search, hints, routing,
// chips, the year switcher, the month chart, the pin across new graphs, and
// renders to look at.
#include "Universe/UniverseView.h"
#include "../Duo/support/DuoRig.h"
#include "knowledge/KnowledgeDemo.h"
#include "Support/Appearance.h"
#include "Support/FilterChip.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/LookKeeper.h"
#include "Support/SearchField.h"
#include "Support/ThemedLabel.h"
#include "Universe/FoggyBall.h"
#include "Universe/MonthPulse.h"
#include "Universe/NebulaTextures.h"
#include "Universe/UniverseCanvas.h"
#include "Universe/UniverseDetail.h"

#include "support/UniverseRig.h"

#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;
using halvero::KnowledgeDoc;
using halvero::KnowledgeGraph;
using Kind = KnowledgeDoc::Kind;

namespace {

// The pictures go under the folder the test runs in. mkpath() also succeeds when the folder is
// already there, so later runs write over the old pictures.
QString renderFolder()
{
    const QString folder = QDir::currentPath() + u"/universe"_s;
    QDir().mkpath(folder);
    return folder;
}

// Saves what a widget shows as a PNG for a person to look at; the test itself checks only that the
// file was written. The wait applies to a whole page, and any other widget is grabbed at once.
void render(QWidget *widget, const QString &name)
{
    // The settled look, not a panel or chart caught mid-change.
    if (auto *page = qobject_cast<UniverseView *>(widget))
        QTRY_VERIFY(!page->detail()->afterimage() && !page->pulse()->changing());
    QVERIFY(widget->grab().save(renderFolder() + u'/' + name + u".png"_s));
}

// A page over a store fed from lists, in a services hub with a free-notes
// store; the year is 2026 on every clock.
struct PageRig {
    // The order matters: the view uses the store and the hub, and the store is fed from the lists,
    // so they are destroyed in reverse, the view first.
    test::DuoPageRig hub;
    test::UniverseSourceLists lists;
    std::unique_ptr<UniverseStore> store;
    // The page's own clock, read through a callback. It stands still unless a test moves it.
    double now = 1000;
    std::unique_ptr<UniverseView> view;

    explicit PageRig(int records = 0)
    {
        // This clock is shared by the whole process, not held by the rig, so the destructor has to
        // clear it and two rigs should not overlap.
        Fmt::setClock([] { return test::day(7, 1); });
        for (KnowledgeDoc doc : halvero::KnowledgeDemo::records(2026, records))
            lists.add(doc);
        store = lists.store();
        view = std::make_unique<UniverseView>(hub.services->navigation, *hub.settings, hub.duo.get(), *store, true,
                                              nullptr, [this] { return now; });
        view->resize(1180, 820);
    }
    ~PageRig() { Fmt::setClock({}); }

    // Starts a refresh and waits up to a minute for the new graph. The spy exists before the
    // refresh, so the signal cannot be missed. A refresh that finds the material unchanged
    // publishes nothing and this returns false, so change the lists before calling it again.
    bool build()
    {
        QSignalSpy built(store.get(), &UniverseStore::graphChanged);
        store->refresh();
        return built.wait(60000);
    }
};

// Timer events reaching the page or anything inside it.
class PageTimers : public QObject {
public:
    // A filter on the application sees the events of every object on its thread, so timers of
    // objects created later inside the page are counted too.
    explicit PageTimers(QWidget *page) : m_page(page) { qApp->installEventFilter(this); }
    ~PageTimers() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    // A QTimer gets its own timer event, so the object watched is often not a widget. Walking up
    // the parents finds whether it belongs to the page, and the break counts each event once.
    // Returning false lets the event go on as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            for (QObject *object = watched; object; object = object->parent())
                if (object == m_page) {
                    ++count;
                    break;
                }
        return false;
    }

private:
    QWidget *m_page;
};

// A label that counts the times it draws itself.
class CountingLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Grows only when the label really draws, which tells a copied picture from a new drawing.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        QLabel::paintEvent(event);
    }
};

// Makes a graph of words without links whose scores are out of order on purpose. Word 0 has 100,
// word 1 has 50, word 2 only 1, and from word 3 on the scores fall from 27, as 30 - i.
KnowledgeGraph rankedGraph(int nodes)
{
    KnowledgeGraph graph;
    for (int i = 0; i < nodes; ++i) {
        KnowledgeGraph::Node node;
        node.key = u"w"_s + QString::number(i);
        node.word = node.key;
        node.score = i == 0 ? 100 : i == 1 ? 50 : i == 2 ? 1 : 30 - i; // 3 and 4 tie below
        // 30 - 4 would be 26; raising it to 27 ties word 4 with word 3, so the order of equals can
        // be checked.
        if (i == 4)
            node.score = 27;
        graph.nodes.append(node);
    }
    return graph;
}

} // namespace

class UniverseViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("TZ", "Asia/Shanghai"); }
    void matches_data();
    void matches();
    void hint();
    void openRoutesRecords();
    void lastKindStaysOn();
    void yearButtons();
    void monthBars();
    void monthChartEasesFocus();
    void panelDissolvesOnAnotherWord();
    void overviewRanksAndBars();
    void overviewCountsMaterial();
    void nodeDetail();
    void panelClicks();
    void keptLooksFollowState();
    void labelsKeepTheirLook();
    void pinFollowsNewGraphs();
    void hiddenPageRunsNoTimers();
    void renders();
};

void UniverseViewTest::matches_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");
    // openai scores above ai, as the ROADMAP row shows, yet the exact word comes first here.
    QTest::newRow("exact first, then by score") << u"ai"_s << QStringList{u"ai"_s, u"openai"_s, u"ai绘画"_s};
    QTest::newRow("upper case is lowered") << u"AI"_s << QStringList{u"ai"_s, u"openai"_s, u"ai绘画"_s};
    QTest::newRow("trimmed") << u"\t openai "_s << QStringList{u"openai"_s};
    // A search of nothing but spaces finds no word at all, rather than every word containing a
    // space.
    QTest::newRow("only spaces") << u"   "_s << QStringList{};
    // The words themselves do not contain this; they are found through the text of their records.
    QTest::newRow("in record text, any case") << u"ROADMAP"_s << QStringList{u"openai"_s, u"ai"_s};
    QTest::newRow("in a title") << u"画画"_s << QStringList{u"ai绘画"_s};
    QTest::newRow("nowhere") << u"量子"_s << QStringList{};
}

void UniverseViewTest::matches()
{
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    QCOMPARE(UniverseView::matches(test::smallGraph(), search), expected);
}

void UniverseViewTest::hint()
{
    QCOMPARE(UniverseView::hint(u"ai"_s, 3, false), u"找到 3 个词"_s);
    // The search is quoted as typed, spaces included, and its result is told even though a word is
    // pinned.
    QCOMPARE(UniverseView::hint(u"  "_s, 0, true), u"没有找到“  ”"_s);
    QCOMPARE(UniverseView::hint(u""_s, 0, false), u"点一下词语可以固定"_s);
    QCOMPARE(UniverseView::hint(u""_s, 0, true), u"再点一下取消固定"_s);
}

void UniverseViewTest::openRoutesRecords()
{
    PageRig rig;
    AppServices &services = *rig.hub.services;
    // Every record here is of kind note whatever its id says, so the page opened must follow from
    // the prefix of the id and not from the kind.
    const auto doc = [](const QString &id) { return KnowledgeDoc(id, Kind::note, u"t"_s, test::day(1, 1), {}, {}); };

    // The id has a second colon. Only the first one separates the prefix, and the rest must arrive
    // whole.
    rig.view->open(doc(u"note:2026-03-05 周会:附"_s));
    QCOMPARE(services.navigation.tab(), ManagerTab::notes);
    QCOMPARE(services.navigation.openNoteID(), std::optional(u"2026-03-05 周会:附"_s));
    QVERIFY(!services.navigation.editOpenNote());

    rig.view->open(doc(u"insp:abc"_s));
    QCOMPARE(services.navigation.tab(), ManagerTab::inspirations);
    QCOMPARE(services.navigation.focusInspiration(), std::optional(u"abc"_s));

    rig.hub.duo->create();
    const QString duoID = rig.hub.duo->selected().value_or(QString());
    // A second note takes the selection away from the first, so the check below can tell that
    // opening the record selected the right one.
    rig.hub.duo->create();
    QVERIFY(rig.hub.duo->selected() != std::optional(duoID));
    // Back to the universe first, so that a change of tab can be seen.
    services.navigation.setTab(ManagerTab::universe);
    rig.view->open(doc(u"duo:"_s + duoID));
    QCOMPARE(services.navigation.tab(), ManagerTab::duo);
    QCOMPARE(rig.hub.duo->selected(), std::optional(duoID));

    // A narrower range could hide the meeting. It starts as a week here so that the change to all
    // of them is visible.
    services.navigation.setMeetingRange(MeetingRange::week);
    rig.view->open(doc(u"meeting:站会"_s));
    QCOMPARE(services.navigation.tab(), ManagerTab::meetings);
    QCOMPARE(services.navigation.meetingRange(), MeetingRange::all);

    services.navigation.setTab(ManagerTab::universe);
    // No colon, nothing before it and nothing after it: such ids are ignored and the tab stays as
    // it is.
    for (const QString &bad : {u"note"_s, u":abc"_s, u"insp:"_s})
        rig.view->open(doc(bad));
    QCOMPARE(services.navigation.tab(), ManagerTab::universe);
}

void UniverseViewTest::lastKindStaysOn()
{
    PageRig rig;
    UniverseStore &store = *rig.store;
    rig.view->toggleKind(Kind::meeting);
    QVERIFY(!store.kinds().contains(Kind::meeting));
    QVERIFY(!rig.view->chip(Kind::meeting)->selected());
    // The tip tells what a click would do, so a kind that is off offers to show and one that is on
    // offers to hide.
    QCOMPARE(rig.view->chip(Kind::meeting)->toolTip(), u"显示日程"_s);
    QCOMPARE(rig.view->chip(Kind::duo)->toolTip(), u"隐藏Duo"_s);
    rig.view->toggleKind(Kind::note);
    rig.view->toggleKind(Kind::duo);
    QCOMPARE(store.kinds(), QSet<Kind>{Kind::inspiration});
    // Turning off the only kind left is refused, and both the store and the chip keep it on.
    rig.view->toggleKind(Kind::inspiration);
    QCOMPARE(store.kinds(), QSet<Kind>{Kind::inspiration});
    QVERIFY(rig.view->chip(Kind::inspiration)->selected());
    // The refusal does not block the chips: another kind can still be added to the last one.
    rig.view->toggleKind(Kind::meeting);
    QCOMPARE(store.kinds(), (QSet<Kind>{Kind::inspiration, Kind::meeting}));
}

void UniverseViewTest::yearButtons()
{
    PageRig rig;
    // Only this year listed: nowhere to go.
    QCOMPARE(rig.store->years(), QList<int>{2026});
    QVERIFY(!rig.view->previousYear()->isEnabled());
    QVERIFY(!rig.view->nextYear()->isEnabled());
    QCOMPARE(rig.view->yearMenu()->text(), u"2026 年"_s);
    // Choosing the year on screen keeps its galaxy turning as it was.
    const GalaxyClock *clock = &rig.view->canvas()->clock();
    rig.store->setYear(2026);
    // Addresses are compared, not values: the canvas must keep the very same clock object.
    QCOMPARE(&rig.view->canvas()->clock(), clock);

    halvero::Inspiration old;
    old.id = u"old"_s;
    old.title = u"去年的想法"_s;
    old.created = test::day(5, 1, 2024);
    rig.lists.ideas.append(old);
    rig.store->setYear(2025); // the list is read again with the new year
    // 2025 has no record of its own, but listed years lie on both sides of it, 2024 and 2026, so
    // both ways are open.
    QVERIFY(rig.view->previousYear()->isEnabled());
    QVERIFY(rig.view->nextYear()->isEnabled());
    rig.view->previousYear()->click();
    QCOMPARE(rig.store->year(), 2024);
    // 2024 is the oldest year with a record, so there is nothing before it to go to.
    QVERIFY(!rig.view->previousYear()->isEnabled());
    rig.view->nextYear()->click();
    rig.view->nextYear()->click();
    QCOMPARE(rig.store->year(), 2026);
    QVERIFY(!rig.view->nextYear()->isEnabled());
}

void UniverseViewTest::monthBars()
{
    QCOMPARE(MonthPulse::barHeight(0, 100), 0.0);
    // One in a hundred of the full 26 would be 0.26, too low to see, so any month with something
    // gets at least 4. Only a true zero has no bar.
    QCOMPARE(MonthPulse::barHeight(1, 100), 4.0);
    QCOMPARE(MonthPulse::barHeight(50, 100), 13.0);
    QCOMPARE(MonthPulse::barHeight(100, 100), 26.0);
    // The peak of an empty year is 1 and not 0, so heights can be divided by it.
    QCOMPARE(MonthPulse::peak(QList<int>(12, 0)), 1);
}

void UniverseViewTest::monthChartEasesFocus()
{
    // The highest total, 40 in December, sets the scale for the words' bars too. 10 gives 26 * 10
    // / 40 = 6.5 and 20 gives 13, while 5 would give 3.25 and is raised to 4.
    const QList<int> all{10, 20, 0, 5, 0, 0, 0, 0, 0, 0, 0, 40};
    const QList<int> first{5, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const QList<int> second{0, 20, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    const MonthPulse::Look none = MonthPulse::look(all, std::nullopt, std::nullopt);
    const MonthPulse::Look red = MonthPulse::look(all, first, QColor(Qt::red));
    const MonthPulse::Look blue = MonthPulse::look(all, second, QColor(Qt::blue));

    // Halfway from one word to another: a bar lit in both grows, one that
    // goes dark fades at its old height, one that lights fades in at its
    // new height, and the totals dim or brighten between the two.
    const MonthPulse::Look half = MonthPulse::mix(red, blue, 0.5);
    // February is lit by both words, so its height moves from 6.5 to 13 and is 9.75 halfway, at
    // full opacity throughout.
    QCOMPARE(half.months[1].focusHeight, (6.5 + 13) / 2);
    QCOMPARE(half.months[1].focusOpacity, 1.0);
    // January is lit only by the first word and April only by the second. Their heights stay at 4
    // and just the opacity changes, so no bar shrinks to nothing or grows from it.
    QCOMPARE(half.months[0].focusHeight, 4.0);
    QCOMPARE(half.months[0].focusOpacity, 0.5);
    QCOMPARE(half.months[3].focusHeight, 4.0);
    QCOMPARE(half.months[3].focusOpacity, 0.5);
    QCOMPARE(half.months[2].focusOpacity, 0.0);
    // 0.28 and 0.10 are the opacities of December's total at the two ends, which makes 0.19
    // halfway.
    QCOMPARE(MonthPulse::mix(none, red, 0.5).months[11].totalAlpha, (0.28 + 0.10) / 2);
    QCOMPARE(MonthPulse::mix(none, red, 0.5).colour, QColor(Qt::red)); // lights up in its own colour
    QCOMPARE(MonthPulse::mix(red, none, 0.5).colour, QColor(Qt::red)); // goes dark in it
    // The ends must equal the looks exactly, since the settled chart is compared with them below.
    QCOMPARE(MonthPulse::mix(red, blue, 0), red);
    QCOMPARE(MonthPulse::mix(red, blue, 1), blue);

    // On screen the change starts from what was shown and settles on the new look.
    QWidget window;
    auto *pulse = new MonthPulse(&window);
    pulse->resize(420, pulse->height());
    // Set before the window is shown, so this is the resting look the first visible change starts
    // from.
    pulse->set(all, std::nullopt, std::nullopt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    pulse->set(all, first, QColor(Qt::red));
    QVERIFY(pulse->changing());
    // Nothing has run the event loop since the change began, so what is shown is still the look
    // without a word.
    QCOMPARE(pulse->shown().months[0].focusOpacity, 0.0);
    QTRY_VERIFY(!pulse->changing());
    QCOMPARE(pulse->shown(), red);
    // Off screen it simply changes.
    window.hide();
    pulse->set(all, second, QColor(Qt::blue));
    QVERIFY(!pulse->changing());
    QCOMPARE(pulse->shown(), blue);
}

void UniverseViewTest::panelDissolvesOnAnotherWord()
{
    const KnowledgeGraph graph = test::smallGraph();
    UniverseDetail panel([](std::optional<QString>) {}, [](const KnowledgeDoc &) {});
    panel.resize(UniverseDetail::panelWidth, 700);
    // The fields are the graph, the year, the index of the word in the graph's nodes or none for
    // the overview, whether it is pinned, whether a search found it, and how many words the search
    // found.
    panel.set({graph, 2026, std::nullopt, false, false, 0});
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(!panel.afterimage());

    // Another word: the overview fades out over the word's detail, which
    // takes clicks at once.
    panel.set({graph, 2026, 1, false, false, 0});
    // A QPointer turns null when its widget is deleted, which is how the test sees that the fade
    // has ended and the picture is gone.
    QPointer<QWidget> picture = panel.afterimage();
    QVERIFY(picture);
    // The picture lies above the new content, so without this it would swallow clicks meant for
    // the detail beneath.
    QVERIFY(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(panel.showsNode());
    QTRY_VERIFY(!picture);

    // The same word pinned is no change of word.
    panel.set({graph, 2026, 1, true, false, 0});
    QVERIFY(!panel.afterimage());
    // A new graph of the same year blends in; another year's waits for its
    // own graph and then blends in.
    KnowledgeGraph rebuilt = graph;
    // Dropping the last node makes a different graph while index 1 still names the same word.
    rebuilt.nodes.removeLast();
    panel.set({rebuilt, 2026, 1, true, false, 0});
    picture = panel.afterimage();
    QVERIFY(picture);
    QTRY_VERIFY(!picture);
    // The year has changed but the graph has not, so fading now would blend the old content into
    // itself.
    panel.set({rebuilt, 2025, 1, true, false, 0});
    QVERIFY(!panel.afterimage());
    // Hidden, it just changes.
    panel.hide();
    panel.set({graph, 2026, std::nullopt, false, false, 0});
    QVERIFY(!panel.afterimage());
}

void UniverseViewTest::overviewRanksAndBars()
{
    UniverseDetail panel([](std::optional<QString>) {}, [](const KnowledgeDoc &) {});
    panel.set({rankedGraph(25), 2026, std::nullopt, false, false, 0});
    QVERIFY(!panel.showsNode());
    // 25 words are given, but the list stops at ten.
    QCOMPARE(panel.rankRows().size(), 10);
    // Word 2 has the lowest score and is left out although it is third in the graph. Words 3 and 4
    // tie at 27 and keep the order of their indexes.
    QCOMPARE(UniverseDetail::ranking(rankedGraph(25)), (QList<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10}));
    QCOMPARE(UniverseDetail::barWidth(100, 100), 64.0);
    QCOMPARE(UniverseDetail::barWidth(50, 100), 32.0);
    // 1 of 100 would be 0.64 of the full 64, so the width is raised to 4 to stay visible.
    QCOMPARE(UniverseDetail::barWidth(1, 100), 4.0);
    QCOMPARE(panel.rankRows()[1]->accessibleName(), u"w1"_s);
    // An index outside the nodes is the overview too.
    panel.set({rankedGraph(25), 2026, 99, true, false, 0});
    QVERIFY(!panel.showsNode());
}

void UniverseViewTest::overviewCountsMaterial()
{
    KnowledgeGraph graph;
    for (int i = 0; i < 5; ++i)
        graph.docs.insert(
            u"insp:"_s + QString::number(i),
            KnowledgeDoc(u"insp:"_s + QString::number(i), Kind::inspiration, u"想法"_s, test::day(2, 1), {}, {}));
    // One record that stands for 40 meetings.
    graph.docs.insert(u"meeting:周会"_s,
                      KnowledgeDoc(u"meeting:周会"_s, Kind::meeting, u"周会"_s, test::day(3, 5), {}, {}, 40));
    graph.nodes = rankedGraph(40).nodes;
    // The links are left at their defaults; the summary needs only how many there are.
    graph.edges = QList<KnowledgeGraph::Edge>(62);
    UniverseDetail panel([](std::optional<QString>) {}, [](const KnowledgeDoc &) {});
    panel.set({graph, 2026, std::nullopt, false, false, 0});
    // Material is counted by occurrences: five ideas and 40 meetings make 45, though the graph
    // holds just six records.
    QCOMPARE(panel.summary(), u"45 份素材，长出 40 个关键词、62 条连线"_s);
    panel.set({KnowledgeGraph(), 2026, std::nullopt, false, false, 0});
    QCOMPARE(panel.summary(), u"0 份素材，长出 0 个关键词、0 条连线"_s);
    QVERIFY(panel.rankRows().isEmpty());
}

void UniverseViewTest::nodeDetail()
{
    const KnowledgeGraph graph = test::smallGraph();
    QCOMPARE(DocRow::meta(graph.docs.value(u"meeting:站会"_s)), u"日程 · 共 12 次 · 最近 3月5日"_s);
    QCOMPARE(DocRow::meta(graph.docs.value(u"insp:1"_s)), u"灵感 · 3月5日"_s);
    // A single match gets no position, as 1/1 would tell nothing.
    QCOMPARE(UniverseDetail::searchText(1), u"搜索结果"_s);
    QCOMPARE(UniverseDetail::searchText(3), u"搜索结果 1/3"_s);

    UniverseDetail panel([](std::optional<QString>) {}, [](const KnowledgeDoc &) {});
    panel.set({graph, 2026, 1, false, true, 3}); // openai, found by a search
    QVERIFY(panel.showsNode());
    QCOMPARE(panel.searchLabel()->text(), u"搜索结果 1/3"_s);
    // The button exists only while the word is pinned, so a null pointer is the expected answer
    // here.
    QVERIFY(!panel.unpinButton());
    QCOMPARE(panel.linkChips().size(), 1);
    QCOMPARE(panel.docRows().size(), 2);
    QCOMPARE(panel.docRows()[0]->toolTip(), u"打开纪要"_s); // newest first
    // Pinned and found by a search at once: the pin wins, and the button to release it takes the
    // place of the search label.
    panel.set({graph, 2026, 1, true, true, 3});
    QVERIFY(panel.unpinButton());
    QVERIFY(!panel.searchLabel());
    // Without links the records follow the header.
    panel.set({graph, 2026, 3, false, false, 0});
    QVERIFY(panel.linkChips().isEmpty());
    QCOMPARE(panel.docRows().size(), 1);
}

void UniverseViewTest::panelClicks()
{
    // Collects what the panel asks for. A key asks to pin that word, and no value asks to let go
    // of the pin.
    QList<std::optional<QString>> pins;
    QStringList opened;
    UniverseDetail panel([&pins](std::optional<QString> key) { pins.append(key); },
                         [&opened](const KnowledgeDoc &doc) { opened.append(doc.id); });
    panel.resize(UniverseDetail::panelWidth, 700);
    const KnowledgeGraph graph = test::smallGraph();
    panel.set({graph, 2026, std::nullopt, false, false, 0});
    panel.rankRows()[0]->click();
    // A click only reports the wish through the callback, so the test itself puts word 0 on show,
    // pinned, before it clicks the chip and the button that appear with it.
    panel.set({graph, 2026, 0, true, false, 0});
    panel.linkChips()[0]->click();
    panel.unpinButton()->click();
    panel.docRows()[0]->click();
    // In order: the first rank row and the first link of word 0 both ask for openai, then the
    // button asks for no pin.
    QCOMPARE(pins, (QList<std::optional<QString>>{u"openai"_s, u"openai"_s, std::nullopt}));
    QCOMPARE(opened, QStringList{u"note:n1"_s});

    panel.show();
    DocRow *row = panel.docRows()[0];
    // The event is sent by hand, so the check does not depend on where the pointer really is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    QVERIFY(row->hover());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    QVERIFY(!row->hover());
}

void UniverseViewTest::keptLooksFollowState()
{
    // Rows keep their drawing between repaints; a change of state, size or
    // pixel ratio must still show.
    UniverseDetail panel([](std::optional<QString>) {}, [](const KnowledgeDoc &) {});
    Appearance::setDark(&panel, true);
    panel.resize(UniverseDetail::panelWidth, 700);
    panel.set({test::smallGraph(), 2026, 0, true, false, 0});
    panel.show();
    DocRow *row = panel.docRows()[0];
    // The image has the row's size times the ratio in pixels and carries that ratio, so the row
    // still draws in its own units. The black fill makes every picture start from the same ground,
    // which lets them be compared exactly.
    const auto picture = [row](double ratio) {
        QImage image(row->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        row->render(&image);
        return image;
    };
    const QImage resting = picture(1);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    QVERIFY(picture(1) != resting);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    // After the pointer leaves, the picture must match the first one exactly and not keep a trace
    // of the hover.
    QCOMPARE(picture(1), resting);

    // A new size or the doubled ratio is drawn afresh, like a row that
    // never drew before.
    const auto fresh = [&panel, row](double ratio) {
        DocRow other(
            row->doc(), [] {}, &panel);
        other.resize(row->size());
        QImage image(row->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        other.render(&image);
        return image;
    };
    QCOMPARE(picture(2), fresh(2));
    // Half the width makes the old drawing wrong in layout, not just in scale, so a stretched copy
    // would be caught.
    row->resize(row->width() / 2, row->height());
    QCOMPARE(picture(1), fresh(1));
}

void UniverseViewTest::labelsKeepTheirLook()
{
    // Two labels alike; only the first keeps its look.
    QWidget page;
    page.resize(300, 100);
    auto *label = new CountingLabel(u"找到 3 个词"_s, &page);
    auto *plain = new QLabel(label->text(), &page);
    for (QLabel *each : {static_cast<QLabel *>(label), plain})
        each->setGeometry(10, 10, 200, 30);
    // Moved below the first label so that the two do not overlap; their sizes stay equal, as the
    // comparison needs.
    plain->move(10, 50);
    LookKeeper::keep(label, LookKeeper::labelKey);
    QVERIFY(LookKeeper::kept(label) && !LookKeeper::kept(plain));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // On a transparent ground, as the picture is taken, so a copy and a
    // drawing are equal to the byte.
    const auto picture = [](QWidget *widget) {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Empty flags leave out the window background and the children, which render() would
        // include by default, so only the label's own drawing lands on the transparent image.
        widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    QTRY_VERIFY(label->paints > 0);
    // The look is kept only after the event loop has run, so this turn must come before the number
    // of draws is noted.
    QCoreApplication::processEvents();
    const int drawn = label->paints;
    QCOMPARE(picture(label), picture(plain));
    QCOMPARE(label->paints, drawn); // copied, not drawn again

    // Each entry changes one thing a label's look depends on, and its name is printed when the
    // check fails. The changes add up: the label is still disabled when the colour, the alignment
    // and the size change.
    const std::vector<std::pair<const char *, std::function<void(QLabel *)>>> changes{
        {"text", [](QLabel *each) { each->setText(u"没有找到“星”"_s); }},
        {"font", [](QLabel *each) { each->setFont(QFont(each->font().family(), 17)); }},
        {"enabled", [](QLabel *each) { each->setEnabled(false); }},
        {"colour",
         [](QLabel *each) {
             QPalette palette = each->palette();
             // Setting a role without a group changes it for every group, so the red also shows on
             // a label that is disabled by now.
             palette.setColor(QPalette::WindowText, Qt::red);
             each->setPalette(palette);
         }},
        {"alignment", [](QLabel *each) { each->setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
        {"size", [](QLabel *each) { each->resize(120, 30); }},
    };
    for (const auto &[what, change] : changes) {
        change(label);
        change(plain);
        // Noted after the change, so the one draw expected below is the one made for the picture:
        // the old look must be dropped, and drawn again only once.
        const int before = label->paints;
        QVERIFY2(picture(label) == picture(plain), what);
        QVERIFY2(label->paints == before + 1, what);
        // Kept again once the event loop comes back.
        QCoreApplication::processEvents();
        const int kept = label->paints;
        // Equal without a further draw, so the new look has been stored and is being copied.
        QVERIFY2(picture(label) == picture(plain), what);
        QVERIFY2(label->paints == kept, what);
    }
}

void UniverseViewTest::pinFollowsNewGraphs()
{
    PageRig rig;
    // Two ideas with a word in common, in their text and as a tag, so that the graph is not empty.
    for (const auto &[id, title] : {std::pair{u"1"_s, u"预算评审"_s}, std::pair{u"2"_s, u"预算复盘"_s}}) {
        halvero::Inspiration idea;
        idea.id = id;
        idea.title = title;
        idea.content = u"讨论预算和排期"_s;
        idea.tags = {u"预算"_s};
        idea.created = test::day(3, 1);
        rig.lists.ideas.append(idea);
    }
    QVERIFY(rig.build());
    QVERIFY(!rig.store->graph().isEmpty());
    // Copied rather than referenced, because the graph it comes from is replaced later in this
    // test.
    const QString key = rig.store->graph().nodes.first().key;
    rig.view->setPinnedKey(key);
    QCOMPARE(rig.view->active(), std::optional(0));
    QCOMPARE(rig.view->hintLabel()->text(), u"再点一下取消固定"_s);
    QVERIFY(rig.view->pulse()->focus());

    // Hover beats the pin; leaving gives it back.
    rig.view->canvas()->setHoveredKey(rig.store->graph().nodes.last().key);
    // Hovering changes only which word is active; the pin stays stored underneath, so no one has
    // to set it again when the pointer leaves.
    QCOMPARE(rig.view->activeKey(), rig.store->graph().nodes.last().key);
    rig.view->canvas()->setHoveredKey(std::nullopt);
    QCOMPARE(rig.view->activeKey(), std::optional(key));

    // A graph without the word lets go of it.
    rig.lists.ideas.clear();
    halvero::Inspiration other;
    other.id = u"3"_s;
    other.title = u"周末徒步路线"_s;
    other.content = u"徒步和露营"_s;
    other.created = test::day(4, 1);
    rig.lists.ideas.append(other);
    QVERIFY(rig.build());
    QCOMPARE(rig.view->pinnedKey(), std::nullopt);
    // The canvas holds a pin of its own, which must be cleared together with the page's.
    QCOMPARE(rig.view->canvas()->pinnedKey(), std::nullopt);

    // The snapshot switches stage a pin and a search.
    const QString word = rig.store->graph().nodes.first().key;
    // The page follows this through the store, with no call to the page itself.
    rig.store->setPreviewPin(word);
    QCOMPARE(rig.view->pinnedKey(), std::optional(word));
    rig.store->setPreviewSearch(u"徒步"_s);
    QCOMPARE(rig.view->search(), u"徒步"_s);
}

void UniverseViewTest::hiddenPageRunsNoTimers()
{
    // The page beside another one in a window, as the manager switches them.
    QWidget window;
    PageRig rig(40);
    QVERIFY(rig.build());
    rig.view->setParent(&window);
    auto *other = new QWidget(&window);
    other->hide();
    window.show();
    // The window must be active, not merely visible, or the search field would not really have the
    // focus and its cursor would not blink.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    rig.view->searchField()->editor()->setFocus();
    PageTimers timers(rig.view.get());
    // Proves that the counter sees the page's timers at all; without this, the zero further down
    // would mean little.
    QTRY_VERIFY(timers.count > 0); // the search field's cursor blinks while shown

    rig.view->hide();
    other->show();
    // Events already queued when the page was hidden are delivered first and then forgotten, so
    // the count covers only what starts or keeps running while hidden.
    QCoreApplication::processEvents();
    timers.count = 0;
    QTest::qWait(1200);
    QCOMPARE(timers.count, 0);
    QVERIFY(!rig.view->canvas()->animating());
}

void UniverseViewTest::renders()
{
    {
        // This rig lives in a block of its own, so its destructor clears the shared clock before
        // the next rig sets it.
        PageRig empty;
        empty.view->show();
        QTRY_VERIFY(!empty.store->building());
        render(empty.view.get(), u"empty"_s);
        QCOMPARE(empty.view->emptyTitle()->text(), u"2026 年的宇宙还是空的"_s);
        QVERIFY(empty.view->emptyInvitation()->isVisible());
    }
    PageRig rig(240);
    // The spy comes before the page is shown, because showing it is what starts the build.
    QSignalSpy built(rig.store.get(), &UniverseStore::graphChanged);
    rig.view->show(); // a stale store refreshes when its page appears
    QVERIFY(rig.store->building());
    render(rig.view.get(), u"building"_s);
    QCOMPARE(rig.view->emptyTitle()->text(), u"正在生成…"_s);
    QVERIFY(!rig.view->emptyInvitation()->isVisible());
    QVERIFY(built.wait(60000));
    QSignalSpy textures(rig.view->canvas(), &UniverseCanvas::texturesChanged);
    // The textures may have arrived before the spy was made, in which case no further signal would
    // come, so the wait applies only when they are still missing.
    if (!rig.view->canvas()->clock().textures)
        QVERIFY(textures.wait(60000));
    rig.view->canvas()->setLive(false); // still frames: the same picture every run
    render(rig.view.get(), u"overview"_s);

    const KnowledgeGraph &graph = rig.store->graph();
    // Picks the word with the most links, the first one on a tie, so the pinned picture shows as
    // many of them as possible.
    int best = 0;
    for (int i = 0; i < graph.nodes.size(); ++i)
        if (graph.neighbors(i).size() > graph.neighbors(best).size())
            best = i;
    rig.view->setPinnedKey(graph.nodes[best].key);
    render(rig.view.get(), u"pinned"_s);
    QVERIFY(rig.view->detail()->showsNode());

    // The pin is released first, so the picture shows the search alone.
    rig.view->setPinnedKey(std::nullopt);
    // The first character of a word in the graph is sure to match at least that word, so the hint
    // must report a find.
    rig.view->setSearch(graph.nodes[1].word.left(1));
    render(rig.view.get(), u"search"_s);
    QVERIFY(rig.view->hintLabel()->text().startsWith(u"找到 "_s));

    rig.view->setSearch(QString());
    // Turning the effects off must also stop the animation, not merely simplify the drawing.
    rig.hub.settings->setVisualEffects(false);
    render(rig.view.get(), u"effects-off"_s);
    QVERIFY(!rig.view->canvas()->animating());

    // Made directly at the size of the rig's page, so the textures can be looked at without the
    // galaxy drawn over them.
    const auto made = NebulaTextures::make(halvero::BallColor::ink(), QSizeF(1180, 820));
    QVERIFY(made);
    QVERIFY(made->disk().save(renderFolder() + u"/texture-disk.png"_s));
    QVERIFY(made->stars().save(renderFolder() + u"/texture-stars.png"_s));

    for (bool misty : {true, false}) {
        // 480 by 480 pixels at a ratio of 2 is 240 by 240 in the painter's units, so the ball at
        // (120, 120) sits in the middle.
        QImage image(QSize(240, 240) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(QColor(0x14, 0x18, 0x26));
        QPainter painter(&image);
        FoggyBall{halvero::BallColor::ink(), QPointF(0.4, -0.2), 12, misty}.paint(painter, QPointF(120, 120));
        // The painter must finish before the image is saved, as it is still alive at that point.
        painter.end();
        QVERIFY(image.save(renderFolder() + (misty ? u"/foggy-ball-misty.png"_s : u"/foggy-ball-plain.png"_s)));
    }
}

QTEST_MAIN(UniverseViewTest)
#include "UniverseViewTest.moc"
