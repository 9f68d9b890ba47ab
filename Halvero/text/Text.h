#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace halvero {

// Text measures and trimmers shared by every grammar and record. Counts and
// cuts are in user-perceived characters (extended grapheme clusters).
namespace Text {

// The tab and every Unicode space separator (Zs).
bool isWhitespace(char32_t c);
// Whitespace plus the line ends (LF, VT, FF, CR, NEL, U+2028, U+2029).
bool isWhitespaceOrNewline(char32_t c);

QString trimmingWhitespace(const QString &text);
QString trimmingWhitespaceAndNewlines(const QString &text);
// The same cuts without a copy, for line scanners that test many lines and
// keep few of them.
QStringView trimmingWhitespace(QStringView text);
QStringView trimmingWhitespaceAndNewlines(QStringView text);

qsizetype graphemeCount(const QString &text);
// The first n user-perceived characters (all of them when there are fewer).
QString graphemePrefix(const QString &text, qsizetype n);
// The last n user-perceived characters.
QString graphemeSuffix(const QString &text, qsizetype n);
QStringList graphemes(const QString &text);
// Where each user-perceived character starts, in UTF-16 offsets, followed by
// the text's length: character i is [bounds[i], bounds[i + 1]). For passes
// over long texts that must not make a string per character.
QList<qsizetype> graphemeBounds(const QString &text);

// "\r\n", then "\r", become "\n".
QString normalizingLineEnds(const QString &text);

} // namespace Text
} // namespace halvero
