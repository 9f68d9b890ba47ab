#include "FuzzRegistry.h"

#include "markdown/MarkdownInline.h"

#include <cstdlib>

using namespace halvero;

FUZZ_DICTIONARY(markdownInline, u"*", u"**", u"***", u"_", u"__", u"~", u"~~", u"`", u"``", u"\\", u"[", u"]",
                u"](", u"![", u"(", u")", u"<", u">", u"<https://a.b>", u"<a@b.c>", u"&amp;", u"&#x4e2d;",
                u"&#9999999;", u"&copy", u"\"t\"", u" '", u"\n", u"  ", u"\u3000", u"\U0001F600", u"！");

FUZZ_TARGET(MarkdownInline)
{
    const QList<InlineRun> runs = MarkdownInline::parse(input);
    // Marks and escapes only ever take characters away; an entity is never
    // longer than its reference.
    if (MarkdownInline::plainText(runs).size() > input.size())
        std::abort();
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (runs[i].text.isEmpty())
            std::abort();
        if (i > 0) {
            InlineRun previous = runs[i - 1];
            previous.text = runs[i].text;
            if (previous == runs[i])
                std::abort(); // equal neighbours must have been merged
        }
    }
}
