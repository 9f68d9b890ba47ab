/*
 * Feeds one fuzzed text through the ArticleComposer functions, aborting when a keyword count,
 * excerpt length or body length breaks its bound; the other calls only have to return.
 */
#include "FuzzRegistry.h"

#include "aids/ArticleComposer.h"
#include "text/Text.h"

#include <cstdlib>

using namespace halvero;
using namespace Qt::StringLiterals;

FUZZ_DICTIONARY(articles, u"```markdown\n", u"# ", u"\n\n", u"(?m)", u"产品评审会", u"我们的AI", u"2024年", u"。",
                u"？", u"!", u"[!rero]", u"the", u"The", u"下一步");

FUZZ_TARGET(ArticleComposer)
{
    const QDateTime date(QDate(2025, 3, 7), QTime(1, 30), Qt::UTC);
    const Calendar calendar = Calendar::chinaWeek(u"Asia/Shanghai"_s);
    ArticleComposer::terms(input);
    if (ArticleComposer::keywords(input, 8).size() > 8)
        std::abort();
    // The input is both query and source text, and the second body repeats it across a paragraph
    // break, so matches can occur twice.
    const QList<ArticleComposer::Source> sources{
        {u"a"_s, u"灵感"_s, input.left(8), date, input},
        {u"b"_s, u"会议纪要"_s, u"产品评审"_s, date, input + u"\n\n"_s + input},
    };
    const QList<ArticleComposer::Pick> picks = ArticleComposer::pick(input, sources, 4, 20, 0);
    // With 20 passed to pick, an excerpt may hold at most 2 * 20 + 1 = 41 graphemes.
    for (const ArticleComposer::Pick &pick : picks)
        if (Text::graphemeCount(pick.excerpt) > 2 * 20 + 1)
            std::abort();
    // Getting no article is accepted; a returned one needs at least 20 graphemes of body.
    if (const auto article = ArticleComposer::clean(input, u"备用"_s))
        if (Text::graphemeCount(article->body) < 20)
            std::abort();
    const ArticleComposer::Article basic = ArticleComposer::offline(input);
    ArticleComposer::user(input, picks, date, calendar);
    ArticleComposer::note(basic.title, basic.body, input, {{input, 61.5}}, picks, input, date, calendar);
    ArticleComposer::clock(double(input.size()) * 7.3);
}
