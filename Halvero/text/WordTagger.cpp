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

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#ifndef VELLORA_WORD_DICTIONARY
#define VELLORA_WORD_DICTIONARY "/usr/lib/python3/dist-packages/jieba/dict.txt"
#endif

namespace halvero {

namespace {

constexpr quint64 hashBasis = 0xcbf29ce484222325ULL;
constexpr quint64 hashPrime = 0x100000001b3ULL;

inline quint64 hashStep(quint64 h, char16_t unit)
{
    return (h ^ unit) * hashPrime;
}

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

struct WordTagger::Table {
    struct Entry {
        quint32 offset = 0;
        quint32 frequency = 0; // 0: only a prefix of longer words
        // The entry one unit shorter (index + 1; 0 for a single unit) and the
        // unit that extends it: a scan that already holds the shorter span
        // knows a candidate is its own without comparing the characters.
        quint32 parent = 0;
        quint16 length = 0;
        char16_t last = 0;
        quint8 tag = 0;
    };

    std::vector<char16_t> chars;
    std::vector<Entry> entries;
    // ln(frequency) − ln(total) per word entry, worked out once at load.
    std::vector<double> wordScore;
    // Entry index + 1 in the low half (0 marks a free slot), the upper half
    // of the span's hash in the high half: a probe that meets another span
    // moves on without reading its entry.
    std::vector<quint64> buckets;
    std::vector<QString> tags;
    std::vector<bool> nounTags;
    qint64 total = 0;
    double logTotal = 0;
    bool loaded = false;

    // The first entry along h's probe sequence that `same` accepts, or -1.
    template <typename Same>
    qint64 probe(quint64 h, Same same) const
    {
        if (buckets.empty())
            return -1;
        const quint64 mask = buckets.size() - 1;
        const quint32 mark = quint32(h >> 32);
        for (quint64 slot = h & mask;; slot = (slot + 1) & mask) {
            const quint64 stored = buckets[slot];
            if (stored == 0)
                return -1;
            if (quint32(stored >> 32) != mark)
                continue;
            const quint32 index = quint32(stored) - 1;
            if (same(entries[index]))
                return qint64(index);
        }
    }

    // The entry of the span whose running hash is h, or -1.
    qint64 find(const char16_t *text, qsizetype length, quint64 h) const
    {
        return probe(h, [&](const Entry &entry) {
            return entry.length == length && std::equal(text, text + length, chars.data() + entry.offset);
        });
    }

    // The entry that extends `parent` (an index, or -1 for the empty span)
    // by one unit; h is the running hash of the longer span.
    qint64 child(qint64 parent, qsizetype length, char16_t unit, quint64 h) const
    {
        const quint32 parentKey = quint32(parent + 1);
        return probe(h, [&](const Entry &entry) {
            return entry.length == length && entry.last == unit && entry.parent == parentKey;
        });
    }

    static quint64 hashOf(const char16_t *text, qsizetype length)
    {
        quint64 h = hashBasis;
        for (qsizetype i = 0; i < length; ++i)
            h = hashStep(h, text[i]);
        return h;
    }

    void place(quint32 index, quint64 h)
    {
        const quint64 mask = buckets.size() - 1;
        quint64 slot = h & mask;
        while (buckets[slot] != 0)
            slot = (slot + 1) & mask;
        buckets[slot] = (h >> 32 << 32) | (index + 1);
    }

    void grow()
    {
        buckets.assign(buckets.size() * 2, 0);
        for (quint32 i = 0; i < entries.size(); ++i)
            place(i, hashOf(chars.data() + entries[i].offset, entries[i].length));
    }

    // The index of the entry of a span that lives in `chars`, made when
    // missing with the given parent.
    quint32 entry(quint32 offset, quint16 length, quint32 parent, bool &made)
    {
        const quint64 h = hashOf(chars.data() + offset, length);
        const qint64 found = find(chars.data() + offset, length, h);
        if (found >= 0) {
            made = false;
            return quint32(found);
        }
        if ((entries.size() + 1) * 4 > buckets.size() * 3)
            grow();
        entries.push_back(Entry{offset, 0, parent, length, chars[offset + length - 1u], 0});
        place(quint32(entries.size() - 1), h);
        made = true;
        return quint32(entries.size() - 1);
    }

    quint8 tagIndex(QByteArrayView name, QHash<QByteArray, quint8> &known)
    {
        const QByteArray key = name.toByteArray();
        const auto it = known.constFind(key);
        if (it != known.cend())
            return it.value();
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
    const QByteArray data = file.readAll();
    file.close();

    const qsizetype lines = data.count('\n') + 1;
    table->buckets.assign(std::bit_ceil(size_t(lines) * 2 + 16), 0);
    table->entries.reserve(size_t(lines) * 3 / 2);
    // UTF-16 never needs more units than UTF-8 has bytes.
    table->chars.resize(size_t(data.size()));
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
                frequency = std::min<quint64>(frequency * 10 + quint64(*q - '0'), std::numeric_limits<quint32>::max());
                digits = true;
                ++q;
            }
            while (q < lineEnd && *q == ' ')
                ++q;
            const char *tagEnd = q;
            while (tagEnd < lineEnd && *tagEnd != ' ' && *tagEnd != '\r')
                ++tagEnd;

            QChar *out = reinterpret_cast<QChar *>(table->chars.data() + used);
            QChar *outEnd = decoder.appendToBuffer(out, QByteArrayView(p, wordEnd - p));
            const qsizetype length = outEnd - out;
            if (digits && length > 0 && length <= 0xFFFF && !decoder.hasError()) {
                // Every prefix is stored too, so a scan can stop at the first
                // span no word starts with; shorter ones first, so each knows
                // its parent.
                const quint32 offset = quint32(used);
                quint32 parent = 0;
                for (qsizetype cut = 1; cut < length; ++cut) {
                    bool prefixMade = false;
                    parent = table->entry(offset, quint16(cut), parent, prefixMade) + 1;
                }
                bool made = false;
                const quint32 index = table->entry(offset, quint16(length), parent, made);
                Entry &word = table->entries[index];
                // A repeated word takes its last line's frequency and class.
                word.frequency = quint32(frequency);
                word.tag = tagEnd > q ? table->tagIndex(QByteArrayView(q, tagEnd - q), knownTags) : 0;
                table->total += qint64(frequency);
                if (made)
                    used += size_t(length);
            }
            decoder.resetState();
        }
        p = lineEnd + 1;
    }
    table->chars.resize(used);
    table->chars.shrink_to_fit();
    table->entries.shrink_to_fit();

    if (table->total <= 0) {
        qWarning("word dictionary %s holds no word; nouns fall back to plain word breaks", qPrintable(path));
        table->entries.clear();
        table->buckets.clear();
        table->chars.clear();
        table->total = 0;
        return table;
    }
    table->logTotal = std::log(double(table->total));
    table->wordScore.assign(table->entries.size(), 0.0);
    for (size_t e = 0; e < table->entries.size(); ++e)
        if (table->entries[e].frequency != 0)
            table->wordScore[e] = std::log(double(table->entries[e].frequency)) - table->logTotal;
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
    return qsizetype(table()->entries.size());
}

qsizetype WordTagger::tableBytes() const
{
    const Table *t = table();
    return qsizetype(t->chars.capacity() * sizeof(char16_t) + t->entries.capacity() * sizeof(Table::Entry)
                     + t->buckets.capacity() * sizeof(quint64) + t->wordScore.capacity() * sizeof(double));
}

std::optional<QString> WordTagger::tag(QStringView word) const
{
    const Table *t = table();
    const auto *text = reinterpret_cast<const char16_t *>(word.utf16());
    const qint64 found = t->find(text, word.size(), Table::hashOf(text, word.size()));
    if (found < 0 || t->entries[size_t(found)].frequency == 0)
        return std::nullopt;
    return t->tags[t->entries[size_t(found)].tag];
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
        quint64 h = hashBasis;
        qint64 e = -1;
        for (size_t x = idx; x < n; ++x) {
            // Every prefix of a word is stored, so a unit no entry extends
            // ends the scan even inside a surrogate pair.
            for (qsizetype u = bounds[x]; u < bounds[x + 1]; ++u) {
                h = hashStep(h, units[u]);
                e = table.child(e, u + 1 - bounds[idx], units[u], h);
                if (e < 0)
                    break;
            }
            if (e < 0)
                break;
            if (table.entries[size_t(e)].frequency == 0)
                continue;
            const double s = table.wordScore[size_t(e)] + score[x + 1];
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
        const bool noun = e >= 0 && table.nounTags[table.entries[size_t(e)].tag];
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
