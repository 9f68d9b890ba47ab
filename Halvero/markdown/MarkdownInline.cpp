/*
 * Splits the inline text of one block into runs that each carry one set of marks. Parser::scan
 * walks the text once, gathering literal characters in m_buffer and appending nodes for code
 * spans, delimiter runs and brackets. A "]" that completes a link or image pairs the delimiters
 * inside it at once, and run() pairs the rest when the scan is over. Pairing only records marks on
 * nodes and lowers their counts, so runs() must come last, when it turns the node list into
 * output. Syntax that fails to parse goes back into the text as typed.
 */
#include "markdown/MarkdownInline.h"

#include "markdown/HtmlEntities.h"

#include <QChar>
#include <QStringView>

#include <array>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace halvero {
namespace {

enum class Mark { emphasis, strong, strike };

// The parse keeps a flat list of pieces; matched delimiters and brackets add
// the marks that open or close at their place, and one walk over the list
// turns it into runs.
struct Node {
    enum class Kind { text, delimiter, linkOpen, linkClose };
    Kind kind = Kind::text;
    QString text; // text: the characters; delimiter: the run; bracket: "[" or "!["
    bool code = false;

    // Delimiter runs.
    char16_t ch = 0;
    // runs() prints this many copies of ch as plain text. In "***a*" the closer uses one of the
    // opener's three stars, so two are left and show in front of the emphasised "a".
    int count = 0;     // characters not yet used as marks
    // Length of the run as typed. It stays fixed while count shrinks, because the rule of three
    // and the search floors in processEmphasis depend on the typed length.
    int original = 0;
    bool canOpen = false;
    bool canClose = false;
    std::vector<Mark> opens;  // in the order they were matched: innermost first
    std::vector<Mark> closes;

    // Links: an image has no target of its own.
    std::optional<QString> href;
};

// An opening "[" or "![" still waiting for its "]". It refers to its node by index, since the node
// vector may reallocate as it grows.
struct Bracket {
    int node = 0;
    bool image = false;
    // Cleared once a link closes after this opener. The next "]" still pops an inactive opener,
    // but the pair then stays literal.
    bool active = true;
    // Size of the delimiter stack when the bracket opened. Entries from here on lie inside the
    // brackets.
    size_t delimiterBottom = 0;
};

// Limit on parentheses open at once in a bare link target; the 33rd nested "(" makes the whole
// link fail.
constexpr int maxParenDepth = 32;

bool isAsciiPunct(char32_t c)
{
    return (c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60)
        || (c >= 0x7b && c <= 0x7e);
}

// Separator_Space takes in the no-break space and the other Unicode spaces, so they affect
// emphasis just as a plain space does.
bool isWhite(char32_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'
        || QChar::category(c) == QChar::Separator_Space;
}

// Both tests are needed: QChar::isPunct leaves out ASCII characters that Unicode classes as
// symbols, such as "$", "+" and "~".
bool isPunct(char32_t c)
{
    return isAsciiPunct(c) || QChar::isPunct(c);
}

// The start of the text reads as a newline, so a delimiter run there counts as following white
// space. Surrogate pairs are joined so that the category tests see the real character.
char32_t codePointBefore(QStringView s, qsizetype i)
{
    if (i <= 0)
        return u'\n';
    const QChar low = s[i - 1];
    if (low.isLowSurrogate() && i >= 2 && s[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(s[i - 2], low);
    return low.unicode();
}

// Counterpart of codePointBefore: the end of the text reads as a newline too.
char32_t codePointAt(QStringView s, qsizetype i)
{
    if (i >= s.size())
        return u'\n';
    const QChar high = s[i];
    if (high.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(high, s[i + 1]);
    return high.unicode();
}

bool isAsciiAlpha(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlnum(QChar c)
{
    return isAsciiAlpha(c) || isAsciiDigit(c);
}

bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// An entity reference starting at s[i] == '&': its text and length.
std::optional<std::pair<QString, qsizetype>> entityAt(QStringView s, qsizetype i)
{
    qsizetype j = i + 1;
    if (j < s.size() && s[j] == u'#') {
        ++j;
        const bool hex = j < s.size() && (s[j] == u'x' || s[j] == u'X');
        if (hex)
            ++j;
        const qsizetype digitsFrom = j;
        char32_t value = 0;
        // At most six hex or seven decimal digits are read, so value cannot overflow. One digit
        // more ends the loop short of the ";" and the reference is rejected.
        while (j < s.size() && (hex ? isHexDigit(s[j]) : isAsciiDigit(s[j])) && j - digitsFrom < (hex ? 6 : 7)) {
            const char16_t d = s[j].toLower().unicode();
            // After toLower a digit sorts at or below '9' and a letter above it. "&#x41;" gives 4,
            // then 4 * 16 + 1 = 65, which is "A", with a length of 6.
            value = value * (hex ? 16 : 10) + char32_t(d <= u'9' ? d - u'0' : d - u'a' + 10);
            ++j;
        }
        if (j == digitsFrom || j >= s.size() || s[j] != u';')
            return std::nullopt;
        // Zero, surrogates and values beyond Unicode still consume the reference, but yield the
        // replacement character.
        if (value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            value = 0xfffd;
        return std::pair{QString::fromUcs4(&value, 1), j + 1 - i};
    }
    // j starts one past the "&", so this bound admits names of up to 32 characters.
    while (j < s.size() && isAsciiAlnum(s[j]) && j - i <= 32)
        ++j;
    if (j == i + 1 || j >= s.size() || s[j] != u';' || !isAsciiAlpha(s[i + 1]))
        return std::nullopt;
    if (auto text = htmlEntity(s.mid(i + 1, j - i - 1)))
        return std::pair{*text, j + 1 - i};
    return std::nullopt;
}

// Backslash escapes and entities resolved, as in link targets.
QString decoded(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        // Must come before the entity test: in "\&amp;" the "&" is copied here and skipped, so
        // "amp;" follows as plain text and no entity is decoded.
        if (s[i] == u'\\' && i + 1 < s.size() && isAsciiPunct(s[i + 1].unicode())) {
            out += s[i + 1];
            i += 2;
        } else if (s[i] == u'&') {
            if (auto entity = entityAt(s, i)) {
                out += entity->first;
                i += entity->second;
            } else {
                out += s[i++];
            }
        } else {
            out += s[i++];
        }
    }
    return out;
}

// Leaves backslashes alone, unlike decoded().
QString decodedEntities(QStringView s)
{
    QString out;
    for (qsizetype i = 0; i < s.size();) {
        if (s[i] == u'&') {
            if (auto entity = entityAt(s, i)) {
                out += entity->first;
                i += entity->second;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// "<scheme:…>" or "<user@host>" at s[i] == '<': the target and the length.
std::optional<std::pair<QString, qsizetype>> autolinkAt(QStringView s, qsizetype i)
{
    qsizetype j = i + 1;
    // URI: a scheme of 2 to 32 characters, a colon, then no space, "<" or ">".
    if (j < s.size() && isAsciiAlpha(s[j])) {
        qsizetype k = j + 1;
        while (k < s.size() && (isAsciiAlnum(s[k]) || s[k] == u'+' || s[k] == u'.' || s[k] == u'-'))
            ++k;
        // The scheme length is k - j. "<a:b>" has a scheme of one letter, so it falls through to
        // the e-mail test and fails there at the colon.
        if (k - j >= 2 && k - j <= 32 && k < s.size() && s[k] == u':') {
            qsizetype e = k + 1;
            while (e < s.size() && s[e] != u'>' && s[e] != u'<' && s[e].unicode() > 0x20 && s[e].unicode() != 0x7f)
                ++e;
            // Escapes do not work inside an autolink, references do.
            if (e < s.size() && s[e] == u'>')
                return std::pair{decodedEntities(s.mid(j, e - j)), e + 1 - i};
        }
    }
    // E-mail address.
    auto localChar = [](QChar c) {
        return isAsciiAlnum(c) || QStringView(u".!#$%&'*+/=?^_`{|}~-").contains(c);
    };
    qsizetype k = j;
    while (k < s.size() && localChar(s[k]))
        ++k;
    if (k == j || k >= s.size() || s[k] != u'@')
        return std::nullopt;
    qsizetype e = k + 1;
    for (;;) {
        const qsizetype labelFrom = e;
        while (e < s.size() && (isAsciiAlnum(s[e]) || s[e] == u'-') && e - labelFrom < 63)
            ++e;
        // Each label of the host has 1 to 63 characters and neither starts nor ends with a hyphen.
        // A 64th character ends the loop without a "." or ">", so the address is rejected below.
        if (e == labelFrom || s[labelFrom] == u'-' || s[e - 1] == u'-')
            return std::nullopt;
        if (e < s.size() && s[e] == u'.') {
            ++e;
            continue;
        }
        break;
    }
    if (e >= s.size() || s[e] != u'>')
        return std::nullopt;
    // The "mailto:" goes into the target only. The length covers both angle brackets, which scan()
    // relies on when it cuts out the shown text.
    return std::pair{u"mailto:"_s + s.mid(j, e - j).toString(), e + 1 - i};
}

// Skips spaces, tabs and at most one newline, so a blank line stops it. `skipped` is set afresh by
// each call and tells whether this call moved at all.
qsizetype skipSpace(QStringView s, qsizetype j, bool &skipped)
{
    bool newline = false;
    const qsizetype from = j;
    while (j < s.size()) {
        if (s[j] == u' ' || s[j] == u'\t') {
            ++j;
        } else if (s[j] == u'\n' && !newline) {
            newline = true;
            ++j;
        } else {
            break;
        }
    }
    skipped = j > from;
    return j;
}

// "(target "title")" at s[i] == '(': the decoded target and the length.
std::optional<std::pair<QString, qsizetype>> linkTailAt(QStringView s, qsizetype i)
{
    bool skipped = false;
    qsizetype j = skipSpace(s, i + 1, skipped);
    QString target;
    // The angle form may contain spaces and unbalanced parentheses, but an unescaped "<" or a
    // newline before the ">" makes the link fail.
    if (j < s.size() && s[j] == u'<') {
        qsizetype k = j + 1;
        while (k < s.size() && s[k] != u'>') {
            if (s[k] == u'\n' || s[k] == u'<')
                return std::nullopt;
            k += (s[k] == u'\\' && k + 1 < s.size() && isAsciiPunct(s[k + 1].unicode())) ? 2 : 1;
        }
        if (k >= s.size())
            return std::nullopt;
        target = decoded(s.mid(j + 1, k - j - 1));
        j = k + 1;
    } else {
        // A bare target ends at a space, a control character or the first ")" without a partner.
        // In "(a(b)c)" depth goes to 1 and back to 0, so the last ")" ends the target "a(b)c". An
        // empty target, as in "()", is accepted.
        qsizetype k = j;
        int depth = 0;
        while (k < s.size()) {
            const QChar c = s[k];
            if (c == u'\\' && k + 1 < s.size() && isAsciiPunct(s[k + 1].unicode())) {
                k += 2;
                continue;
            }
            if (c == u'(') {
                if (++depth > maxParenDepth)
                    return std::nullopt;
            } else if (c == u')') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c.unicode() <= 0x20 || c.unicode() == 0x7f) {
                break;
            }
            ++k;
        }
        // A space inside open parentheses ends the loop with depth above 0, and then there is no
        // link.
        if (depth != 0)
            return std::nullopt;
        target = decoded(s.mid(j, k - j));
        j = k;
    }
    j = skipSpace(s, j, skipped);
    // A title counts only when white space separates it from the target. It is checked for form
    // and then dropped, as only the target is returned.
    if (skipped && j < s.size() && (s[j] == u'"' || s[j] == u'\'' || s[j] == u'(')) {
        const QChar close = s[j] == u'(' ? QChar(u')') : s[j];
        qsizetype k = j + 1;
        while (k < s.size() && s[k] != close) {
            if (s[j] == u'(' && s[k] == u'(')
                return std::nullopt;
            // Steps over an escaped character, so an escaped closing quote does not end the title.
            k += (s[k] == u'\\' && k + 1 < s.size()) ? 2 : 1;
        }
        if (k >= s.size())
            return std::nullopt;
        // A blank line ends a paragraph, so a title never spans one.
        if (s.mid(j, k - j).contains(u"\n\n"))
            return std::nullopt;
        j = skipSpace(s, k + 1, skipped);
    }
    if (j >= s.size() || s[j] != u')')
        return std::nullopt;
    return std::pair{target, j + 1 - i};
}

// Good for one run() only, since the nodes and stacks are not reset. It holds a view, so the
// source text must outlive it; the returned runs own their strings.
class Parser {
public:
    explicit Parser(QStringView s) : m_s(s) {}

    QList<InlineRun> run()
    {
        scan();
        // Pairs inside links were settled during the scan, so this call sees only the delimiters
        // still on the stack.
        processEmphasis(0);
        return runs();
    }

private:
    // Turns the pending literal text into a node. It has to happen before another node is
    // appended, or the text would end up behind it.
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        Node node;
        node.text = std::move(m_buffer);
        m_nodes.push_back(std::move(node));
        m_buffer.clear();
    }

    // After this call the new node is the last one; delimiterRun and openBracket take its index
    // from the size of m_nodes.
    void push(Node node)
    {
        flush();
        m_nodes.push_back(std::move(node));
    }

    void scan()
    {
        const QStringView s = m_s;
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            switch (c.unicode()) {
            case u'\\':
                if (i + 1 < s.size() && isAsciiPunct(s[i + 1].unicode())) {
                    // Going straight into the buffer keeps an escaped character from acting as a
                    // delimiter or bracket.
                    m_buffer += s[i + 1];
                    i += 2;
                } else if (i + 1 < s.size() && s[i + 1] == u'\n') {
                    m_buffer += u'\n'; // a hard line break shows as the break itself
                    i += 2;
                } else {
                    m_buffer += c;
                    ++i;
                }
                break;
            case u'`':
                // A code span is consumed whole, so stars and brackets inside it are not seen as
                // syntax, and a "]" in code does not close a link.
                i = codeSpan(i);
                break;
            case u'&':
                if (auto entity = entityAt(s, i)) {
                    // The decoded character is plain text even if it looks like syntax: "&#42;"
                    // shows a star that cannot open emphasis.
                    m_buffer += entity->first;
                    i += entity->second;
                } else {
                    m_buffer += c;
                    ++i;
                }
                break;
            case u'<':
                if (auto link = autolinkAt(s, i)) {
                    Node open;
                    open.kind = Node::Kind::linkOpen;
                    open.href = link->first;
                    push(std::move(open));
                    // Shows the text between the angle brackets as typed, while the target has its
                    // entities decoded.
                    m_buffer = s.mid(i + 1, link->second - 2).toString();
                    flush();
                    Node close;
                    close.kind = Node::Kind::linkClose;
                    push(std::move(close));
                    i += link->second;
                } else {
                    m_buffer += c;
                    ++i;
                }
                break;
            case u'*':
            case u'_':
            case u'~':
                i = delimiterRun(i);
                break;
            case u'!':
                if (i + 1 < s.size() && s[i + 1] == u'[') {
                    openBracket(true);
                    i += 2;
                } else {
                    m_buffer += c;
                    ++i;
                }
                break;
            case u'[':
                openBracket(false);
                ++i;
                break;
            case u']':
                i = closeBracket(i);
                break;
            default:
                m_buffer += c;
                ++i;
            }
        }
        flush();
    }

    // Returns the position after the span. Only a backtick run of exactly the opening length
    // closes it; longer or shorter runs are content.
    qsizetype codeSpan(qsizetype i)
    {
        const QStringView s = m_s;
        qsizetype open = i;
        while (open < s.size() && s[open] == u'`')
            ++open;
        const qsizetype length = open - i;
        for (qsizetype k = open; k < s.size();) {
            if (s[k] != u'`') {
                ++k;
                continue;
            }
            qsizetype e = k;
            while (e < s.size() && s[e] == u'`')
                ++e;
            if (e - k == length) {
                QString content = s.mid(open, k - open).toString();
                content.replace(u'\n', u' ');
                // One space is taken off each end unless the content is all spaces. This lets code
                // begin or end with a backtick: "`` `a` ``" gives "`a`".
                if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ')
                    && content.count(u' ') != content.size())
                    content = content.mid(1, content.size() - 2);
                Node node;
                node.text = std::move(content);
                node.code = true;
                push(std::move(node));
                return e;
            }
            k = e;
        }
        // With no closing run, the whole opening run becomes text and the scan goes on behind it,
        // so a shorter part of it is not tried as an opener.
        m_buffer += s.mid(i, length);
        return open;
    }

    qsizetype delimiterRun(qsizetype i)
    {
        const QStringView s = m_s;
        const QChar ch = s[i];
        qsizetype e = i;
        while (e < s.size() && s[e] == ch)
            ++e;
        const char32_t before = codePointBefore(s, i);
        const char32_t after = codePointAt(s, e);
        const bool afterWhite = isWhite(after), beforeWhite = isWhite(before);
        const bool afterPunct = isPunct(after), beforePunct = isPunct(before);
        // A run may open when text follows it and may close when text precedes it. Next to
        // punctuation, the other side must also be white space or punctuation.
        const bool left = !afterWhite && (!afterPunct || beforeWhite || beforePunct);
        const bool right = !beforeWhite && (!beforePunct || afterWhite || afterPunct);
        Node node;
        node.kind = Node::Kind::delimiter;
        node.ch = ch.unicode();
        node.count = node.original = int(e - i);
        node.text = s.mid(i, e - i).toString();
        // An underscore between letters can do neither: in "snake_case" left and right are both
        // true with no punctuation around, so the name stays literal.
        if (ch == u'_') {
            node.canOpen = left && (!right || beforePunct);
            node.canClose = right && (!left || afterPunct);
        } else if (ch == u'~' && node.count > 2) {
            // Three or more tildes mark nothing and come out as text.
            node.canOpen = node.canClose = false;
        } else {
            node.canOpen = left;
            node.canClose = right;
        }
        push(std::move(node));
        m_delimiters.push_back(int(m_nodes.size()) - 1);
        return e;
    }

    void openBracket(bool image)
    {
        Node node;
        // A plain text node until closeBracket finds a link, so an unmatched bracket shows as
        // typed.
        node.text = image ? u"!["_s : u"["_s;
        push(std::move(node));
        m_brackets.push_back({int(m_nodes.size()) - 1, image, true, m_delimiters.size()});
    }

    // Handles the "]" at i and returns where to go on. The nearest opener is popped whether or not
    // a link results.
    qsizetype closeBracket(qsizetype i)
    {
        if (m_brackets.empty()) {
            m_buffer += u']';
            return i + 1;
        }
        const Bracket opener = m_brackets.back();
        m_brackets.pop_back();
        std::optional<std::pair<QString, qsizetype>> tail;
        if (opener.active && i + 1 < m_s.size() && m_s[i + 1] == u'(')
            tail = linkTailAt(m_s, i + 1);
        if (!tail) {
            m_buffer += u']';
            return i + 1;
        }
        // Pending text must become a node before the reference below is taken, because appending
        // may move the nodes. The reference is not used after the push further down.
        flush();
        Node &open = m_nodes[size_t(opener.node)];
        open.kind = Node::Kind::linkOpen;
        // An image leaves href empty, so runs() gives its alternative text the target of an
        // enclosing link, if there is one.
        if (!opener.image)
            open.href = tail->first;
        Node close;
        close.kind = Node::Kind::linkClose;
        push(std::move(close));
        // Settling the inner delimiters now keeps marks from crossing the link's edge. In
        // "*[a*](b)" the second star finds no opener inside the brackets and leaves the stack, so
        // both stars stay literal.
        processEmphasis(opener.delimiterBottom);
        // A link never holds another link, so earlier openers can no longer make one.
        if (!opener.image)
            for (Bracket &earlier : m_brackets)
                if (!earlier.image)
                    earlier.active = false;
        return i + 1 + tail->second;
    }

    // The delimiter-run matching of the inline rules, over the delimiters
    // from `bottom` on; afterwards they are gone from the stack.
    void processEmphasis(size_t bottom)
    {
        std::vector<int> &stack = m_delimiters;
        // Entries are flagged instead of erased, so positions in the stack, and the floors based
        // on them, stay valid during the loop.
        std::vector<bool> removed(stack.size(), false);
        // Lowest position worth searching for an opener, per kind of closer.
        std::map<int, long> openersBottom;
        // Groups closers that reject the same openers. For "*" and "_" that depends on the
        // character, canOpen and the length modulo 3, giving offsets 0 to 5 within a block of 8.
        // Tildes need equal lengths, so their own length is the key.
        auto key = [](const Node &closer) {
            if (closer.ch == u'~')
                return 100 + closer.original;
            return int(closer.ch) * 8 + (closer.canOpen ? 3 : 0) + closer.original % 3;
        };
        for (size_t c = bottom; c < stack.size(); ++c) {
            if (removed[c])
                continue;
            Node &closer = m_nodes[size_t(stack[c])];
            if (!closer.canClose)
                continue;
            const int k = key(closer);
            const auto known = openersBottom.find(k);
            // The floor itself is excluded from the search. With bottom 0 it is -1, which is why
            // the positions are signed here.
            const long floor = known == openersBottom.end() ? long(bottom) - 1 : known->second;
            long found = -1;
            for (long o = long(c) - 1; o > floor; --o) {
                if (removed[size_t(o)])
                    continue;
                const Node &opener = m_nodes[size_t(stack[size_t(o)])];
                if (opener.ch != closer.ch || !opener.canOpen || opener.count == 0)
                    continue;
                // Tildes pair only at equal counts. For the others, if either run could both open
                // and close, lengths adding up to a multiple of 3 do not pair unless both are
                // multiples of 3. In "*a**b*" the middle run has 1 + 2 = 3 and is passed over, so
                // the outer stars emphasise "a**b".
                if (closer.ch == u'~') {
                    if (opener.count != closer.count)
                        continue;
                } else if ((opener.canClose || closer.canOpen) && closer.original % 3 != 0
                           && (opener.original + closer.original) % 3 == 0) {
                    continue;
                }
                found = o;
                break;
            }
            if (found < 0) {
                // Nothing below c suits this kind of closer, so later ones need not look there
                // again. Position c stays searchable, because this run may itself be an opener.
                openersBottom[k] = long(c) - 1;
                if (!closer.canOpen)
                    removed[c] = true;
                continue;
            }
            Node &opener = m_nodes[size_t(stack[size_t(found)])];
            int use;
            Mark mark;
            if (closer.ch == u'~') {
                use = closer.count;
                mark = Mark::strike;
            } else {
                // Strong is taken first and so ends up innermost: "***a***" uses two characters
                // from each side, then the remaining one, giving emphasis around strong.
                use = opener.count >= 2 && closer.count >= 2 ? 2 : 1;
                mark = use == 2 ? Mark::strong : Mark::emphasis;
            }
            opener.count -= use;
            closer.count -= use;
            opener.opens.push_back(mark);
            closer.closes.push_back(mark);
            // Delimiters between the pair now lie inside its mark. Pairing them with something
            // outside would make marks overlap, so they drop out and their unused characters show
            // as text.
            for (size_t between = size_t(found) + 1; between < c; ++between)
                removed[between] = true;
            if (opener.count == 0)
                removed[size_t(found)] = true;
            if (closer.count == 0)
                removed[c] = true;
            else
                --c; // the same closer may close again
        }
        // Only the stack shrinks; the nodes keep their marks and counts for runs().
        stack.resize(bottom);
    }

    QList<InlineRun> runs() const
    {
        QList<InlineRun> out;
        // Counters, not flags, because marks of one kind can nest: in "*a *b* c*" the inner closer
        // drops emphasis from 2 to 1, and " c" stays emphasised.
        int emphasis = 0, strong = 0, strike = 0;
        std::vector<std::optional<QString>> links;
        auto append = [&](const QString &text, bool code) {
            // Delimiters that were fully used arrive here as empty strings. A link without text
            // leaves no run either.
            if (text.isEmpty())
                return;
            InlineRun run;
            run.emphasis = emphasis > 0;
            run.strong = strong > 0;
            run.strikethrough = strike > 0;
            run.code = code;
            // Takes the innermost entry that has a target, passing over the empty ones that images
            // push.
            for (auto it = links.rbegin(); it != links.rend(); ++it)
                if (*it) {
                    run.link = *it;
                    break;
                }
            // Literal delimiters and brackets are nodes of their own, so text with equal marks can
            // arrive in pieces. Joining them keeps neighbouring runs different.
            if (!out.isEmpty()) {
                InlineRun &last = out.last();
                if (last.emphasis == run.emphasis && last.strong == run.strong && last.code == run.code
                    && last.strikethrough == run.strikethrough && last.link == run.link) {
                    last.text += text;
                    return;
                }
            }
            run.text = text;
            out.append(std::move(run));
        };
        auto apply = [&](Mark mark, int delta) {
            switch (mark) {
            case Mark::emphasis: emphasis += delta; break;
            case Mark::strong: strong += delta; break;
            case Mark::strike: strike += delta; break;
            }
        };
        for (const Node &node : m_nodes) {
            switch (node.kind) {
            case Node::Kind::text:
                append(node.text, node.code);
                break;
            case Node::Kind::delimiter:
                for (Mark mark : node.closes)
                    apply(mark, -1);
                // Unused characters belong after the closing marks and before the opening ones. In
                // "*a**" the closer has one star left, which prints plain after the emphasised
                // "a".
                append(QString(node.count, QChar(node.ch)), false);
                for (auto it = node.opens.rbegin(); it != node.opens.rend(); ++it)
                    apply(*it, +1);
                break;
            case Node::Kind::linkOpen:
                links.push_back(node.href);
                break;
            case Node::Kind::linkClose:
                if (!links.empty())
                    links.pop_back();
                break;
            }
        }
        return out;
    }

    QStringView m_s;
    QString m_buffer;
    // Only ever appended to, so the indices held in m_delimiters and m_brackets stay valid.
    std::vector<Node> m_nodes;
    // Indices of delimiter nodes in text order; processEmphasis cuts it back to the bottom it was
    // given.
    std::vector<int> m_delimiters;
    std::vector<Bracket> m_brackets;
};

} // namespace

namespace MarkdownInline {

QList<InlineRun> parse(const QString &text)
{
    // The parser is a temporary that views `text`, which the caller's reference keeps alive for
    // the whole call.
    return Parser(text).run();
}

QString plainText(const QList<InlineRun> &runs)
{
    QString out;
    for (const InlineRun &run : runs)
        out += run.text;
    return out;
}

} // namespace MarkdownInline
} // namespace halvero
