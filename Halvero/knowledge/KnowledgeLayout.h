#pragma once

#include "knowledge/KnowledgeGraph.h"

#include <QList>
#include <QString>

namespace halvero {

// Places keyword nodes on a flat canvas without any randomness: seeds from
// each key's hash, springs along edges, repulsion between all nodes, a pull
// to the centre, then a fit into the canvas and a pass that parts circles.
namespace KnowledgeLayout {

// 64-bit FNV-1a over the UTF-8 bytes.
quint64 fnv(const QString &text);

// Sets x and y of every node and nothing else.
void place(QList<KnowledgeGraph::Node> &nodes, const QList<KnowledgeGraph::Edge> &edges, double width,
           double height, int iterations);

} // namespace KnowledgeLayout
} // namespace halvero
