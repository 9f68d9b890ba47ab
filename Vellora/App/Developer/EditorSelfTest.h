#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QTextBlockFormat;
class QTextCharFormat;
class QTextDocument;

namespace vellora {

// "--selftest-editor": edits a document carrying the editor's highlighter
// line by line, as typing does, and after each edit compares every character
// with a fresh full pass over the same text. At most three mismatches and a
// summary are printed; true when no edit differed.
namespace EditorSelfTest {

bool notesHighlighter();

// The lines of a text as (start, length) in UTF-16 units, line feeds
// excluded; a text ending in a line feed, and the empty text, end with an
// empty line.
QList<std::pair<int, int>> lineRangesOf(const QString &text);

// Size, weight, italic, colour, line height, bottom margin, underline and
// strike of one character, as one comparable text.
QString describe(const QTextCharFormat &chars, const QTextBlockFormat &block);
// What the character at a position is drawn with: the document's own format
// under the highlighter's.
QString describeAt(const QTextDocument &document, int position);

// None when every position of the first document reads the same in both;
// else where the first difference is, its line and both descriptions.
std::optional<QString> firstDifference(const QTextDocument &edited, const QTextDocument &fresh);

// The run behind notesHighlighter: a document of lineCount lines cycling
// through the samples, then `steps` edits that each replace one line with a
// sample. random(n) draws below n. Returns the number of differing steps;
// each of the first three mismatches goes to print.
int compareEdits(const QStringList &samples, int lineCount, int steps, const std::function<quint64(quint64)> &random,
                 const std::function<void(const QString &)> &print);

// A uniform draw below n from 64-bit words: multiply and keep the high word,
// drawing again when the low word falls in the biased remainder.
quint64 below(quint64 n, const std::function<quint64()> &bits);

} // namespace EditorSelfTest
} // namespace vellora
