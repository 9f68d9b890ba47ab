#pragma once

#include "knowledge/KeywordExtractor.h"
#include "knowledge/KnowledgeDoc.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvero {

class Calendar;

// A year of records as at most a given number of scored keywords, joined
// where they share records and laid out on a fixed canvas. A plain value:
// the same records in the same order give the same graph, positions included.
struct KnowledgeGraph {
    struct Node {
        QString key;
        QString word;
        double score = 0;
        QStringList docs; // newest record first
        QMap<KnowledgeDoc::Kind, int> kinds;
        double x = 0;
        double y = 0;
        double radius = 0;

        const QString &id() const { return key; }
        // Ties go to the kind listed first, so an empty node reads as a meeting.
        KnowledgeDoc::Kind dominant() const;
        bool operator==(const Node &) const = default;
    };

    struct Edge {
        int a = 0; // always below b
        int b = 0;
        double weight = 0; // (0, 1]
        QStringList shared; // in node a's order
        int other(int index) const { return index == a ? b : a; }
        bool operator==(const Edge &) const = default;
    };

    static constexpr double canvasWidth = 1000;
    static constexpr double canvasHeight = 620;

    QList<Node> nodes;
    QList<Edge> edges;
    QMap<QString, KnowledgeDoc> docs;

    bool isEmpty() const { return nodes.isEmpty(); }
    bool operator==(const KnowledgeGraph &) const = default;

    static KnowledgeGraph build(const QList<KnowledgeDoc> &docs, int maxNodes, const KeywordExtractor &extractor);
    static KnowledgeGraph build(const QList<KnowledgeDoc> &docs, int maxNodes)
    {
        return build(docs, maxNodes, KeywordExtractor());
    }

    QList<Edge> edgesOf(int node) const;
    // Strongest link first; equal weights keep edge order.
    QList<int> neighbors(int node) const;
    // Newest first; empty for an index outside the nodes.
    QList<KnowledgeDoc> documents(int node) const;
    // Occurrences per month, January first; for no node, every record.
    QList<int> monthly(std::optional<int> node, const Calendar &calendar) const;

    // Drops a key that contains or is contained in a kept key found in
    // nearly the same records.
    static QStringList dedupe(const QStringList &keys, const QHash<QString, QStringList> &docsOf);
    // Co-occurrence edges, thinned to each node's strongest few.
    static QList<Edge> link(const QList<Node> &nodes);
};

} // namespace halvero
