#pragma once

#include "text/Text.h"

#include <QString>
#include <QStringView>

namespace halvero {

namespace Text {

// A UTF-16 unit that never joins a neighbour of the same kind into one
// cluster: between two of them there is always a break. Carriage returns
// (CR LF), the pictographic marks U+3030 and U+303D (emoji sequences) and the
// combining tone marks from U+302A are left to the break iterator.
constexpr bool standsAlone(char16_t c)
{
    return (c >= 0x20 && c < 0x7F) || c == u'\n' || c == u'\t' || (c >= 0x4E00 && c <= 0x9FFF)
        || (c >= 0x3001 && c <= 0x3029) || (c >= 0xFF01 && c <= 0xFF5E);
}

// The user-perceived characters for which counts(QStringView) is true. Runs
// of units that stand alone skip the break iterator, so whole notes can be
// counted on every save.
template <typename Counts>
qsizetype graphemeCountWhere(const QString &text, Counts counts)
{
    qsizetype count = 0;
    const qsizetype size = text.size();
    const QChar *data = text.constData();
    qsizetype i = 0;
    while (i < size) {
        if (standsAlone(data[i].unicode()) && (i + 1 == size || standsAlone(data[i + 1].unicode()))) {
            count += counts(QStringView(data + i, 1)) ? 1 : 0;
            ++i;
            continue;
        }
        // Up to the next pair that cannot cluster, where a break is certain.
        qsizetype end = i + 1;
        while (end < size && !(standsAlone(data[end - 1].unicode()) && standsAlone(data[end].unicode())))
            ++end;
        const QString stretch = text.mid(i, end - i);
        const QList<qsizetype> bounds = graphemeBounds(stretch);
        for (qsizetype b = 0; b + 1 < bounds.size(); ++b)
            count += counts(QStringView(stretch).mid(bounds[b], bounds[b + 1] - bounds[b])) ? 1 : 0;
        i = end;
    }
    return count;
}

} // namespace Text
} // namespace halvero
