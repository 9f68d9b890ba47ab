#include "markdown/MarkdownText.h"

#include "markdown/Markdown.h"
#include "markdown/MarkdownLines.h"
#include "text/RegexCache.h"
#include "text/Text.h"

using namespace Qt::StringLiterals;

namespace halvero::Markdown {

namespace {

struct ExcerptTexts {
    QStringList main;
    QStringList fallback; // headings, and everything inside quotes
};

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

// The first c at or after a position, for positions that never decrease:
// each stretch of text is searched once however often it is asked about.
class NextOf {
public:
    NextOf(const QString &text, std::initializer_list<char16_t> chars) : m_text(text), m_chars(chars) {}

    // -1 when there is none.
    qsizetype from(qsizetype position)
    {
        if (m_searched && position >= m_from && (m_found < 0 || position <= m_found))
            return m_found;
        m_from = position;
        m_searched = true;
        m_found = -1;
        if (m_chars.size() == 1) {
            m_found = m_text.indexOf(QChar(m_chars.first()), position);
            return m_found;
        }
        for (qsizetype i = position; i < m_text.size(); ++i) {
            if (m_chars.contains(m_text.at(i).unicode())) {
                m_found = i;
                break;
            }
        }
        return m_found;
    }

private:
    const QString &m_text;
    QList<char16_t> m_chars;
    qsizetype m_from = 0;
    qsizetype m_found = -1;
    bool m_searched = false;
};

// White space as the regular expressions of these functions read "\s".
bool isRegexSpace(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c.category() == QChar::Separator_Space
        || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}

} // namespace

QString replaceLinks(const QString &text, LinkSpan span, bool keepLabel)
{
    const qsizetype n = text.size();
    NextOf closeBracket(text, {u']'});
    NextOf closeParen(text, {u')'});
    QString out;
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < n) {
        const bool bang = i + 1 < n && text.at(i) == u'!' && text.at(i + 1) == u'[';
        qsizetype open = -1;
        if (bang && span != LinkSpan::links)
            open = i + 1;
        else if (text.at(i) == u'[' && span != LinkSpan::images)
            open = i;
        if (open < 0) {
            ++i;
            continue;
        }
        const qsizetype close = closeBracket.from(open + 1);
        if (close < 0)
            break; // no later span can close either
        if (close + 1 < n && text.at(close + 1) == u'(') {
            const qsizetype end = closeParen.from(close + 2);
            if (end < 0)
                break;
            out += QStringView(text).sliced(copied, i - copied);
            if (keepLabel)
                out += QStringView(text).sliced(open + 1, close - open - 1);
            copied = i = end + 1;
            continue;
        }
        // Every span starting before the "]" ends at it, and fails as this one did.
        i = close + 1;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).sliced(copied);
    return out;
}

QString excerpt(const QString &text, int limit)
{
    Q_ASSERT(limit >= 0);
    ExcerptTexts texts;
    collect(parse(text), false, texts);
    QString joined = (texts.main.isEmpty() ? texts.fallback : texts.main).join(u' ');
    joined = plain(joined);
    joined.replace(u'\n', u' ');
    joined = Text::trimmingWhitespace(Regex::replace(u"\\s{2,}"_s, joined, u" "_s));
    // The prefix stops counting at the limit: a long text is not walked whole.
    const QString prefix = Text::graphemePrefix(joined, std::max(limit, 0));
    if (prefix.size() < joined.size())
        return prefix + u'…';
    return joined;
}

std::optional<QString> firstHeading(const QString &text)
{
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
                return {body, index + 1};
            }
            break;
        }
        start = end + 1;
        ++index;
    }
    return {text, 0};
}

std::optional<int> listPrefixLength(const QString &line)
{
    const auto marker = MDLine::listMarker(line);
    if (!marker)
        return std::nullopt;
    const bool box = MDLine::startsWith(marker->text, u"[ ] ") || MDLine::startsWith(marker->text, u"[x] ")
        || MDLine::startsWith(marker->text, u"[X] ");
    return marker->prefixLength + (box ? 4 : 0);
}

QString linkPath(const QString &path)
{
    if (path.contains(u' ') || path.contains(u'(') || path.contains(u')'))
        return u'<' + path + u'>';
    return path;
}

// An image is "![alt](" then, after optional white space and an optional
// "<", the target up to the first ")" or ">", then an optional ">" and white
// space, then ")". Read by hand: a pattern engine retries the whole rest of
// the text from every "![" that never closes.
QStringList imageSources(const QString &text)
{
    QStringList out;
    const qsizetype n = text.size();
    NextOf closeBracket(text, {u']'});
    NextOf stop(text, {u')', u'>'});
    qsizetype tailOf = -1, tailEnd = -1;
    qsizetype i = 0;
    while (i + 1 < n) {
        if (text.at(i) != u'!' || text.at(i + 1) != u'[') {
            ++i;
            continue;
        }
        const qsizetype close = closeBracket.from(i + 2);
        if (close < 0)
            break;
        // Every image starting before the "]" ends at it, and fails as this one does.
        i = close + 1;
        if (close + 1 >= n || text.at(close + 1) != u'(')
            continue;
        const qsizetype inner = close + 2;
        qsizetype a = inner;
        while (a < n && isRegexSpace(text.at(a)))
            ++a;
        const bool angle = a < n && text.at(a) == u'<';
        const qsizetype b = a + (angle ? 1 : 0);
        const qsizetype p = stop.from(b);
        if (p < 0)
            continue;
        qsizetype end = p;
        if (text.at(p) == u'>') {
            // Images that fail to close can share one ">": its tail is read once.
            if (p != tailOf) {
                tailOf = p;
                tailEnd = p + 1;
                while (tailEnd < n && isRegexSpace(text.at(tailEnd)))
                    ++tailEnd;
                if (tailEnd >= n || text.at(tailEnd) != u')')
                    tailEnd = -1;
            }
            if (tailEnd < 0)
                continue;
            end = tailEnd;
        }
        // The target takes at least one character: given none, the "<" or
        // the last white space before it is taken back.
        qsizetype start = b;
        if (p == b) {
            if (angle)
                start = a;
            else if (a > inner)
                start = a - 1;
            else
                continue;
        }
        QString target = text.sliced(start, p - start);
        if (const qsizetype title = target.indexOf(u" \""_s); title >= 0)
            target.truncate(title);
        out.append(Text::trimmingWhitespace(target));
        i = end + 1;
    }
    return out;
}

QString plain(const QString &text)
{
    QString out = replaceLinks(text, LinkSpan::images, false);
    out = replaceLinks(out, LinkSpan::links, true);
    out = Regex::replace(uR"re((\*\*|__|~~|`))re"_s, out, QString());
    // A star right after a word character (a decomposed accent counts as
    // one) is no mark.
    out = Regex::replace(uR"re((?<![\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}*])\*(?!\s)([^*]+)\*)re"_s, out, u"$1"_s);
    return out;
}

} // namespace halvero::Markdown
