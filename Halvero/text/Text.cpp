#include "text/Text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <bitset>
#include <memory>

namespace halvero::Text {

namespace {

// A character break iterator is expensive to create; each thread keeps one.
icu::BreakIterator *characterIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            it.reset();
        return it;
    }();
    return iterator.get();
}

// Whether a BMP unit is of the break class Other: no rule joins such a
// character to its neighbours, so a text made only of them (most Chinese and
// ASCII text) has one cluster per unit.
bool standsAlone(char16_t c)
{
    static const std::bitset<0x10000> *alone = [] {
        auto *bits = new std::bitset<0x10000>;
        for (UChar32 u = 0; u < 0x10000; ++u) {
            if (!U16_IS_SURROGATE(u)
                && u_getIntPropertyValue(u, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER)
                bits->set(size_t(u));
        }
        return bits;
    }();
    return alone->test(c);
}

// Calls visit(start, end) for every grapheme cluster, in order, until it
// returns false.
template <typename Visit>
void forEachGrapheme(const QString &text, Visit visit)
{
    if (text.isEmpty())
        return;
    icu::BreakIterator *it = characterIterator();
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return standsAlone(c.unicode()); });
    if (!it || plain) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (!visit(i, i + 1))
                return;
        return;
    }
    // constData, never utf16(): utf16() reallocates a string of raw data in
    // place, which races when several threads read the same text.
    icu::UnicodeString alias(false, reinterpret_cast<const char16_t *>(text.constData()), int32_t(text.size()));
    it->setText(alias);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        if (!visit(start, end))
            break;
    }
    // Detach from the alias before it goes out of scope.
    it->setText(icu::UnicodeString());
}

template <typename Pred>
QStringView trimming(QStringView text, Pred pred)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        char32_t c = text.at(begin).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && begin + 1 < end && text.at(begin + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(begin), text.at(begin + 1));
            width = 2;
        }
        if (!pred(c))
            break;
        begin += width;
    }
    while (end > begin) {
        char32_t c = text.at(end - 1).unicode();
        qsizetype width = 1;
        if (QChar::isLowSurrogate(c) && end - 2 >= begin && text.at(end - 2).isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1));
            width = 2;
        }
        if (!pred(c))
            break;
        end -= width;
    }
    return text.sliced(begin, end - begin);
}

template <typename Pred>
QString trimming(const QString &text, Pred pred)
{
    const QStringView cut = trimming(QStringView(text), pred);
    if (cut.size() == text.size())
        return text;
    return cut.toString();
}

} // namespace

bool isWhitespace(char32_t c)
{
    if (c < 0x80) // the one ASCII space separator is the space
        return c == U' ' || c == U'\t';
    return u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t c)
{
    if (isWhitespace(c))
        return true;
    switch (c) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

QString trimmingWhitespace(const QString &text)
{
    return trimming(text, isWhitespace);
}

QString trimmingWhitespaceAndNewlines(const QString &text)
{
    return trimming(text, isWhitespaceOrNewline);
}

QStringView trimmingWhitespace(QStringView text)
{
    return trimming(text, isWhitespace);
}

QStringView trimmingWhitespaceAndNewlines(QStringView text)
{
    return trimming(text, isWhitespaceOrNewline);
}

qsizetype graphemeCount(const QString &text)
{
    qsizetype count = 0;
    forEachGrapheme(text, [&](qsizetype, qsizetype) { ++count; return true; });
    return count;
}

QString graphemePrefix(const QString &text, qsizetype n)
{
    if (n <= 0)
        return QString();
    // A character takes one unit at least.
    if (text.size() <= n)
        return text;
    qsizetype taken = 0;
    qsizetype cut = text.size();
    forEachGrapheme(text, [&](qsizetype, qsizetype end) {
        if (++taken == n) {
            cut = end;
            return false;
        }
        return true;
    });
    return text.left(cut);
}

QString graphemeSuffix(const QString &text, qsizetype n)
{
    if (n <= 0)
        return QString();
    QList<qsizetype> starts;
    forEachGrapheme(text, [&](qsizetype start, qsizetype) { starts.append(start); return true; });
    if (n >= starts.size())
        return text;
    return text.mid(starts.at(starts.size() - n));
}

QStringList graphemes(const QString &text)
{
    QStringList out;
    forEachGrapheme(text, [&](qsizetype start, qsizetype end) {
        out.append(text.mid(start, end - start));
        return true;
    });
    return out;
}

QList<qsizetype> graphemeBounds(const QString &text)
{
    QList<qsizetype> bounds;
    bounds.reserve(text.size() + 1);
    forEachGrapheme(text, [&](qsizetype start, qsizetype) {
        bounds.append(start);
        return true;
    });
    bounds.append(text.size());
    return bounds;
}

QString normalizingLineEnds(const QString &text)
{
    qsizetype from = text.indexOf(QLatin1Char('\r'));
    if (from < 0)
        return text;
    // One pass: long notes with Windows line ends are normalised on every
    // task toggle.
    QString out(text.size(), Qt::Uninitialized);
    const QChar *in = text.constData();
    QChar *to = out.data();
    std::copy(in, in + from, to);
    qsizetype length = from;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (in[i].unicode() == u'\r') {
            to[length++] = QLatin1Char('\n');
            if (i + 1 < text.size() && in[i + 1].unicode() == u'\n')
                ++i;
        } else {
            to[length++] = in[i];
        }
    }
    out.truncate(length);
    return out;
}

} // namespace halvero::Text
