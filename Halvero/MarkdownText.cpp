/*
 * Draws plain facts out of Markdown text: a short excerpt, the first heading, the text without its
 * title line, list prefix lengths and image targets. excerpt() and firstHeading() work on parsed
 * blocks, while dropTitle() and listPrefixLength() work on lines, and imageSources() and plain()
 * on patterns. plain() is the shared step that strips inline marks before text is shown or
 * compared.
 */
#include "MarkdownText.h"

#include "Markdown.h"
#include "MarkdownLines.h"
#include "RegexCache.h"
#include "Text.h"

using namespace Qt::StringLiterals;

namespace halvero::Markdown {

namespace {

struct ExcerptTexts {
    QStringList main;
    QStringList fallback; // headings, and everything inside quotes
};

// Sorts the text of the blocks into two lists. Headings go to the fallback even outside quotes,
// and once inside a quote everything below it does too. Block kinds not named here add nothing to
// the excerpt.
void collect(const QList<MDBlock> &blocks, bool inQuote, ExcerptTexts &texts)
{
    QStringList &body = inQuote ? texts.fallback : texts.main;
    for (const MDBlock &block : blocks) {
        if (const auto *heading = std::get_if<MDBlock::Heading>(&block.value)) {
            texts.fallback.append(heading->text);
        } else if (const auto *paragraph = std::get_if<MDBlock::Paragraph>(&block.value)) {
            body.append(paragraph->text);
        } else if (const auto *list = std::get_if<MDBlock::List>(&block.value)) {
            for (const MDListItem &item : list->items)
                body.append(item.text);
        } else if (const auto *table = std::get_if<MDBlock::Table>(&block.value)) {
            QStringList cells = table->header;
            for (const QStringList &row : table->rows)
                cells += row;
            body.append(cells.join(u' '));
        } else if (const auto *quote = std::get_if<MDBlock::Quote>(&block.value)) {
            collect(quote->blocks, true, texts);
        }
    }
}

} // namespace

QString excerpt(const QString &text, int limit)
{
    Q_ASSERT(limit >= 0);
    ExcerptTexts texts;
    collect(parse(text), false, texts);
    // Headings and quotes are used only when no other text was collected; the two lists are never
    // mixed.
    QString joined = (texts.main.isEmpty() ? texts.fallback : texts.main).join(u' ');
    joined = plain(joined);
    // The pattern below needs two or more white-space characters, so a single line break would
    // otherwise stay. Collapsing comes after plain() because a removed image leaves a space on
    // both sides.
    joined.replace(u'\n', u' ');
    joined = Text::trimmingWhitespace(Regex::replace(u"\\s{2,}"_s, joined, u" "_s));
    // Counts graphemes, so an emoji or accented letter is not cut apart. The ellipsis comes on top
    // of the limit: with limit 5, a longer text can give six.
    if (Text::graphemeCount(joined) > limit)
        return Text::graphemePrefix(joined, std::max(limit, 0)) + u'…';
    return joined;
}

std::optional<QString> firstHeading(const QString &text)
{
    // Looks at top-level blocks only, so a heading inside a quote is not found. The level does not
    // matter.
    for (const MDBlock &block : parse(text)) {
        const auto *heading = std::get_if<MDBlock::Heading>(&block.value);
        if (heading && !heading->text.isEmpty())
            return plain(heading->text);
    }
    return std::nullopt;
}

TitleDrop dropTitle(const QString &text, const QString &title)
{
    const QString normalized = normalize(text);
    qsizetype start = 0;
    int index = 0;
    // The comparison includes the size itself so that an empty last line is looked at; the next
    // start is then one past the size and ends the loop.
    while (start <= normalized.size()) {
        qsizetype end = normalized.indexOf(u'\n', start);
        if (end < 0)
            end = normalized.size();
        const QStringView line = QStringView(normalized).sliced(start, end - start);
        if (!MDLine::isBlank(line)) {
            const auto heading = MDLine::heading(line);
            if (heading && heading->first == 1
                && Text::trimmingWhitespace(plain(heading->second)) == Text::trimmingWhitespace(title)) {
                const QString body = end < normalized.size() ? normalized.sliced(end + 1) : QString();
                // The count includes blank lines before the title: for "\n# A\nb" and title "A"
                // the body is "b" and the count 2.
                return {body, index + 1};
            }
            // Only the first line that is not blank can be the title, so the search ends here
            // whatever that line holds.
            break;
        }
        start = end + 1;
        ++index;
    }
    // Without a title to drop, the caller gets its own text back and not the normalized one.
    return {text, 0};
}

std::optional<int> listPrefixLength(const QString &line)
{
    const auto marker = MDLine::listMarker(line);
    if (!marker)
        return std::nullopt;
    // A box counts only with a space after it, which makes four characters: a marker prefix of 2
    // becomes 6 in front of a task.
    const bool box = MDLine::startsWith(marker->text, u"[ ] ") || MDLine::startsWith(marker->text, u"[x] ")
        || MDLine::startsWith(marker->text, u"[X] ");
    return marker->prefixLength + (box ? 4 : 0);
}

QString linkPath(const QString &path)
{
    // In a Markdown link a space ends a bare target and brackets can close it too early; angle
    // brackets hold such a path together.
    if (path.contains(u' ') || path.contains(u'(') || path.contains(u')'))
        return u'<' + path + u'>';
    return path;
}

QStringList imageSources(const QString &text)
{
    QStringList out;
    const auto matches = Regex::allMatches(uR"re(!\[[^\]]*\]\(\s*<?([^)>]+)>?\s*\))re"_s, text);
    for (const RegexMatch &match : matches) {
        QString target = match.text(1).value_or(QString());
        // The captured part may still hold a title: p.png "T" is cut at position 5 and leaves
        // p.png.
        if (const qsizetype title = target.indexOf(u" \""_s); title >= 0)
            target.truncate(title);
        out.append(Text::trimmingWhitespace(target));
    }
    return out;
}

QString plain(const QString &text)
{
    // Images must go before links. The link pattern would also fit the part after the "!" and turn
    // ![a](b) into "!a".
    QString out = Regex::replace(uR"re(!\[([^\]]*)\]\([^)]*\))re"_s, text, QString());
    out = Regex::replace(uR"re(\[([^\]]*)\]\([^)]*\))re"_s, out, u"$1"_s);
    // Double marks go first, so ***x*** is down to *x* when the next pattern takes off the single
    // pair.
    out = Regex::replace(uR"re((\*\*|__|~~|`))re"_s, out, QString());
    // An opening asterisk must not follow a word character or come before a space, so 2*3*4 and a
    // * b * c keep theirs.
    out = Regex::replace(uR"re((?<![\w*])\*(?!\s)([^*]+)\*)re"_s, out, u"$1"_s);
    return out;
}

} // namespace halvero::Markdown
