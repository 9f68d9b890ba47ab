// The galaxy's pure parts: colours, textures, the clock, placement and the
// numbers the drawing takes from them.
#include "Universe/GalaxyClock.h"
#include "Universe/NebulaTextures.h"
#include "Universe/NodeSprites.h"
#include "Universe/UniverseStyle.h"

#include "support/UniverseRig.h"

#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;
using halvero::BallColor;
using halvero::KnowledgeDoc;
using halvero::KnowledgeGraph;
using Kind = KnowledgeDoc::Kind;

// QTest keeps table columns as QVariant values, so BallColor has to be a known metatype before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(BallColor)

class GalaxyTest : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs this slot with nodeColour by the _data suffix and runs nodeColour once per row,
    // so the two names must change together.
    void nodeColour_data();
    void nodeColour();
    void inkFollowsTheLook();
    void textureKeysAndSizes();
    void generatorDraws();
    void texturesRepeatPerColour();
    void tick();
    void ease();
    void hit();
    void activeAndPrimaryKeys();
    void isLit();
    void pointerPullsOnlyInactiveNodes();
    void currentsAndDots();
    void nodeSpritesKeepSizeAndPlace();
};

void GalaxyTest::nodeColour_data()
{
    // Records per kind: meeting, note, idea, Duo.
    QTest::addColumn<QList<int>>("counts");
    // The expected numbers fit a blend of the two commonest kinds in which the second counts for
    // half its share of the pair. Three notes and one meeting give the meeting 1/8: red goes from
    // 95 to 99 if a meeting's red is 127. The mix is not rounded to whole channel levels, hence
    // 190.75.
    QTest::addColumn<BallColor>("expected");
    QTest::newRow("ideas only") << QList<int>{0, 0, 4, 0} << BallColor(242 / 255.0, 184 / 255.0, 75 / 255.0);
    QTest::newRow("three minutes, one meeting")
        << QList<int>{1, 3, 0, 0} << BallColor(99 / 255.0, 190.75 / 255.0, 170 / 255.0);
    QTest::newRow("duo ties meetings, duo sorts first")
        << QList<int>{2, 0, 0, 2} << BallColor(169 / 255.0, 159 / 255.0, 240 / 255.0);
    // The single Duo record must not even enter the total: the note's weight is half of 3/8, not
    // half of 3/9.
    QTest::newRow("third kind ignored") << QList<int>{5, 3, 0, 1} << BallColor(121 / 255.0, 172.875 / 255.0, 225 / 255.0);
    QTest::newRow("no kinds") << QList<int>{0, 0, 0, 0} << BallColor(95 / 255.0, 194 / 255.0, 160 / 255.0);
}

void GalaxyTest::nodeColour()
{
    QFETCH(QList<int>, counts);
    QFETCH(BallColor, expected);
    // Kinds with a zero count stay out of the map, so the "no kinds" row tests a node with an
    // empty map and its fallback colour. Each row needs as many counts as allKinds has entries,
    // because the loop indexes by that size.
    QMap<Kind, int> kinds;
    for (size_t i = 0; i < KnowledgeDoc::allKinds.size(); ++i)
        if (counts[qsizetype(i)] > 0)
            kinds[KnowledgeDoc::allKinds[i]] = counts[qsizetype(i)];
    KnowledgeGraph::Node node;
    node.kinds = kinds;
    const BallColor colour = UniverseStyle::nodeColor(node);
    QVERIFY2(std::abs(colour.r - expected.r) < 1e-9 && std::abs(colour.g - expected.g) < 1e-9
                 && std::abs(colour.b - expected.b) < 1e-9,
             qPrintable(colour.hex() + u" ≠ "_s + expected.hex()));
}

void GalaxyTest::inkFollowsTheLook()
{
    const DynamicColor ink = UniverseStyle::ink(Kind::meeting);
    const BallColor meeting = UniverseStyle::kindColor(Kind::meeting);
    QCOMPARE(ink.resolved(true), UniverseStyle::plain(meeting.accent(true)));
    QCOMPARE(ink.resolved(false), UniverseStyle::plain(meeting.accent(false)));
    // Without this check the two comparisons above would also pass if both looks shared one
    // colour.
    QVERIFY(ink.resolved(true) != ink.resolved(false));
}

void GalaxyTest::textureKeysAndSizes()
{
    // The key holds the colour and a coarse size, not exact points: widths of 900 and 901 both
    // give 4, so a small resize need not ask for new textures.
    QCOMPARE(NebulaTextures::key(BallColor::ink(), QSizeF(900, 650)), u"#323D57|4x3"_s);
    QVERIFY(NebulaTextures::key(BallColor::ink(), QSizeF(901, 401)).endsWith(u"|4x2"_s));
    QCOMPARE(NebulaTextures::starField(QSizeF(901, 401)), QSizeF(1000, 600));
    // A small canvas still gets a field of 400 by 400, while 901 by 401 above grows to the next
    // larger field.
    QCOMPARE(NebulaTextures::starField(QSizeF(100, 100)), QSizeF(400, 400));
}

void GalaxyTest::generatorDraws()
{
    // The seed and the order of draws fix the numbers. Changing the generator, or drawing once
    // more in between, changes each texture built from it.
    NebulaTextures::Random rng{0xC0FFEE};
    QCOMPARE(rng.u(), 0.9547279487504226);
    QCOMPARE(rng.u(), 0.8337917326764781);
    QCOMPARE(rng.u(), 0.3411195150188554);
}

void GalaxyTest::texturesRepeatPerColour()
{
    const BallColor ink = BallColor::ink();
    const QImage disk = NebulaTextures::makeDisk(ink, 256);
    QVERIFY(!disk.isNull());
    QCOMPARE(disk.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(NebulaTextures::makeDisk(ink, 256), disk);
    // One step of an 8-bit channel is the smallest change that shows in the key's hex colour, and
    // it must already give another picture.
    const BallColor bluer(ink.r, ink.g, ink.b + 1 / 255.0);
    QVERIFY(NebulaTextures::makeDisk(bluer, 256) != disk);

    const QImage stars = NebulaTextures::makeStars(400, 400);
    // Stars are drawn at 1.5 pixels a point: 400 becomes 600. Below, 901 by 401 points first grows
    // to a field of 1000 by 600, then to 1500 by 900 pixels.
    QCOMPARE(stars.size(), QSize(600, 600));
    QCOMPARE(NebulaTextures::makeStars(400, 400), stars);

    const auto made = NebulaTextures::make(ink, QSizeF(901, 401));
    QVERIFY(made);
    QCOMPARE(made->key(), u"#323D57|4x2"_s);
    QCOMPARE(made->stars().size(), QSize(1500, 900));
    QCOMPARE(made->disk().size(), QSize(1024, 1024));
}

void GalaxyTest::tick()
{
    GalaxyClock clock([] { return 0.0; });
    // Without a time the clock gives the fixed moment 40 for a still frame and leaves its own
    // state untouched.
    QCOMPARE(clock.tick(std::nullopt, false), 40.0);
    QVERIFY(!clock.last);
    QCOMPARE(clock.tick(100.0, false), 0.0); // the first tick advances nothing
    QCOMPARE(clock.tick(100.05, false), 0.05);
    QCOMPARE(clock.tick(99.0, false), 0.05); // backwards counts as no time
    QCOMPARE(clock.tick(105.0, false), 0.15); // a long gap counts 0.1 s
    // A still frame in the middle of a run must not disturb it: t and speed stay as they were,
    // even with slowing asked for. The time of the last tick stays too, or the next step would
    // count as a first tick and advance nothing.
    QCOMPARE(clock.tick(std::nullopt, true), 40.0);
    QCOMPARE(clock.t, 0.15);
    QCOMPARE(clock.speed, 1.0);
    // Slowing: speed moves 3·dt of the way to a tenth before it is used.
    clock.tick(105.1, true);
    // The step is 0.1 s, so speed covers 0.3 of the way from 1 to 0.1: 1 - 0.27 = 0.73. Time then
    // advances by 0.1 × 0.73 = 0.073, using the new speed.
    QVERIFY(std::abs(clock.speed - 0.73) < 1e-12);
    QVERIFY(std::abs(clock.t - (0.15 + 0.073)) < 1e-12);
}

void GalaxyTest::ease()
{
    double now = 10;
    // The clock reads now by reference, so the test moves time by hand between calls.
    GalaxyClock clock([&now] { return now; });
    QCOMPARE(clock.ease(u"a"_s, 1, false), 0.0); // no earlier ease: no step
    now += 0.05;
    // The share of the remaining way is 7 times the step: 0.05 s gives 0.35.
    QVERIFY(std::abs(clock.ease(u"a"_s, 1, false) - 0.35) < 1e-12);
    now += 5; // steps are capped at 0.1 s: k = 0.7
    QVERIFY(std::abs(clock.ease(u"a"_s, 1, false) - (0.35 + 0.65 * 0.7)) < 1e-12);
    // The last argument marks a still frame, which takes the target at once instead of easing.
    QCOMPARE(clock.ease(u"a"_s, 0, true), 0.0);
    clock.focus[u"a"_s] = 0.999;
    now += 0.001;
    // Easing alone would reach only 0.999007 here and would never quite arrive at 1.
    QCOMPARE(clock.ease(u"a"_s, 1, false), 1.0); // close enough snaps
}

void GalaxyTest::hit()
{
    GalaxyClock clock;
    QCOMPARE(clock.hit({0, 0}), std::nullopt);
    clock.frame = {Placed{0, {100, 100}, 5, 0, 0}, Placed{1, {300, 100}, 20, 0, 0}, Placed{2, {310, 100}, 20, 0.5, 0}};
    // A small node is given a reach of 16 points, more than its 5 + 6, so that it stays easy to
    // point at.
    QCOMPARE(clock.hit({116, 100}), std::optional<int>(0));
    QCOMPARE(clock.hit({100, 83.5}), std::nullopt); // above: beyond 16, outside the label
    QCOMPARE(clock.hit({133, 123}), std::optional<int>(0)); // in the label under it
    QCOMPARE(clock.hit({100, 125}), std::nullopt);           // below the label
    // The point is the exact centre of node 1 and 10 points from node 2, so being in front wins
    // over being nearer.
    QCOMPARE(clock.hit({300, 100}), std::optional<int>(2));  // the front-most of two
    // This is 26 points from node 1, the edge of its reach, and 36 from node 2, which is out of
    // reach.
    QCOMPARE(clock.hit({274, 100}), std::optional<int>(1));  // r + 6 for a large node
    QCOMPARE(clock.hit({273, 100}), std::nullopt);
}

void GalaxyTest::activeAndPrimaryKeys()
{
    const QStringList three{u"c"_s, u"d"_s, u"e"_s};
    // The order is first argument, second argument, then the list, with repeats dropped. Of five
    // candidates here the last, e, is left out.
    QCOMPARE(Galaxy::activeKeys(u"a"_s, u"b"_s, three), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    QCOMPARE(Galaxy::activeKeys(u"a"_s, u"a"_s, {}), QStringList{u"a"_s});
    QCOMPARE(Galaxy::activeKeys(std::nullopt, u"b"_s, {u"b"_s, u"c"_s}), (QStringList{u"b"_s, u"c"_s}));
    QCOMPARE(Galaxy::activeKeys(std::nullopt, std::nullopt, {}), QStringList{});
    QCOMPARE(Galaxy::primaryKey(u"a"_s, u"b"_s, three), std::optional(u"a"_s));
    QCOMPARE(Galaxy::primaryKey(std::nullopt, u"b"_s, three), std::optional(u"b"_s));
    // The primary key follows the same order as the active keys, so in these cases it is the first
    // of them.
    QCOMPARE(Galaxy::primaryKey(std::nullopt, std::nullopt, three), std::optional(u"c"_s));
    QCOMPARE(Galaxy::primaryKey(std::nullopt, std::nullopt, {}), std::nullopt);
}

void GalaxyTest::isLit()
{
    const KnowledgeGraph graph = test::smallGraph(); // one edge: ai — openai
    QVERIFY(Galaxy::isLit(graph, 0, {u"openai"_s}));
    // The edge counts from both ends, whichever node it was stored with.
    QVERIFY(Galaxy::isLit(graph, 1, {u"ai"_s}));
    QVERIFY(!Galaxy::isLit(graph, 2, {u"ai"_s}));
    QVERIFY(!Galaxy::isLit(graph, 0, {u"ai"_s})); // being active is not being linked
    KnowledgeGraph bare = graph;
    bare.edges.clear();
    QVERIFY(!Galaxy::isLit(bare, 0, {u"openai"_s}));
}

void GalaxyTest::pointerPullsOnlyInactiveNodes()
{
    const KnowledgeGraph graph = test::smallGraph();
    const GalaxyGeo geo = GalaxyGeo::make({1180, 820}, 110, 0, 60, 308);
    // The insets are top, left, bottom and right. They leave 872 by 650 points, whose middle is
    // 436 across and 110 + 325 = 435 down.
    QCOMPARE(geo.center, QPointF(436, 435));
    QCOMPARE(geo.radius, 0.45 * 872);
    GalaxyClock clock;
    const QList<Placed> free = Galaxy::place(clock, graph, geo, 40, {u"ai"_s}, true, {});
    QCOMPARE(free.size(), graph.nodes.size());
    for (qsizetype i = 1; i < free.size(); ++i)
        QVERIFY(free[i - 1].depth <= free[i].depth);
    // The list runs by depth, so a node's place in it is not its index in the graph and it has to
    // be looked up. The size check above makes sure that the search finds one.
    const auto find = [](const QList<Placed> &list, int index) {
        return *std::find_if(list.cbegin(), list.cend(), [index](const Placed &p) { return p.index == index; });
    };
    QCOMPARE(find(free, 0).focus, 1.0); // still frames jump to the target
    QCOMPARE(find(free, 1).focus, 0.0);
    // The pointer rests 20 points right of each node in turn.
    for (int index : {0, 1}) {
        clock.mouse = find(free, index).p + QPointF(20, 0);
        const QList<Placed> pulled = Galaxy::place(clock, graph, geo, 40, {u"ai"_s}, true, {});
        // The first placement had no pointer and the same still time, so the difference is the
        // pull alone. For the inactive node it is 16 × exp(-20/85), about 12.6 points towards the
        // pointer.
        const double moved = find(pulled, index).p.x() - find(free, index).p.x();
        if (index == 0)
            QCOMPARE(moved, 0.0);
        else
            QVERIFY(std::abs(moved - 16 * std::exp(-20.0 / 85)) < 1e-9);
    }
}

void GalaxyTest::currentsAndDots()
{
    QCOMPARE(Galaxy::currentDelay(0), 0.0);
    QCOMPARE(Galaxy::currentDelay(1), 0.07);
    QCOMPARE(Galaxy::currentDelay(-1), 0.0); // not a neighbour: no delay
    QCOMPARE(Galaxy::currentProgress(0, 0), 0.0); // nothing drawn the moment the word changes
    // The tenth neighbour waits 9 × 0.07 = 0.63, so its current has no length at that moment and
    // starts growing just after.
    QCOMPARE(Galaxy::currentProgress(0.63, Galaxy::currentDelay(9)), 0.0);
    QVERIFY(Galaxy::currentProgress(0.64, Galaxy::currentDelay(9)) > 0);
    QCOMPARE(Galaxy::currentProgress(10, 0.63), 1.0);
    QCOMPARE(Galaxy::dotRadius(1), 2.4);
    QCOMPARE(Galaxy::dotRadius(9), 4.4);
    // The radius levels off: 40 records draw no larger a dot than 9.
    QCOMPARE(Galaxy::dotRadius(40), 4.4);
    QCOMPARE(Galaxy::dotCount(25), 18);
    QCOMPARE(Galaxy::dotCount(0), 0);
}

void GalaxyTest::nodeSpritesKeepSizeAndPlace()
{
    QImage source(140, 44, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::white);
    int made = 0;
    // The counter shows when a picture is really made. The source is asked for by pointer, so the
    // image has to outlive the calls.
    const NodeSprites::Source make = [&] {
        ++made;
        return &source;
    };
    NodeSprites sprites;
    for (const double ratio : {1.0, 2.0, 1.5}) {
        const QString at = u"ratio %1"_s.arg(ratio);
        // A position times the ratio must be whole, or copying the picture would blur it. At a
        // ratio of 1.5 whole points are not enough.
        const auto onGrid = [ratio](QPointF p) {
            return std::abs(p.x() * ratio - std::round(p.x() * ratio)) < 1e-9
                   && std::abs(p.y() * ratio - std::round(p.y() * ratio)) < 1e-9;
        };
        // A label: its scaled size, centred where asked, whole device pixels.
        const int before = made;
        const NodeSprites::Sprite label = sprites.label(3, false, 100.3, 50.7, 0.3, ratio, make);
        // Each ratio must ask the source again: a picture made for another pixel density would
        // have the wrong size.
        QVERIFY2(!label.isNull() && made == before + 1, qPrintable(at));
        QCOMPARE(label.image.devicePixelRatio(), ratio);
        QVERIFY2(std::abs(label.image.width() - 140 * 0.3 * ratio) <= 1.5, qPrintable(at));
        QVERIFY2(std::abs(label.image.height() - 44 * 0.3 * ratio) <= 1.5, qPrintable(at));
        QVERIFY2(onGrid(label.at), qPrintable(at));
        // The x asked for is the label's middle, the y its top edge. The sprite's position is its
        // top left corner, so half the width, 21 points, is added back.
        QVERIFY2(std::abs(label.at.x() + 140 * 0.3 / 2 - 100.3) <= 1 / ratio, qPrintable(at));
        QVERIFY2(std::abs(label.at.y() - 50.7) <= 0.5 / ratio, qPrintable(at));
        // Kept: moving it makes nothing new; bold and another word do.
        const NodeSprites::Sprite moved = sprites.label(3, false, 230.9, 10.2, 0.3, ratio, make);
        // Equal cache keys mean that both sprites share the same pixels, not merely pictures that
        // look alike.
        QVERIFY2(made == before + 1 && moved.image.cacheKey() == label.image.cacheKey() && onGrid(moved.at),
                 qPrintable(at));
        sprites.label(3, true, 100.3, 50.7, 0.3, ratio, make);
        sprites.label(4, false, 100.3, 50.7, 0.3, ratio, make);
        QVERIFY2(made == before + 3, qPrintable(at));
        // A halo: a circle of the radius asked for, around the point.
        const NodeSprites::Sprite halo = sprites.halo(3, false, QPointF(50.25, 60.75), 10.3, ratio, make);
        QVERIFY2(!halo.isNull() && made == before + 4, qPrintable(at));
        QVERIFY2(std::abs(halo.image.width() - 2 * 10.3 * ratio) <= 1, qPrintable(at));
        QVERIFY2(onGrid(halo.at), qPrintable(at));
        // The image's width and height are in device pixels. Dividing by twice the ratio gives
        // half the size in points.
        const QPointF centre = halo.at + QPointF(halo.image.width(), halo.image.height()) / (2 * ratio);
        QVERIFY2(QLineF(centre, QPointF(50.25, 60.75)).length() <= 1 / ratio, qPrintable(at));
        // The focused word's halo has another gradient: the same node and
        // size never hands it the resting word's picture.
        const NodeSprites::Sprite focused = sprites.halo(3, true, QPointF(50.25, 60.75), 10.3, ratio, make);
        QVERIFY2(made == before + 5 && focused.image.cacheKey() != halo.image.cacheKey(), qPrintable(at));
    }
    // Nothing to show, or nothing to show it from.
    QVERIFY(sprites.halo(5, false, QPointF(), 0.1, 1, make).isNull());
    // A source may have nothing to give. The result is then a null sprite, which callers can test
    // with isNull.
    QVERIFY(sprites.label(5, false, 0, 0, 0.3, 1, [] { return nullptr; }).isNull());
}

QTEST_MAIN(GalaxyTest)
#include "GalaxyTest.moc"
