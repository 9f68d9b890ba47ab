#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace halvero {

// The exchange with a chat model that tidies a minutes note's Markdown: the
// prompt, the reply cleaning, and the test that the tidied text lost nothing
// the note said before it may replace the note.
namespace NoteFormatter {

// The system prompt, nine lines joined by "\n".
QString system();
// The most user-perceived characters a note may have to be tidied.
constexpr int maxLength = 30000;

QString user(const QString &title, const QString &markdown);
// Line ends made "\n", a fence around the whole reply dropped, trimmed, and
// one final "\n".
QString clean(const QString &reply);
// Nothing when the cleaned reply may replace the note, else why not.
std::optional<QString> validate(const QString &original, const QString &formatted);

// The distinct link and image targets and bare web addresses of a text.
QStringList references(const QString &text);
// The references of original that formatted lacks, in original's order.
QStringList missingReferences(const QString &original, const QString &formatted);

} // namespace NoteFormatter
} // namespace halvero
