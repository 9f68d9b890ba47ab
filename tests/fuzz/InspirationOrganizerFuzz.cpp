/*
 * Runs the input through the organizer as both texts given to decode and as a category name,
 * checking the limits on decoded drafts and fallback titles.
 */
#include "FuzzRegistry.h"

#include "aids/InspirationOrganizer.h"
#include "text/Text.h"

#include <cstdlib>

using namespace halvero;
using namespace Qt::StringLiterals;

FUZZ_DICTIONARY(ideas, u"{\"title\":", u"\"content\":", u"\"tags\":[", u"\"category\":", u"嗯，", u"那个", u"就是",
                u"然后呢", u"我想，", u"有个灵感", u"生活灵感", u"工作类", u"分类", u"方面的灵感", u"#", u"＃", u"《",
                u"》", u"“", u"”", u"、", u"！", u"周末", u"项目", u"吃");

FUZZ_TARGET(InspirationOrganizer)
{
    const QList<InspirationCategory> categories{
        {u"life"_s, u"生活灵感"_s, u"#F4A27E"_s},
        {u"work"_s, u"工作"_s, u"#7FA8F0"_s},
        // The input as a category name: its pattern characters must stay literal.
        {u"x"_s, input, u"#000000"_s},
    };
    // Refusing to decode is acceptable, but a draft that comes back needs content, at most 5 tags
    // and a title of at most 30 graphemes.
    if (const auto draft = InspirationOrganizer::decode(input, input, categories)) {
        if (draft->content.isEmpty() || draft->tags.size() > 5 || Text::graphemeCount(draft->title) > 30)
            std::abort();
    }
    // Even an empty input, which the driver does generate, must yield a title of 1 to 18
    // graphemes.
    const QString title = InspirationOrganizer::fallbackTitle(input);
    if (title.isEmpty() || Text::graphemeCount(title) > 18)
        std::abort();
    InspirationOrganizer::tidy(input);
    InspirationOrganizer::offline(input, categories);
    InspirationOrganizer::mentionedCategory(input, categories);
}
