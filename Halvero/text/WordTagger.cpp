#include "text/WordTagger.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QtDebug>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#ifndef VELLORA_WORD_DICTIONARY
#define VELLORA_WORD_DICTIONARY "/usr/lib/python3/dist-packages/jieba/dict.txt"
#endif

namespace halvero {

namespace {

inline char32_t codePointAt(const QChar *text, qsizetype size, qsizetype i, qsizetype &width)
{
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
        width = 2;
        return QChar::surrogateToUcs4(c, text[i + 1].unicode());
    }
    width = 1;
    return c;
}

bool isHan(char32_t c)
{
    // The common ideographs and ASCII decide most characters without ICU.
    if (c < 0x2E80)
        return false;
    if (c >= 0x4E00 && c <= 0x9FFF)
        return true;
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(UChar32(c), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

bool isAsciiLetter(char32_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiAlnum(char32_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// Spaces, punctuation, symbols and controls separate words and are no words
// themselves.
bool isSeparator(char32_t c)
{
    if (u_isUWhiteSpace(UChar32(c)))
        return true;
    const int32_t mask = U_GET_GC_MASK(UChar32(c));
    return (mask & (U_GC_P_MASK | U_GC_S_MASK | U_GC_Z_MASK | U_GC_C_MASK)) != 0;
}

// Without a dictionary Han runs are cut where the platform's word breaks fall.
icu::BreakIterator *wordIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createWordInstance(icu::Locale("zh"), status));
        if (U_FAILURE(status))
            it.reset();
        return it;
    }();
    return iterator.get();
}

} // namespace

// The dictionary as a trie of UTF-16 units: every word and every prefix of
// one is a node. Nodes are stored level by level, so the children of a node
// are one run of the arrays, sorted by their unit. A node costs eleven bytes
// in four flat arrays, so the 5 MB word list, held for the process's life,
// takes some 5.5 MB.
struct WordTagger::Table {
    // Node 0 is the empty span. unit[n] is the last unit of node n's span;
    // n's children are firstChild[n] up to firstChild[n + 1].
    std::vector<char16_t> unit;
    std::vector<quint32> firstChild;
    // Index into `scores`; 0 for a span that is only a prefix of longer
    // words. Frequencies repeat (the word list has some five thousand
    // different ones), so each one's logarithm is worked out once.
    std::vector<quint32> weight;
    std::vector<quint8> tag;
    // The root's children by unit (0: none), since every scan starts there
    // and the root has thousands.
    std::vector<quint32> first;
    // ln(frequency) − ln(total) of each different frequency.
    std::vector<double> scores;
    std::vector<QString> tags;
    std::vector<bool> nounTags;
    qint64 total = 0;
    double logTotal = 0;
    bool loaded = false;

    // The node whose span is node's followed by `next`, or -1.
    qint64 child(quint32 node, char16_t next) const
    {
        if (node == 0)
            return first[next] != 0 ? qint64(first[next]) : -1;
        const char16_t *from = unit.data() + firstChild[node];
        const char16_t *to = unit.data() + firstChild[node + 1];
        const char16_t *found = std::lower_bound(from, to, next);
        return found != to && *found == next ? qint64(found - unit.data()) : -1;
    }

    qint64 find(const char16_t *text, qsizetype length) const
    {
        if (unit.empty())
            return -1;
        qint64 node = 0;
        for (qsizetype i = 0; i < length && node >= 0; ++i)
            node = child(quint32(node), text[i]);
        return node;
    }

    bool isWord(qint64 node) const { return weight[size_t(node)] != 0; }
    double score(qint64 node) const { return scores[weight[size_t(node)]]; }

    quint8 tagIndex(QByteArrayView name, QHash<QByteArray, quint8> &known)
    {
        // Looked up without a copy: every line names a class.
        const auto it = known.constFind(QByteArray::fromRawData(name.data(), name.size()));
        if (it != known.cend())
            return it.value();
        const QByteArray key = name.toByteArray();
        // Tags are few (about sixty); past the byte range a class reads as "x".
        if (tags.size() >= 255)
            return 0;
        const quint8 index = quint8(tags.size());
        tags.push_back(QString::fromLatin1(key));
        nounTags.push_back(isNounTag(tags.back()));
        known.insert(key, index);
        return index;
    }

    static std::unique_ptr<Table> load(const QString &path);
};

namespace {

// One line of the dictionary while the trie is built: its word in the
// shared buffer of decoded words.
struct DictionaryLine {
    quint32 offset = 0;
    quint32 frequency = 0;
    quint16 length = 0;
    quint8 tag = 0;
};

} // namespace

std::unique_ptr<WordTagger::Table> WordTagger::Table::load(const QString &path)
{
    auto table = std::make_unique<Table>();
    table->tags.push_back(QStringLiteral("x"));
    table->nounTags.push_back(false);

    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qWarning("word dictionary %s cannot be read; nouns fall back to plain word breaks", qPrintable(path));
        return table;
    }
    std::vector<char16_t> chars;
    std::vector<DictionaryLine> lines;
    {
        const QByteArray data = file.readAll();
        file.close();
        lines.reserve(size_t(data.count('\n') + 1));
        // UTF-16 never needs more units than UTF-8 has bytes.
        chars.resize(size_t(data.size()));
        size_t used = 0;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QHash<QByteArray, quint8> knownTags;

        const char *p = data.constData();
        const char *end = p + data.size();
        while (p < end) {
            const char *lineEnd = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
            if (!lineEnd)
                lineEnd = end;
            const char *space = static_cast<const char *>(memchr(p, ' ', size_t(lineEnd - p)));
            const char *wordEnd = space ? space : lineEnd;
            while (wordEnd > p && (wordEnd[-1] == '\r'))
                --wordEnd;
            if (wordEnd > p) {
                quint64 frequency = 0;
                const char *q = space ? space + 1 : lineEnd;
                bool digits = false;
                while (q < lineEnd && *q >= '0' && *q <= '9') {
                    frequency =
                        std::min<quint64>(frequency * 10 + quint64(*q - '0'), std::numeric_limits<quint32>::max());
                    digits = true;
                    ++q;
                }
                while (q < lineEnd && *q == ' ')
                    ++q;
                const char *tagEnd = q;
                while (tagEnd < lineEnd && *tagEnd != ' ' && *tagEnd != '\r')
                    ++tagEnd;

                QChar *out = reinterpret_cast<QChar *>(chars.data() + used);
                QChar *outEnd = decoder.appendToBuffer(out, QByteArrayView(p, wordEnd - p));
                const qsizetype length = outEnd - out;
                if (digits && length > 0 && length <= 0xFFFF && !decoder.hasError()) {
                    const quint8 tag =
                        tagEnd > q ? table->tagIndex(QByteArrayView(q, tagEnd - q), knownTags) : 0;
                    lines.push_back({quint32(used), quint32(frequency), quint16(length), tag});
                    table->total += qint64(frequency);
                    used += size_t(length);
                }
                decoder.resetState();
            }
            p = lineEnd + 1;
        }
    }
    if (table->total <= 0) {
        qWarning("word dictionary %s holds no word; nouns fall back to plain word breaks", qPrintable(path));
        table->total = 0;
        return table;
    }

    // Sorted by their units, the words give each level of the trie in order:
    // a level's spans are the distinct prefixes of that length, and their
    // parents come in the order the level above was made.
    const auto spanOf = [&chars](const DictionaryLine &line) {
        return std::u16string_view(chars.data() + line.offset, line.length);
    };
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const DictionaryLine &a, const DictionaryLine &b) { return spanOf(a) < spanOf(b); });
    // A repeated word takes its last line's frequency and class.
    size_t kept = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (kept > 0 && spanOf(lines[kept - 1]) == spanOf(lines[i]))
            lines[kept - 1] = lines[i];
        else
            lines[kept++] = lines[i];
    }
    lines.resize(kept);

    std::vector<quint32> nodeOf(lines.size(), 0);
    std::vector<quint32> children{0};
    table->unit.push_back(0);
    table->weight.push_back(0);
    table->tag.push_back(0);
    table->logTotal = std::log(double(table->total));
    table->scores.push_back(0);
    QHash<quint32, quint32> weightOf;
    const auto weightOfFrequency = [&](quint32 frequency) -> quint32 {
        if (frequency == 0)
            return 0;
        const auto it = weightOf.constFind(frequency);
        if (it != weightOf.cend())
            return *it;
        weightOf.insert(frequency, quint32(table->scores.size()));
        table->scores.push_back(std::log(double(frequency)) - table->logTotal);
        return quint32(table->scores.size() - 1);
    };
    for (quint16 depth = 1;; ++depth) {
        bool deeper = false;
        qint64 lastParent = -1;
        char16_t lastUnit = 0;
        for (size_t w = 0; w < lines.size(); ++w) {
            const DictionaryLine &line = lines[w];
            if (line.length < depth)
                continue;
            deeper = true;
            const quint32 parent = nodeOf[w];
            const char16_t next = chars[line.offset + depth - 1u];
            if (parent != lastParent || next != lastUnit) {
                table->unit.push_back(next);
                table->weight.push_back(0);
                table->tag.push_back(0);
                children.push_back(0);
                ++children[parent];
                lastParent = parent;
                lastUnit = next;
            }
            const quint32 node = quint32(table->unit.size() - 1);
            nodeOf[w] = node;
            if (line.length == depth) {
                table->weight[node] = weightOfFrequency(line.frequency);
                table->tag[node] = line.tag;
            }
        }
        if (!deeper)
            break;
    }
    table->firstChild.resize(table->unit.size() + 1);
    table->firstChild[0] = 1;
    for (size_t n = 0; n < children.size(); ++n)
        table->firstChild[n + 1] = table->firstChild[n] + children[n];
    table->first.assign(0x10000, 0);
    for (quint32 n = table->firstChild[0]; n < table->firstChild[1]; ++n)
        table->first[table->unit[n]] = n;

    table->loaded = true;
    return table;
}

WordTagger::WordTagger(QString dictionaryPath)
    : m_path(std::move(dictionaryPath))
{
}

WordTagger::~WordTagger() = default;

QString WordTagger::defaultDictionaryPath()
{
    return QStringLiteral(VELLORA_WORD_DICTIONARY);
}

const WordTagger &WordTagger::shared()
{
    static const WordTagger tagger(defaultDictionaryPath());
    return tagger;
}

const WordTagger::Table *WordTagger::table() const
{
    std::call_once(m_once, [this] { m_table = Table::load(m_path); });
    return m_table.get();
}

bool WordTagger::isLoaded() const
{
    return table()->loaded;
}

qint64 WordTagger::total() const
{
    return table()->total;
}

qsizetype WordTagger::entryCount() const
{
    const Table *t = table();
    return t->unit.empty() ? 0 : qsizetype(t->unit.size() - 1);
}

qsizetype WordTagger::tableBytes() const
{
    const Table *t = table();
    return qsizetype(t->unit.capacity() * sizeof(char16_t) + t->firstChild.capacity() * sizeof(quint32)
                     + t->weight.capacity() * sizeof(quint32) + t->tag.capacity() * sizeof(quint8)
                     + t->scores.capacity() * sizeof(double)
                     + t->first.capacity() * sizeof(quint32));
}

std::optional<QString> WordTagger::tag(QStringView word) const
{
    const Table *t = table();
    const auto *text = reinterpret_cast<const char16_t *>(word.utf16());
    const qint64 found = t->find(text, word.size());
    if (found < 0 || !t->isWord(found))
        return std::nullopt;
    return t->tags[t->tag[size_t(found)]];
}

bool WordTagger::isNounTag(QStringView tag)
{
    static constexpr std::u16string_view nouns[] = {u"n", u"ng", u"nr", u"nrfg", u"nrt", u"ns", u"nt", u"nz", u"vn"};
    for (std::u16string_view noun : nouns)
        if (tag == QStringView(noun.data(), qsizetype(noun.size())))
            return true;
    return false;
}

namespace {

// The most probable route through the dictionary's words over one Han run,
// scored right to left: a word counts ln(frequency / total), a character no
// word covers ln(1 / total); equal scores take the longer word.
void cutHanRun(const WordTagger::Table &table, const QString &text, qsizetype from, qsizetype to,
               QList<WordTagger::Word> &out)
{
    // constData, never utf16(): utf16() reallocates a string of static data
    // in place, which races when several threads read the same text.
    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
    // Runs are short and many; their work arrays are kept per thread.
    thread_local std::vector<qsizetype> bounds;
    thread_local std::vector<double> score;
    thread_local std::vector<size_t> last;
    thread_local std::vector<qint64> entryOf;
    bounds.clear();
    for (qsizetype i = from; i < to;) {
        bounds.push_back(i);
        qsizetype width = 1;
        codePointAt(text.constData(), to, i, width);
        i += width;
    }
    bounds.push_back(to);
    const size_t n = bounds.size() - 1;
    score.assign(n + 1, 0.0);
    last.assign(n, 0);
    entryOf.assign(n, -1);
    for (size_t idx = n; idx-- > 0;) {
        double best = -std::numeric_limits<double>::infinity();
        bool found = false;
        qint64 e = 0;
        for (size_t x = idx; x < n; ++x) {
            // Every prefix of a word is a node, so a unit no node extends
            // ends the scan even inside a surrogate pair.
            for (qsizetype u = bounds[x]; u < bounds[x + 1] && e >= 0; ++u)
                e = table.child(quint32(e), units[u]);
            if (e < 0)
                break;
            if (!table.isWord(e))
                continue;
            const double s = table.score(e) + score[x + 1];
            if (!found || s >= best) {
                best = s;
                last[idx] = x;
                entryOf[idx] = e;
                found = true;
            }
        }
        if (!found) {
            best = -table.logTotal + score[idx + 1];
            last[idx] = idx;
            entryOf[idx] = -1;
        }
        score[idx] = best;
    }
    for (size_t idx = 0; idx < n; idx = last[idx] + 1) {
        const qint64 e = entryOf[idx];
        const bool noun = e >= 0 && table.nounTags[table.tag[size_t(e)]];
        out.append({bounds[idx], bounds[last[idx] + 1] - bounds[idx],
                    noun ? WordTagger::WordClass::noun : WordTagger::WordClass::other});
    }
}

void breakHanRun(const QString &text, qsizetype from, qsizetype to, QList<WordTagger::Word> &out)
{
    icu::BreakIterator *it = wordIterator();
    if (!it) {
        out.append({from, to - from, to - from >= 2 ? WordTagger::WordClass::noun : WordTagger::WordClass::other});
        return;
    }
    icu::UnicodeString alias(false, reinterpret_cast<const char16_t *>(text.constData()) + from, int32_t(to - from));
    it->setText(alias);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        const int32_t characters = alias.countChar32(start, end - start);
        out.append({from + start, end - start,
                    characters >= 2 ? WordTagger::WordClass::noun : WordTagger::WordClass::other});
    }
    it->setText(icu::UnicodeString());
}

} // namespace

QList<WordTagger::Word> WordTagger::words(const QString &text) const
{
    QList<Word> out;
    if (text.isEmpty())
        return out;
    const Table *t = table();
    const QChar *units = text.constData();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        qsizetype width = 1;
        const char32_t c = codePointAt(units, size, i, width);
        if (isHan(c)) {
            qsizetype j = i + width;
            while (j < size) {
                qsizetype w = 1;
                if (!isHan(codePointAt(units, size, j, w)))
                    break;
                j += w;
            }
            if (t->loaded)
                cutHanRun(*t, text, i, j, out);
            else
                breakHanRun(text, i, j, out);
            i = j;
        } else if (isAsciiAlnum(c)) {
            // Letters and digits, joined by single dots, hyphens or
            // underscores: "v1.2", "e-mail", "snake_case".
            qsizetype j = i;
            bool letter = false;
            for (;;) {
                while (j < size && isAsciiAlnum(units[j].unicode())) {
                    letter = letter || isAsciiLetter(units[j].unicode());
                    ++j;
                }
                const char16_t joiner = j < size ? units[j].unicode() : 0;
                if ((joiner == u'.' || joiner == u'-' || joiner == u'_') && j + 1 < size
                    && isAsciiAlnum(units[j + 1].unicode())) {
                    ++j;
                    continue;
                }
                break;
            }
            out.append({i, j - i, letter ? WordClass::otherWord : WordClass::number});
            i = j;
        } else if (isSeparator(c)) {
            i += width;
        } else {
            qsizetype j = i + width;
            while (j < size) {
                qsizetype w = 1;
                const char32_t d = codePointAt(units, size, j, w);
                if (isHan(d) || isAsciiAlnum(d) || isSeparator(d))
                    break;
                j += w;
            }
            out.append({i, j - i, WordClass::otherWord});
            i = j;
        }
    }
    return out;
}

} // namespace halvero
