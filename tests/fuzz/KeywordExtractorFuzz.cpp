/*
 * Checks the word tagger, the keyword extractor and the knowledge graph built from its keywords.
 * Keywords must weigh more than 0 and at most 5, with a key that is the lowercase word.
 */
#include "FuzzRegistry.h"

#include "knowledge/KeywordExtractor.h"
#include "knowledge/KnowledgeGraph.h"
#include "text/WordTagger.h"

#include <cstdlib>

using namespace halvero;
using namespace Qt::StringLiterals;

FUZZ_DICTIONARY(keywords, u"项目管理", u"周报", u"草稿", u"#", u"＃", u"```", u"`", u"https://", u"assets/",
                u"- [x] ", u"v1.2", u"e-mail", u"_", u"API", u"\U00020000", u"一二三", u"会议", u"，", u"\n");

FUZZ_TARGET(WordTagger)
{
    // Words lie inside the text, in order, without overlapping.
    qsizetype end = 0;
    for (const WordTagger::Word &word : WordTagger::shared().words(input)) {
        // After a word at 2 with length 3, end is 5, so the next word may start at 5 but not at 4.
        if (word.start < end || word.length <= 0 || word.start + word.length > input.size())
            std::abort();
        end = word.start + word.length;
    }
}

FUZZ_TARGET(KeywordExtractor)
{
    const KeywordExtractor extractor;
    const qsizetype cut = input.size() / 3;
    const KnowledgeDoc doc(u"d"_s, KnowledgeDoc::Kind::note, input.left(cut), {}, input.mid(cut),
                           input.left(cut).split(u'#'));
    const QList<KeywordExtractor::Keyword> found = extractor.keywords(doc);
    for (qsizetype i = 0; i < found.size(); ++i) {
        const KeywordExtractor::Keyword &k = found[i];
        if (k.weight <= 0 || k.weight > 5.0 || !KeywordExtractor::acceptable(k.word) || k.key != k.word.toLower())
            std::abort();
        // Weights may not rise along the list, and neighbours of equal weight must be in keyLess
        // order.
        if (i > 0 && (found[i - 1].weight < k.weight
                      || (found[i - 1].weight == k.weight && !KeywordExtractor::keyLess(found[i - 1].key, k.key))))
            std::abort();
    }
    // A record of anything still gives a graph whose nodes sit on the canvas.
    const KnowledgeGraph graph = KnowledgeGraph::build({doc}, 40, extractor);
    // The range test is negated as a whole so that a NaN coordinate, which makes each comparison
    // false, aborts too.
    for (const KnowledgeGraph::Node &node : graph.nodes)
        if (!(node.x >= 0 && node.x <= KnowledgeGraph::canvasWidth && node.y >= 0
              && node.y <= KnowledgeGraph::canvasHeight))
            std::abort();
}
