#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace halvero {

// One stretch of text with the inline marks that apply to all of it.
struct InlineRun {
    QString text;
    bool emphasis = false;
    bool strong = false;
    bool code = false;
    bool strikethrough = false;
    std::optional<QString> link; // the target as written, escapes and entities decoded

    bool operator==(const InlineRun &) const = default;
};

// The inline syntax of one block's text: code spans, backslash escapes,
// entities, emphasis by delimiter runs, "~"/"~~" strike-through, links with
// nested brackets and "<…>" targets, and autolinks. Block syntax, line
// breaks and runs of spaces stay as typed; an image keeps its alternative
// text; raw HTML stays literal. Never fails: what does not parse is text.
namespace MarkdownInline {

// Adjacent runs never carry the same marks; an empty text gives no runs.
QList<InlineRun> parse(const QString &text);

// The text of the runs without any marks.
QString plainText(const QList<InlineRun> &runs);

} // namespace MarkdownInline
} // namespace halvero
