/*
 * Runs the input through the block parser, the task functions, the link scanners and the
 * line-by-line live view, and aborts when their results contradict each other or the text. The
 * first target holds blocks and toggles against the normalised text, the second compares the link
 * scanners with regular expressions, and the third classifies each line on its own. Line numbers
 * and sizes are measured on the normalised text, not on the raw input.
 */
#include "FuzzRegistry.h"

#include "markdown/LiveMarkdown.h"
#include "markdown/Markdown.h"
#include "markdown/MarkdownLines.h"
#include "markdown/MarkdownTasks.h"
#include "markdown/MarkdownText.h"
#include "text/RegexCache.h"
#include "text/Text.h"

#include <cstdlib>

using namespace halvero;

FUZZ_DICTIONARY(markdown, u">", u"> ", u"\u3000>", u"\u00a0> ", u" >", u"\n> ", u"\n", u"\n\n", u"- ", u"* ",
                u"+ ", u"1. ", u"12) ", u"  ", u"    ", u"- [ ] ", u"- [x] ", u"[X]", u"[ ]", u"#", u"## ",
                u"###### ", u" ##", u"```", u"~~~", u"````js", u"---", u"* * *", u"_ _ _", u"| a | b |",
                u"|---|:-:|", u"--:", u":", u"\\|", u"\u0001", u"![a](", u"![](<", u"> ", u"](", u"\"t\"", u"\u0301",
                u"**", u"__", u"`", u"~~", u"*", u"_", u"[l](u)");

namespace {

// lineCount is that of the whole document and is passed unchanged into quotes, so nested items are
// held to the same bound. Lines count from zero: with 3 lines, 0 to 2 are accepted. Block kinds
// not named here pass unchecked.
void checkBlocks(const QList<MDBlock> &blocks, int lineCount)
{
    for (const MDBlock &block : blocks) {
        if (const auto *list = std::get_if<MDBlock::List>(&block.value)) {
            if (list->items.isEmpty())
                std::abort();
            for (const MDListItem &item : list->items)
                if (item.line < 0 || item.line >= lineCount || item.level < 0)
                    std::abort();
        } else if (const auto *table = std::get_if<MDBlock::Table>(&block.value)) {
            // Header, alignment and rows must have the same number of columns, so that a cell
            // index valid for one is valid for the others. Ragged rows have to be padded or cut by
            // the parser.
            if (table->align.size() != table->header.size())
                std::abort();
            for (const QStringList &row : table->rows)
                if (row.size() != table->header.size())
                    std::abort();
        } else if (const auto *heading = std::get_if<MDBlock::Heading>(&block.value)) {
            if (heading->level < 1 || heading->level > 6)
                std::abort();
        } else if (const auto *quote = std::get_if<MDBlock::Quote>(&block.value)) {
            checkBlocks(quote->blocks, lineCount);
        }
    }
}

} // namespace

FUZZ_TARGET(MarkdownParse)
{
    const QString normalized = Markdown::normalize(input);
    // Newlines plus one matches what split gives: "a\nb" has 2 lines and an empty text has 1.
    const int lineCount = int(normalized.count(u'\n')) + 1;
    const auto blocks = Markdown::parse(input);
    checkBlocks(blocks, lineCount);
    if (Markdown::parse(normalized) != blocks)
        std::abort(); // line ends must not change the blocks

    for (const NoteTask &task : Markdown::tasks(input)) {
        if (task.text.isEmpty() || task.line < 0 || task.line >= lineCount)
            std::abort();
        // Every task found can be toggled, and toggling flips one unit.
        const QString once = Markdown::toggleTask(input, task.line);
        // Comparing with input instead would misfire wherever normalising changed the text.
        if (once == normalized || once.size() != normalized.size())
            std::abort();
        Markdown::setTask(input, task.text, !task.done);
    }
    Markdown::toggleTask(input, 0);
    Markdown::excerpt(input, 5);
    Markdown::firstHeading(input);
    Markdown::dropTitle(input, input.left(8));
    Markdown::imageSources(input);
    Markdown::plain(input);
    for (QStringView line : QStringView(normalized).split(u'\n')) {
        const auto prefix = Markdown::listPrefixLength(line.toString());
        // The shortest list prefix has two units, as in "- ", and a prefix may fill the line but
        // not pass its end.
        if (prefix && (*prefix < 2 || *prefix > line.size()))
            std::abort();
        MDLine::unquote(line);
        MDLine::cells(line);
        MDLine::imageOnly(line);
    }
}

// The link scanners read by hand what these patterns say; they must agree
// on every text.
FUZZ_TARGET(MarkdownLinks)
{
    QStringList sources;
    // Group 1 is the target without its angle brackets, still carrying a quoted title, which is
    // cut off afterwards: ![a](b.png "t") captures b.png "t" and leaves b.png.
    for (const RegexMatch &match : Regex::allMatches(QStringLiteral(R"re(!\[[^\]]*\]\(\s*<?([^)>]+)>?\s*\))re"), input)) {
        QString target = match.text(1).value_or(QString());
        if (const qsizetype title = target.indexOf(QStringLiteral(" \"")); title >= 0)
            target.truncate(title);
        sources.append(Text::trimmingWhitespace(target));
    }
    if (Markdown::imageSources(input) != sources)
        std::abort();
    // Images vanish whole, alternative text included, and plain links stay: a![b](c)d becomes ad.
    if (Markdown::replaceLinks(input, Markdown::LinkSpan::images, false)
        != Regex::replace(QStringLiteral(R"re(!\[([^\]]*)\]\([^)]*\))re"), input, QString()))
        std::abort();
    // With the bang optional, plain links match as well, and $1 keeps the bracketed text: ![a](b)
    // and [a](b) both become a.
    if (Markdown::replaceLinks(input, Markdown::LinkSpan::imagesAndLinks, true)
        != Regex::replace(QStringLiteral(R"re(!?\[([^\]]*)\]\([^)]*\))re"), input, QStringLiteral("$1")))
        std::abort();
}

FUZZ_TARGET(LiveMarkdown)
{
    const QStringList lines = Markdown::normalize(input).split(u'\n');
    LiveMarkdown::blocks(lines);
    for (const QString &line : lines) {
        const LiveMarkdown::Block block = LiveMarkdown::block(line);
        if (const auto *bullet = std::get_if<LiveMarkdown::Block::Bullet>(&block.value)) {
            // Indent plus marker may equal the line's size, as for an item without text, but
            // anything larger would point past its end.
            if (bullet->indent + bullet->marker > line.size())
                std::abort();
        } else if (const auto *ordered = std::get_if<LiveMarkdown::Block::Ordered>(&block.value)) {
            if (ordered->indent + ordered->marker > line.size())
                std::abort();
        }
        // next is unwrapped twice, so both layers must be set before there is a prefix to test.
        // The added x gives the new line some content: a prefix of "- " is tested as "- x".
        const auto next = LiveMarkdown::continuation(line);
        // A continued bullet or quote is read again as one. (Not so an
        // ordered item: 999999999 continues with ten digits.)
        if (next && *next && !std::holds_alternative<LiveMarkdown::Block::Ordered>(block.value)
            && std::holds_alternative<LiveMarkdown::Block::Paragraph>(
                LiveMarkdown::block(**next + QStringLiteral("x")).value))
            std::abort();
    }
    LiveMarkdown::firstMatch(input, input); // user text as a pattern: invalid ones never match
}
