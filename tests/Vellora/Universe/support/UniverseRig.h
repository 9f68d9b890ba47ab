/*
 * Builds fixed input for tests: a graph of four nodes, and a UniverseStore that reads lists the
 * test owns. smallGraph() dates its records with day(), then lets node() count kinds from them.
 * UniverseSourceLists sorts records into lists through add(), and store() wraps those lists in
 * callbacks, so the lists object must outlive the store and stay at the same address.
 */
#pragma once
// Small hand-made keyword graphs, and a universe store fed from plain lists
// of records, for the galaxy, the panel and the page.
#include "knowledge/KnowledgeGraph.h"
#include "Universe/UniverseStore.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>

namespace vellora::test {

using halvero::KnowledgeDoc;
using halvero::KnowledgeGraph;

// Ten in the morning, local time, so the calendar day is the same in whatever time zone the test
// runs.
inline QDateTime day(int month, int dayOfMonth, int year = 2026)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(10, 0), Qt::LocalTime);
}

// A node whose records are the given ids; its kinds are counted from docs.
inline KnowledgeGraph::Node node(const QString &key, double score, const QStringList &docs,
                                 const QMap<QString, KnowledgeDoc> &known)
{
    KnowledgeGraph::Node n;
    n.key = key;
    n.word = key;
    n.score = score;
    n.docs = docs;
    for (const QString &id : docs)
        n.kinds[known.value(id).kind] += 1;
    // The radius grows in a straight line with the score: 1 gives 12, 3 gives 16 and 5 gives 20.
    n.radius = 10 + 10 * score / 5;
    return n;
}

// ai, openai and ai绘画 with scores 1, 5, 3, each on its own records, ai and
// openai linked; a fourth word 会议 on a weekly meeting.
inline KnowledgeGraph smallGraph()
{
    KnowledgeGraph graph;
    // Records go in before the nodes are built, because node() looks up each kind here; an id it
    // can't find would be counted under the kind of a default record.
    const auto add = [&graph](KnowledgeDoc doc) { graph.docs.insert(doc.id, doc); };
    add(KnowledgeDoc(QStringLiteral("insp:1"), KnowledgeDoc::Kind::inspiration, QStringLiteral("画画的点子"), day(3, 5),
                     QStringLiteral("用模型生成插图"), {}));
    add(KnowledgeDoc(QStringLiteral("note:n1"), KnowledgeDoc::Kind::note, QStringLiteral("周会纪要"), day(2, 1),
                     QStringLiteral("讨论 Roadmap 与预算"), {}));
    add(KnowledgeDoc(QStringLiteral("duo:想法.md"), KnowledgeDoc::Kind::duo, QStringLiteral("想法"), day(1, 9),
                     QStringLiteral("随手记"), {}));
    add(KnowledgeDoc(QStringLiteral("meeting:站会"), KnowledgeDoc::Kind::meeting, QStringLiteral("站会"), day(3, 5),
                     QString(), {}, 12));
    graph.nodes = {node(QStringLiteral("ai"), 1, {QStringLiteral("note:n1")}, graph.docs),
                   node(QStringLiteral("openai"), 5, {QStringLiteral("note:n1"), QStringLiteral("duo:想法.md")},
                        graph.docs),
                   node(QStringLiteral("ai绘画"), 3, {QStringLiteral("insp:1")}, graph.docs),
                   node(QStringLiteral("会议"), 2, {QStringLiteral("meeting:站会")}, graph.docs)};
    KnowledgeGraph::Edge edge;
    // Edge ends are positions in graph.nodes, so reordering the list above would link other words.
    edge.a = 0;
    edge.b = 1;
    edge.weight = 0.8;
    edge.shared = {QStringLiteral("note:n1")};
    graph.edges = {edge};
    return graph;
}

// A store whose records come from lists a test or benchmark fills; meetings
// are left out (they need a calendar).
struct UniverseSourceLists {
    QList<halvero::MeetingNote> notes;
    QList<halvero::Inspiration> ideas;
    QList<halvero::DuoNote> duo;
    QHash<QString, QString> duoText;
    QDateTime now = day(7, 1);

    // Turns a graph record back into the source record it would come from. A meeting record is
    // stored as a note too.
    void add(const KnowledgeDoc &doc)
    {
        // Drops the kind before the first colon: note:n1 becomes n1. An id without a colon stays
        // whole, since indexOf gives -1 and mid starts at 0.
        const QString id = doc.id.mid(doc.id.indexOf(u':') + 1);
        switch (doc.kind) {
        case KnowledgeDoc::Kind::note:
        case KnowledgeDoc::Kind::meeting: {
            halvero::MeetingNote note;
            note.id = id;
            note.meta.title = doc.title;
            note.meta.date = doc.date;
            note.meta.tags = doc.tags;
            note.markdown = doc.text;
            notes.append(note);
            break;
        }
        case KnowledgeDoc::Kind::inspiration: {
            halvero::Inspiration idea;
            idea.id = id;
            idea.title = doc.title;
            idea.created = doc.date;
            idea.content = doc.text;
            idea.tags = doc.tags;
            ideas.append(idea);
            break;
        }
        case KnowledgeDoc::Kind::duo: {
            halvero::DuoNote note;
            note.id = id;
            note.title = doc.title;
            note.modified = doc.date;
            // The list entry carries only the first 80 characters; the full text goes into duoText
            // under the same id.
            note.excerpt = doc.text.left(80);
            duo.append(note);
            duoText.insert(id, doc.text);
            break;
        }
        }
    }

    std::unique_ptr<UniverseStore> store()
    {
        UniverseStore::Sources sources;
        // The callbacks read the lists when they are called, so records added after store() can
        // still be seen.
        sources.notes = [this] { return notes; };
        sources.inspirations = [this] { return ideas; };
        sources.duoNotes = [this] { return duo; };
        sources.duoText = [this] {
            // The reader holds its own copy of the texts as they were when it was asked for.
            return UniverseStore::TextReader([files = duoText](const QString &id) -> std::optional<QString> {
                // An unknown id gives nullopt, which keeps it apart from a note whose text is
                // empty.
                if (!files.contains(id))
                    return std::nullopt;
                return files.value(id);
            });
        };
        return std::make_unique<UniverseStore>(sources, UniverseStore::Environment{[this] { return now; }, nullptr});
    }
};

} // namespace vellora::test
