/*
 * Builds a graph whose nodes are keywords and whose edges join keywords found in the same records.
 * In build, extracted keywords are summed per key, scored, sorted, thinned by dedupe and cut to a
 * maximum; the survivors become nodes, link joins them and the layout places them. Edges refer to
 * nodes by index, so the node list must not be reordered after linking. The remaining graph
 * methods answer questions about a finished graph by node index, and the kinds of record get their
 * names and hash here too.
 */
#include "knowledge/KnowledgeGraph.h"

#include "command/Calendar.h"
#include "knowledge/KnowledgeLayout.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace halvero {

QString KnowledgeDoc::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::meeting: return u"meeting"_s;
    case Kind::note: return u"note"_s;
    case Kind::inspiration: return u"inspiration"_s;
    case Kind::duo: return u"duo"_s;
    }
    return {};
}

std::optional<KnowledgeDoc::Kind> KnowledgeDoc::kindFromRaw(const QString &rawValue)
{
    // Searches allKinds for a matching name, so a new kind has to be added both there and to
    // rawValue before it can be read back.
    for (Kind kind : allKinds)
        if (KnowledgeDoc::rawValue(kind) == rawValue)
            return kind;
    return std::nullopt;
}

QString KnowledgeDoc::kindTitle(Kind kind)
{
    switch (kind) {
    case Kind::meeting: return u"日程"_s;
    case Kind::note: return u"纪要"_s;
    case Kind::inspiration: return u"灵感"_s;
    case Kind::duo: return u"Duo"_s;
    }
    return {};
}

size_t qHash(KnowledgeDoc::Kind kind, size_t seed)
{
    // The global scope is named because a plain qHash would stop at the one in this namespace,
    // which takes no int.
    return ::qHash(int(kind), seed);
}

KnowledgeDoc::Kind KnowledgeGraph::Node::dominant() const
{
    KnowledgeDoc::Kind best = KnowledgeDoc::Kind::meeting;
    int bestCount = -1;
    for (KnowledgeDoc::Kind kind : KnowledgeDoc::allKinds) {
        // Only a strictly higher count replaces the best, so ties go to the kind listed first in
        // allKinds. Starting from -1, a node without kinds yields meeting.
        const int count = kinds.value(kind, 0);
        if (count > bestCount) {
            best = kind;
            bestCount = count;
        }
    }
    return best;
}

namespace {

struct KeyStats {
    QString word;
    double score = 0;
    QList<int> docs; // the first record of each id, by input index
    QMap<KnowledgeDoc::Kind, int> kinds;
    bool fromTag = false;
};

bool higherScore(double scoreA, const QString &keyA, double scoreB, const QString &keyB)
{
    if (scoreA != scoreB)
        return scoreA > scoreB;
    return KeywordExtractor::keyLess(keyA, keyB);
}

// Node document lists as numbers, so a year of records intersects without
// comparing strings: each node's ids in its own order, and sorted without
// repeats.
struct Numbered {
    QList<std::vector<int>> inOrder;
    QList<std::vector<int>> sets;
};

Numbered numbered(const QList<KnowledgeGraph::Node> &nodes)
{
    // Shared by all nodes, so the same id has the same number in each list. Lists [b, a, b] and
    // [a] become [0, 1, 0] and [1], with sets [0, 1] and [1].
    QHash<QString, int> number;
    Numbered out;
    for (const KnowledgeGraph::Node &node : nodes) {
        std::vector<int> ids;
        ids.reserve(size_t(node.docs.size()));
        for (const QString &id : node.docs) {
            auto it = number.constFind(id);
            if (it == number.cend())
                it = number.insert(id, int(number.size()));
            ids.push_back(it.value());
        }
        std::vector<int> set = ids;
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        out.inOrder.append(std::move(ids));
        out.sets.append(std::move(set));
    }
    return out;
}

qsizetype commonCount(const std::vector<int> &a, const std::vector<int> &b)
{
    qsizetype count = 0;
    // Walks both lists in step, which needs them sorted and free of repeats, as the sets from
    // numbered are.
    for (auto x = a.begin(), y = b.begin(); x != a.end() && y != b.end();) {
        if (*x < *y) {
            ++x;
        } else if (*y < *x) {
            ++y;
        } else {
            ++count;
            ++x;
            ++y;
        }
    }
    return count;
}

} // namespace

KnowledgeGraph KnowledgeGraph::build(const QList<KnowledgeDoc> &input, int maxNodes, const KeywordExtractor &extractor)
{
    KnowledgeGraph graph;
    if (input.isEmpty())
        return graph;

    // Records are known by id: the first record of an id is the one kept,
    // the last one's keywords are the ones that count.
    QHash<QString, int> firstOf;
    QHash<QString, int> lastOf;
    for (int i = 0; i < input.size(); ++i) {
        if (!firstOf.contains(input[i].id))
            firstOf.insert(input[i].id, i);
        // Overwritten on each meeting: for ids A, B, A, firstOf gives 0 for A and lastOf gives 2.
        lastOf.insert(input[i].id, i);
    }

    // Keys in the order they were first met; the hash only finds them.
    QStringList order;
    QHash<QString, KeyStats> stats;
    QList<QList<std::pair<QString, double>>> weightsOf(input.size());
    for (int i = 0; i < input.size(); ++i) {
        const KnowledgeDoc &doc = input[i];
        // Repeats raise the weight slowly: 1 occurrence gives 1, 8 give 1.9. This needs
        // occurrences of at least 1, which the KnowledgeDoc constructor sees to.
        const double factor = 1 + 0.3 * std::log2(double(doc.occurrences));
        for (const KeywordExtractor::Keyword &keyword : extractor.keywords(doc)) {
            auto it = stats.find(keyword.key);
            if (it == stats.end()) {
                it = stats.insert(keyword.key, KeyStats{keyword.word, 0, {}, {}, false});
                order.append(keyword.key);
            }
            if (keyword.fromTag)
                it->fromTag = true;
            // Weights are set aside per record instead of summed at once, because which record of
            // an id counts is settled by lastOf in the loop below.
            weightsOf[i].append({keyword.key, keyword.weight * factor});
        }
    }

    for (const KnowledgeDoc &doc : input)
        if (!graph.docs.contains(doc.id))
            graph.docs.insert(doc.id, doc);

    for (int i = 0; i < input.size(); ++i) {
        const KnowledgeDoc &doc = input[i];
        // Runs once per input record, not per id. An id given twice adds its last record's weights
        // twice and puts the same index into docs twice, which is why link has to cope with
        // repeats.
        for (const auto &[key, weight] : std::as_const(weightsOf[lastOf.value(doc.id)])) {
            KeyStats &s = stats[key];
            s.score += weight;
            s.docs.append(firstOf.value(doc.id));
            s.kinds[doc.kind] += 1;
        }
    }

    // A word that turns up across kinds of record ties the year together.
    const qsizetype support = input.size() < 6 ? 1 : 2;
    QStringList candidates;
    for (const QString &key : order) {
        KeyStats &s = stats[key];
        // One kind leaves the score as it is; all four multiply it by 1.75.
        s.score *= 1 + 0.25 * double(s.kinds.size() - 1);
        if (s.docs.size() >= support || s.fromTag)
            candidates.append(key);
    }
    // Has to come before dedupe, which keeps the earlier of two near-equal words and so the one
    // with the higher score.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const QString &a, const QString &b) {
        return higherScore(stats.value(a).score, a, stats.value(b).score, b);
    });

    QHash<QString, QStringList> docsOf;
    for (const QString &key : candidates) {
        QStringList ids;
        for (int index : stats.value(key).docs)
            ids.append(input[index].id);
        docsOf.insert(key, ids);
    }
    QStringList kept = dedupe(candidates, docsOf);
    // Cut only after dedupe, so that dropped duplicates take up no places. A negative maximum
    // counts as zero.
    if (kept.size() > std::max(maxNodes, 0))
        kept.resize(std::max(maxNodes, 0));
    // The graph returned here has no nodes but still holds its records, so monthly without a node
    // keeps working.
    if (kept.isEmpty())
        return graph;

    double top = stats.value(kept.first()).score;
    for (const QString &key : kept)
        top = std::max(top, stats.value(key).score);

    for (const QString &key : kept) {
        const KeyStats &s = stats[key];
        QList<int> byDate = s.docs;
        // Newest first; records of the same date stay in input order.
        std::stable_sort(byDate.begin(), byDate.end(),
                         [&](int a, int b) { return input[a].date > input[b].date; });
        Node node;
        node.key = key;
        node.word = s.word.isEmpty() ? key : s.word;
        node.score = s.score;
        for (int index : byDate)
            node.docs.append(input[index].id);
        node.kinds = s.kinds;
        // Radii run from 16 up to 38 for the top score. The root softens the differences: a
        // quarter of the top score gives 0.5 * 22 + 16 = 27.
        node.radius = std::sqrt(s.score / top) * 22 + 16;
        graph.nodes.append(node);
    }
    graph.edges = link(graph.nodes);
    KnowledgeLayout::place(graph.nodes, graph.edges, canvasWidth, canvasHeight, 420);
    return graph;
}

QStringList KnowledgeGraph::dedupe(const QStringList &keys, const QHash<QString, QStringList> &docsOf)
{
    // Bare nodes that only carry the id lists into numbered.
    QList<Node> lists;
    for (const QString &key : keys) {
        Node node;
        node.docs = docsOf.value(key);
        lists.append(node);
    }
    const QList<std::vector<int>> sets = numbered(lists).sets;
    QStringList kept;
    QList<qsizetype> keptIndex;
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QString &key = keys[k];
        bool duplicate = false;
        for (qsizetype i = 0; i < kept.size() && !duplicate; ++i) {
            const QString &other = kept[i];
            // Only words where one contains the other are candidates for merging; unrelated words
            // may share all their records and both stay.
            if (!other.contains(key) && !key.contains(other))
                continue;
            const std::vector<int> &mine = sets[k];
            const std::vector<int> &theirs = sets[keptIndex[i]];
            // Measured against the smaller set: sets of 5 and 20 with 4 in common give 4 / 5 =
            // 0.8, so the later word is dropped, while 3 in common keep both. The floor of 1
            // avoids dividing by zero for an empty set.
            const qsizetype smaller = std::max<qsizetype>(1, qsizetype(std::min(mine.size(), theirs.size())));
            duplicate = double(commonCount(mine, theirs)) / double(smaller) >= 0.8;
        }
        if (!duplicate) {
            kept.append(key);
            keptIndex.append(k);
        }
    }
    return kept;
}

QList<KnowledgeGraph::Edge> KnowledgeGraph::link(const QList<Node> &nodes)
{
    const Numbered numbers = numbered(nodes);
    const QList<std::vector<int>> &sets = numbers.sets;
    // Which numbered ids each node holds, one row of flags per node: a pair
    // of nodes then tests membership without searching.
    size_t idCount = 0;
    // Each set is sorted, so its last entry is its largest number.
    for (const std::vector<int> &set : sets)
        if (!set.empty())
            idCount = std::max(idCount, size_t(set.back()) + 1);
    std::vector<char> holds(size_t(nodes.size()) * idCount, 0);
    for (qsizetype n = 0; n < nodes.size(); ++n)
        for (int id : sets[n])
            holds[size_t(n) * idCount + size_t(id)] = 1;
    std::vector<char> taken(idCount, 0);
    QList<Edge> all;
    for (int i = 0; i < nodes.size(); ++i) {
        for (int j = i + 1; j < nodes.size(); ++j) {
            const qsizetype common = commonCount(sets[i], sets[j]);
            // This also keeps empty sets away from the division below.
            if (common == 0)
                continue;
            // Common records over the geometric mean of the two set sizes: 3 shared between sets
            // of 4 and 9 give 3 / 6 = 0.5, and equal sets give 1.
            Edge edge{i, j, double(common) / std::sqrt(double(sets[i].size()) * double(sets[j].size())), {}};
            edge.shared.reserve(common);
            const char *inJ = holds.data() + size_t(j) * idCount;
            // Only a node whose list repeats an id needs to remember what it took.
            const std::vector<int> &order = numbers.inOrder[i];
            const bool repeats = order.size() != sets[i].size();
            // Follows node i's own list, so the shared ids keep its order. Position p means the
            // same record in inOrder and in the node's docs.
            for (size_t p = 0; p < order.size(); ++p) {
                const int id = order[p];
                if (!inJ[id])
                    continue;
                if (repeats) {
                    if (taken[size_t(id)])
                        continue;
                    taken[size_t(id)] = 1;
                }
                edge.shared.append(nodes[i].docs[qsizetype(p)]);
            }
            // Clears just the flags this pair may have set, so that `taken` is all zero again for
            // the next pair.
            if (repeats)
                for (int id : order)
                    taken[size_t(id)] = 0;
            all.append(std::move(edge));
        }
    }

    // Each node keeps its strongest link whatever its weight, and up to three
    // more that are not faint.
    QList<bool> marked(all.size(), false);
    for (int k = 0; k < nodes.size(); ++k) {
        QList<qsizetype> mine;
        for (qsizetype e = 0; e < all.size(); ++e)
            if (all[e].a == k || all[e].b == k)
                mine.append(e);
        std::stable_sort(mine.begin(), mine.end(), [&](qsizetype x, qsizetype y) {
            if (all[x].weight != all[y].weight)
                return all[x].weight > all[y].weight;
            // Equal weights prefer the smaller sum of indexes, which in build's order leans
            // towards higher-scoring words.
            return all[x].a + all[x].b < all[y].a + all[y].b;
        });
        // An edge survives if either end marks it, so a popular node can end up with more than
        // four. Two sets of 25 sharing 3 records weigh exactly 0.12 and still pass.
        for (qsizetype r = 0; r < mine.size() && r < 4; ++r)
            if (r == 0 || all[mine[r]].weight >= 0.12)
                marked[mine[r]] = true;
    }
    // The survivors keep the order in which they were made, by first and then second node index.
    QList<Edge> kept;
    for (qsizetype e = 0; e < all.size(); ++e)
        if (marked[e])
            kept.append(all[e]);
    return kept;
}

QList<KnowledgeGraph::Edge> KnowledgeGraph::edgesOf(int node) const
{
    QList<Edge> out;
    for (const Edge &edge : edges)
        if (edge.a == node || edge.b == node)
            out.append(edge);
    return out;
}

QList<int> KnowledgeGraph::neighbors(int node) const
{
    QList<Edge> mine = edgesOf(node);
    // Strongest link first; equal weights stay in the order of the edge list.
    std::stable_sort(mine.begin(), mine.end(), [](const Edge &x, const Edge &y) { return x.weight > y.weight; });
    QList<int> out;
    for (const Edge &edge : mine)
        out.append(edge.other(node));
    return out;
}

QList<KnowledgeDoc> KnowledgeGraph::documents(int node) const
{
    QList<KnowledgeDoc> out;
    // An index outside the node list gives an empty result, so monthly shows twelve zeros for it.
    if (node < 0 || node >= nodes.size())
        return out;
    for (const QString &id : nodes[node].docs) {
        const auto it = docs.constFind(id);
        if (it != docs.cend())
            out.append(it.value());
    }
    return out;
}

QList<int> KnowledgeGraph::monthly(std::optional<int> node, const Calendar &calendar) const
{
    QList<int> months(12, 0);
    const auto count = [&](const KnowledgeDoc &doc) {
        const int month = calendar.component(Calendar::Unit::Month, doc.date);
        // Guards the list index in case the calendar gives no usable month for a date.
        if (month >= 1 && month <= 12)
            months[month - 1] += doc.occurrences;
    };
    if (node) {
        for (const KnowledgeDoc &doc : documents(*node))
            count(doc);
    } else {
        // The stored records are unique by id, so here a repeated input id counts once.
        for (const KnowledgeDoc &doc : docs)
            count(doc);
    }
    return months;
}

} // namespace halvero
