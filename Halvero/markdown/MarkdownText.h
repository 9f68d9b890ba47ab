#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace halvero::Markdown {

struct TitleDrop {
    QString body;
    int lineOffset = 0; // lines removed before body
    bool operator==(const TitleDrop &) const = default;
};

// A plain one-line excerpt of at most `limit` characters plus "…" when cut.
QString excerpt(const QString &text, int limit);
// The first non-empty top-level heading, without inline marks.
std::optional<QString> firstHeading(const QString &text);
// Drops a leading level-1 heading that repeats the title.
TitleDrop dropTitle(const QString &text, const QString &title);
// Characters of a list line before its text, box included; nullopt for no
// list line.
std::optional<int> listPrefixLength(const QString &line);
// A link target for a file path: angle brackets when the path would break it.
QString linkPath(const QString &path);
// The targets of every image in the text, in order, duplicates included.
QStringList imageSources(const QString &text);
// The text without images, link syntax, emphasis and code marks.
QString plain(const QString &text);

// Which "[label](target)" spans replaceLinks takes: those after a "!"
// (images), every one (links, the "!" of an image left standing), or
// either, an image with its "!".
enum class LinkSpan { images, links, imagesAndLinks };
// Every span "[label](target)" of the kind, left to right and without
// overlaps, replaced by its label (or removed). The label holds no "]", the
// target no ")". Linear in the text, however many spans fail to close.
QString replaceLinks(const QString &text, LinkSpan span, bool keepLabel);

} // namespace halvero::Markdown
