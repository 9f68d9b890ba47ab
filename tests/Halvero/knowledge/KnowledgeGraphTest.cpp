/*
 * Checks how records become a graph: keyword scores add up over records, near-duplicates and
 * weakly supported words go, and keywords found in the same records are linked. Most tests make
 * small records with doc(), build them over the fixture's tagger and compare the node keys in
 * ranking order. The queries are tested on such a graph and on one filled in by hand. The last two
 * tests use generated demo records to show that a graph depends on its input alone and has not
 * changed in any digit.
 */
#include "command/Calendar.h"
#include "knowledge/KnowledgeDemo.h"
#include "knowledge/KnowledgeGraph.h"
#include "WordFixture.h"

#include <QCryptographicHash>
#include <QHashSeed>
#include <QTest>
#include <QTextStream>

#include <cmath>
#include <cstring>

using namespace halvero;
using namespace Qt::StringLiterals;
using Kind = KnowledgeDoc::Kind;

class KnowledgeGraphTest : public QObject {
    Q_OBJECT

private:
    // The one tagger used by every test that goes through build(), kept for the life of the test
    // object.
    WordFixture fixture;

    // Passes an extractor over the fixture's words. The demo tests call KnowledgeGraph::build
    // without one, so they do not use this fixture.
    KnowledgeGraph build(const QList<KnowledgeDoc> &docs, int maxNodes = 40)
    {
        return KnowledgeGraph::build(docs, maxNodes, KeywordExtractor(*fixture.tagger));
    }
    // The title is always empty, so scores in these tests come from tags and body text alone.
    static KnowledgeDoc doc(const QString &id, Kind kind, const QString &text, const QStringList &tags = {},
                            const QDateTime &date = {}, int occurrences = 1)
    {
        return KnowledgeDoc(id, kind, QString(), date, text, tags, occurrences);
    }
    // Keeps the order of the nodes, so comparing the result checks the ranking as well as the
    // selection.
    static QStringList keys(const KnowledgeGraph &graph)
    {
        QStringList out;
        for (const KnowledgeGraph::Node &node : graph.nodes)
            out.append(node.key);
        return out;
    }

private slots:
    void scoresAcrossKinds()
    {
        // A tag in minutes and three mentions in a meeting, weighted for two kinds.
        const KnowledgeGraph graph = build({doc(u"note:1"_s, Kind::note, QString(), {u"项目"_s}),
                                            doc(u"meeting:周会"_s, Kind::meeting, u"项目，项目，项目"_s)});
        QCOMPARE(keys(graph), QStringList{u"项目"_s});
        // The tag gives 3 and the three mentions 1.8; the sum of 4.8 times 1.25 for two kinds is
        // 6.
        QCOMPARE(graph.nodes[0].score, 6.0);
        QCOMPARE(graph.nodes[0].radius, 38.0);
        QCOMPARE(graph.nodes[0].kinds, (QMap<Kind, int>{{Kind::meeting, 1}, {Kind::note, 1}}));
        // Each kind has one record, and the tie goes to the meeting.
        QCOMPARE(graph.nodes[0].dominant(), Kind::meeting);

        // A recurring meeting of four occurrences weighs 1.6 times.
        const KnowledgeGraph recurring = build({doc(u"meeting:周会"_s, Kind::meeting, u"周报"_s, {}, {}, 4)});
        QCOMPARE(recurring.nodes[0].score, 0.6 * 1.6);
    }

    void radiiFollowTheTopScore()
    {
        const KnowledgeGraph graph = build({doc(u"note:1"_s, Kind::note, u"项目 项目 项目 周报 周报"_s, {u"项目"_s})});
        QCOMPARE(keys(graph), (QStringList{u"项目"_s, u"周报"_s}));
        // The scores are 3 + 1.8 = 4.8 and 2 * 0.6 = 1.2. The top node gets the full 38, and a
        // quarter of its score still gets 27, so the radius falls much more slowly than the score.
        QCOMPARE(graph.nodes[0].radius, 38.0);
        QCOMPARE(graph.nodes[1].radius, 27.0);
    }

    void nearDuplicatesByOverlap()
    {
        // Found in the same records, the weaker of 项目 and 项目管理 goes.
        const KnowledgeGraph same = build({doc(u"a"_s, Kind::note, u"项目管理"_s, {u"项目"_s}),
                                           doc(u"b"_s, Kind::note, u"项目管理"_s, {u"项目"_s})});
        // 项目 has a tag worth 3 in each record against 0.6 for a mention of the longer word, so
        // 项目管理 is the weaker one here.
        QCOMPARE(keys(same), QStringList{u"项目"_s});
        // Found in different records, both stay.
        const KnowledgeGraph apart = build({doc(u"a"_s, Kind::note, QString(), {u"项目"_s}),
                                            doc(u"b"_s, Kind::note, u"项目管理"_s)});
        QCOMPARE(keys(apart), (QStringList{u"项目"_s, u"项目管理"_s}));
    }

    void oneRecordLinksEveryPairThinnedToFour()
    {
        const QStringList tags{u"甲方"_s, u"乙方"_s, u"丙方"_s, u"丁方"_s, u"戊方"_s, u"己方"_s};
        const KnowledgeGraph graph = build({doc(u"a"_s, Kind::duo, QString(), tags)});
        QCOMPARE(graph.nodes.size(), 6);
        QList<std::pair<int, int>> pairs;
        for (const KnowledgeGraph::Edge &edge : graph.edges) {
            // All six keywords occur in exactly the same single record, so the overlap of every
            // pair is complete.
            QCOMPARE(edge.weight, 1.0);
            QCOMPARE(edge.shared, QStringList{u"a"_s});
            pairs.append({edge.a, edge.b});
        }
        // Every node marks its four edges of smallest index sum; nobody marks 4–5.
        const QList<std::pair<int, int>> expected{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {1, 3},
                                                  {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 4}, {3, 5}};
        // Six nodes have 15 pairs, and 14 remain. The edge 0–5 survives although node 0 marks only
        // 1 to 4, because node 5 marks it: one end is enough.
        QCOMPARE(pairs, expected);
    }

    void supportAndLimits()
    {
        QList<KnowledgeDoc> docs;
        // This puts 周报 in two records and 草稿 in four.
        for (int i = 0; i < 6; ++i)
            docs.append(doc(u"d%1"_s.arg(i), Kind::note, i < 2 ? u"周报"_s : u"草稿"_s));
        docs.append(doc(u"t"_s, Kind::inspiration, u"看板"_s, {u"季度"_s}));
        // 看板 is in one record of seven: dropped; the tag 季度 passes alone.
        QCOMPARE(keys(build(docs)), (QStringList{u"季度"_s, u"草稿"_s, u"周报"_s}));
        // The scores are 3 for the tag 季度, 4 * 0.6 = 2.4 for 草稿 and 2 * 0.6 = 1.2 for 周报, so a
        // limit of two cuts off 周报.
        QCOMPARE(keys(build(docs, 2)), (QStringList{u"季度"_s, u"草稿"_s}));
        const KnowledgeGraph none = build(docs, 0);
        QVERIFY(none.isEmpty());
        QVERIFY(none.edges.isEmpty());
        // A graph without nodes still keeps all its records.
        QCOMPARE(none.docs.size(), 7);

        QCOMPARE(build({}), KnowledgeGraph());
        // 会议 is a stop word, so the first record gives no keyword. The second repeats its id and
        // is ignored as a whole; otherwise 周报 could have become a node.
        const KnowledgeGraph empty = build({doc(u"x"_s, Kind::note, u"会议"_s), doc(u"x"_s, Kind::duo, u"周报"_s)});
        QCOMPARE(empty.docs.size(), 1);
        QCOMPARE(empty.docs.value(u"x"_s).kind, Kind::note); // the first of an id stays
        // A record counts as occurring at least once, even when given zero.
        QCOMPARE(doc(u"o"_s, Kind::note, QString(), {}, {}, 0).occurrences, 1);
    }

    void queries()
    {
        // Noon in UTC, read by a calendar in UTC, keeps the months the same on machines in any
        // zone.
        const QDateTime jan = QDateTime(QDate(2026, 1, 10), QTime(12, 0), Qt::UTC);
        const QDateTime mar = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
        const KnowledgeGraph graph = build({doc(u"old"_s, Kind::note, u"周报 草稿"_s, {}, jan),
                                            doc(u"new"_s, Kind::inspiration, u"周报"_s, {}, mar, 3),
                                            doc(u"none"_s, Kind::duo, u"会议"_s, {}, mar)});
        const int report = int(keys(graph).indexOf(u"周报"_s));
        // Records are listed newest first, not in the order they were given.
        QCOMPARE(graph.nodes[report].docs, (QStringList{u"new"_s, u"old"_s}));
        QCOMPARE(graph.documents(report).first().id, u"new"_s);
        // An index below zero or past the last node gives an empty list.
        QVERIFY(graph.documents(-1).isEmpty());
        QVERIFY(graph.documents(int(graph.nodes.size())).isEmpty());
        const Calendar calendar = Calendar::chinaWeek(u"UTC"_s);
        QCOMPARE(graph.monthly(report, calendar), (QList<int>{1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // Without a node all records count: March has the three occurrences of new plus the one of
        // none, which has no keyword and so is missing from the count above.
        QCOMPARE(graph.monthly(std::nullopt, calendar), (QList<int>{1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(KnowledgeGraph().monthly(std::nullopt, calendar), QList<int>(12, 0));

        KnowledgeGraph hand;
        hand.nodes.resize(5);
        hand.edges = {{0, 1, 0.5, {}}, {0, 2, 1.0, {}}, {0, 3, 0.5, {}}};
        // The heaviest edge comes first, and equal weights follow the node index, so 2 stands
        // before 1 and 3.
        QCOMPARE(hand.neighbors(0), (QList<int>{2, 1, 3}));
        QVERIFY(hand.neighbors(4).isEmpty());
        hand.nodes[0].kinds = {{Kind::note, 2}, {Kind::inspiration, 2}};
        QCOMPARE(hand.nodes[0].dominant(), Kind::note);
        // A node without any kinds falls back to the meeting.
        QCOMPARE(hand.nodes[1].dominant(), Kind::meeting);
    }

    // No order may come from a hash: the same records give the same graph,
    // positions to the bit, whatever the process's hash seed.
    void sameGraphUnderAnyHashSeed()
    {
        const QList<KnowledgeDoc> docs = KnowledgeDemo::records(2026, 150, 7);
        // A hash container takes the seed in force when it is made, so each build must come after
        // its own seed call.
        QHashSeed::setDeterministicGlobalSeed();
        const KnowledgeGraph first = KnowledgeGraph::build(docs, 40);
        QHashSeed::resetRandomGlobalSeed();
        const KnowledgeGraph second = KnowledgeGraph::build(docs, 40);
        QCOMPARE(first.nodes.size(), 40);
        QVERIFY(!first.edges.isEmpty());
        QVERIFY(first == second);
        for (qsizetype i = 0; i < first.nodes.size(); ++i) {
            // Comparing the bytes is stricter than ==, which takes 0.0 and -0.0 as equal.
            QVERIFY(std::memcmp(&first.nodes[i].x, &second.nodes[i].x, sizeof(double)) == 0);
            QVERIFY(std::memcmp(&first.nodes[i].y, &second.nodes[i].y, sizeof(double)) == 0);
        }
    }

    // The graph of a demo year over the installed dictionary, written out
    // whole (scores and positions to 17 digits) and compared with the digest
    // of what the first version built: a faster tagger, extractor or linker
    // must not move one word, weight, shared record or coordinate.
    void demoYearGraphIsUnchanged()
    {
        // This test needs the installed dictionary. Without this check a missing one would show up
        // only as a wrong count or digest.
        QVERIFY(WordTagger::shared().isLoaded());
        const KnowledgeGraph graph = KnowledgeGraph::build(KnowledgeDemo::records(2026, 300), 40);
        QString text;
        QTextStream out(&text);
        // 17 significant digits are enough to tell any two doubles apart, so no change of a score
        // or position can hide in rounding.
        out.setRealNumberPrecision(17);
        for (const KnowledgeGraph::Node &node : graph.nodes) {
            out << node.key << '|' << node.word << '|' << node.score << '|' << node.docs.join(u',') << '|' << node.x
                << '|' << node.y << '|' << node.radius;
            // QMap iterates in key order, which keeps the text stable. Kinds are written as
            // numbers, so renumbering the enum changes the digest too.
            for (auto it = node.kinds.cbegin(); it != node.kinds.cend(); ++it)
                out << ' ' << int(it.key()) << ':' << it.value();
            out << '\n';
        }
        for (const KnowledgeGraph::Edge &edge : graph.edges)
            out << edge.a << '-' << edge.b << ' ' << edge.weight << ' ' << edge.shared.join(u',') << '\n';
        out << graph.docs.size() << '\n';
        // Whatever the stream still holds has to reach the string before it is hashed.
        out.flush();
        QCOMPARE(graph.nodes.size(), 40);
        // The digest covers separators and line ends too, so any change to the format written
        // above needs a new digest.
        QCOMPARE(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex(),
                 QByteArray("3787944ed7d271fbf5e5bd7786b6b024be9db584"));
    }
};

QTEST_GUILESS_MAIN(KnowledgeGraphTest)
#include "KnowledgeGraphTest.moc"
