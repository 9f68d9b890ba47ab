/*
 * Checks two ways of arranging a graph's nodes: a flat layout within a 1000 by 620 area and orbits
 * in three rings around a centre. place() changes the given list itself, so the layout tests build
 * nodes, place them and inspect the same list. The orbit tests go from assign(), which gives one
 * orbit per node, to point(), which turns an orbit and a time into a position. Both arrangements
 * must repeat exactly for the same input.
 */
#include "knowledge/KnowledgeLayout.h"
#include "knowledge/KnowledgeOrbit.h"

#include <QTest>

#include <cmath>

using namespace halvero;
using namespace Qt::StringLiterals;
using Node = KnowledgeGraph::Node;

class KnowledgeLayoutTest : public QObject {
    Q_OBJECT

private:
    static Node node(const QString &key, double radius = 20, double score = 1)
    {
        Node n;
        n.key = key;
        n.word = key;
        n.radius = radius;
        n.score = score;
        return n;
    }
    // Each node must keep its whole circle 26 away from every edge: a radius of 20 allows x from
    // 46 to 954 and y from 46 to 574. The 1e-9 absorbs rounding. A failed check returns only from
    // this helper, so the caller goes on, but the test is still marked as failed.
    static void verifyInside(const QList<Node> &nodes)
    {
        for (const Node &n : nodes) {
            QVERIFY(std::isfinite(n.x) && std::isfinite(n.y));
            QVERIFY2(n.x >= 26 + n.radius - 1e-9 && n.x <= 1000 - 26 - n.radius + 1e-9, qPrintable(n.key));
            QVERIFY2(n.y >= 26 + n.radius - 1e-9 && n.y <= 620 - 26 - n.radius + 1e-9, qPrintable(n.key));
        }
    }

private slots:
    void fnv()
    {
        QCOMPARE(KnowledgeLayout::fnv(QString()), 0xcbf29ce484222325ULL);
        QCOMPARE(KnowledgeLayout::fnv(u"a"_s), 0xaf63dc4c8601ec8cULL);
        // This key fixes how text beyond ASCII is fed into the hash, which the plain letter above
        // cannot show.
        QCOMPARE(KnowledgeLayout::fnv(u"周报"_s), 0x33924f476accd158ULL);
    }

    void singleNodeAtTheCentre()
    {
        // A lone node belongs at the exact centre, 1000 / 2 and 620 / 2, whatever its key.
        for (const QString &key : {u"周报"_s, u"a"_s}) {
            QList<Node> nodes{node(key)};
            KnowledgeLayout::place(nodes, {}, 1000, 620, 420);
            QCOMPARE(nodes[0].x, 500.0);
            QCOMPARE(nodes[0].y, 310.0);
        }
    }

    void coincidentSeedsPartWithoutNaN()
    {
        // Three equal keys start at one point. With no distance between nodes there is no
        // direction to push them in, and dividing by zero would give NaN.
        QList<Node> nodes{node(u"同"_s), node(u"同"_s), node(u"同"_s)};
        KnowledgeLayout::place(nodes, {{0, 1, 1.0, {}}}, 1000, 620, 420);
        verifyInside(nodes);
        QVERIFY(nodes[0].x != nodes[1].x || nodes[0].y != nodes[1].y);
        QVERIFY(nodes[1].x != nodes[2].x || nodes[1].y != nodes[2].y);
    }

    void zeroIterationsStillFitAndPart()
    {
        QList<Node> nodes;
        for (int i = 0; i < 12; ++i)
            nodes.append(node(u"词%1"_s.arg(i), 16 + i));
        QList<Node> again = nodes;
        // With no iterations at all, the nodes must still end inside the margins and clear of each
        // other.
        KnowledgeLayout::place(nodes, {}, 1000, 620, 0);
        KnowledgeLayout::place(again, {}, 1000, 620, 0);
        verifyInside(nodes);
        QCOMPARE(nodes, again);
        // Circles keep a gap of 18, with 0.5 of tolerance: the first two, of radius 16 and 17,
        // need centres at least 50.5 apart.
        for (qsizetype i = 0; i < nodes.size(); ++i)
            for (qsizetype j = i + 1; j < nodes.size(); ++j)
                QVERIFY(std::hypot(nodes[i].x - nodes[j].x, nodes[i].y - nodes[j].y)
                        >= nodes[i].radius + nodes[j].radius + 18 - 0.5);
    }

    void fortyNodesStayInsideTheMargins()
    {
        QList<Node> nodes;
        QList<KnowledgeGraph::Edge> edges;
        for (int i = 0; i < 40; ++i) {
            // The remainder runs from 0 to 22, so radii stay between 16 and 38.
            nodes.append(node(u"关键词%1"_s.arg(i), 16 + (i * 7) % 23));
            if (i > 0)
                edges.append({i - 1, i, 0.5, {}});
        }
        KnowledgeLayout::place(nodes, edges, 1000, 620, 420);
        verifyInside(nodes);
    }

    void tooLargeARadiusTakesTheUpperBound()
    {
        QList<Node> nodes{node(u"大"_s, 400), node(u"小"_s, 16)};
        KnowledgeLayout::place(nodes, {}, 1000, 620, 10);
        // With a radius of 400 the lower bound for y is 426 and the upper one 194. They cannot
        // both hold, and the upper one wins.
        QCOMPARE(nodes[0].y, 620 - 26 - 400.0);
        QVERIFY(std::isfinite(nodes[0].x));
    }

    void orbitRings_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("rings");
        QTest::newRow("10") << 10 << QList<int>{2, 4, 4};
        // For 40 nodes the limits are 0.2 * 40 = 8 and 0.56 * 40 = 22.4, so indices 0 to 7, 8 to
        // 22 and 23 to 39 make rings of 8, 15 and 17.
        QTest::newRow("40") << 40 << QList<int>{8, 15, 17};
        QTest::newRow("1") << 1 << QList<int>{1, 0, 0};
    }
    void orbitRings()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, rings);
        KnowledgeGraph graph;
        // Scores fall by one with each index, so a node's rank equals its index, which the ring
        // check below relies on.
        for (int i = 0; i < count; ++i)
            graph.nodes.append(node(u"k%1"_s.arg(i, 2, 10, QChar(u'0')), 20, 100 - i));
        // Two components: the walk still reaches the unlinked nodes.
        if (count >= 10)
            graph.edges = {{0, 5, 0.9, {}}, {0, 9, 0.4, {}}, {1, 2, 0.7, {}}};
        const QList<KnowledgeOrbit> orbits = KnowledgeOrbits::assign(graph);
        QCOMPARE(orbits.size(), count);
        QList<int> seen{0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const double r = orbits[i].radius;
            // The radius alone tells the ring: up to 0.46 is the inner one, up to 0.72 the middle
            // one, and anything more the outer one.
            const int ring = r <= 0.46 ? 0 : r <= 0.72 ? 1 : 2;
            // Ranks follow score, so the ring is known from the index.
            QCOMPARE(ring, i < 0.2 * count ? 0 : i < 0.56 * count ? 1 : 2);
            seen[ring] += 1;
        }
        QCOMPARE(seen, rings);
        QCOMPARE(KnowledgeOrbits::assign(graph), orbits);
        // From 0 the walk takes the heavier link to 5 before 9. It then starts again at 1, follows
        // the link to 2 and goes on to the unlinked 3.
        if (count >= 10)
            QCOMPARE(KnowledgeOrbits::walk(graph, 0).mid(0, 6), (QList<int>{0, 5, 9, 1, 2, 3}));
    }

    void singleOrbitFromItsHash()
    {
        KnowledgeGraph graph;
        graph.nodes.append(node(u"周报"_s));
        const QList<KnowledgeOrbit> orbits = KnowledgeOrbits::assign(graph);
        QCOMPARE(orbits.size(), 1);
        const KnowledgeOrbit &o = orbits[0];
        // These values follow from the key's hash, so a change in the hash or in how it is split
        // up shows here.
        QCOMPARE(o.phase, -0.7860264819281662);
        QCOMPARE(o.radius, 0.30352);
        QCOMPARE(o.height, 0.034);
        QCOMPARE(o.size, 0.85546);
        QCOMPARE(o.wobble, 2.971946650295944);
        QCOMPARE(o.period, 10.708);
        QVERIFY(KnowledgeOrbits::assign(KnowledgeGraph()).isEmpty());
    }

    void orbitMotion()
    {
        // The speed falls as the radius grows, so inner orbits turn faster.
        QCOMPARE(KnowledgeOrbits::angularSpeed(0.3), 0.0605);
        QCOMPARE(KnowledgeOrbits::angularSpeed(1.0), 0.05);
        // The first two values are the radius and the starting angle. With no wobble and at time 0
        // the point lies exactly at that angle.
        const KnowledgeOrbit still{0.5, 0.25, 0.4, 1.0, 0.0, 10.0};
        const OrbitPoint p = KnowledgeOrbits::point(still, 0);
        QCOMPARE(p.x, 0.5 * std::cos(0.25));
        QCOMPARE(p.z, 0.5 * std::sin(0.25));
        QCOMPARE(p.height, 0.4 * 0.8);
        // The depth is the sine alone, not multiplied by the radius, so it runs from -1 to 1 on
        // every orbit.
        QCOMPARE(p.depth, std::sin(0.25));
    }
};

QTEST_GUILESS_MAIN(KnowledgeLayoutTest)
#include "KnowledgeLayoutTest.moc"
