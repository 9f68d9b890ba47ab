/*
 * Sorts Markdown source lines into block kinds and works out what a new line should start with.
 * block() judges one line by tests in a fixed order where the first hit wins; blocks() adds the
 * one thing carried from line to line, whether a fence is open. continuation() calls block() and
 * cuts the line by the indent and marker lengths it returns, so those must keep matching the
 * patterns.
 */
#include "markdown/LiveMarkdown.h"

#include "markdown/MarkdownLines.h"
#include "text/RegexCache.h"
#include "text/Text.h"

using namespace Qt::StringLiterals;

namespace halvero::LiveMarkdown {

namespace {

// Spaces may stand between the marks, but the marks must be alike: "- - -" passes, "-*-" and "--"
// do not.
bool isRuleLine(QStringView trimmed)
{
    if (trimmed.isEmpty())
        return false;
    const char16_t first = trimmed.front().unicode();
    if (first != u'-' && first != u'*' && first != u'_')
        return false;
    int count = 0;
    for (QChar c : trimmed) {
        if (c.unicode() == first)
            ++count;
        else if (c.unicode() != u' ')
            return false;
    }
    return count >= 3;
}

bool isFenceLine(QStringView trimmed)
{
    return MDLine::startsWith(trimmed, u"```") || MDLine::startsWith(trimmed, u"~~~");
}

} // namespace

Block block(QStringView line)
{
    const QStringView trimmed = Text::trimmingWhitespace(line);
    if (trimmed.isEmpty())
        return Block::blank();

    // Counted on the untrimmed line, so an indented "#" is no heading. "## Title" gives level 2
    // and marker 3; seven hashes or a missing space fall through to the later tests.
    int hashes = 0;
    while (MDLine::startsWith(line, u"#", hashes))
        ++hashes;
    if (hashes >= 1 && hashes <= 6 && MDLine::startsWith(line, u" ", hashes))
        return Block::heading(hashes, hashes + 1);

    // Must come before the bullet test, whose pattern would also accept "* * *".
    if (isRuleLine(trimmed))
        return Block::rule();

    if (MDLine::startsWith(line, u">"))
        return Block::quote(MDLine::startsWith(line, u"> ") ? 2 : 1);

    if (trimmed.startsWith(u"![")) { // the pattern's own start, to skip the search on other lines
        static const QString image = uR"re(^!\[([^\]]*)\]\(\s*<?([^)>]+?)>?\s*\)$)re"_s;
        if (const auto m = Regex::firstMatch(image, trimmed.toString()))
            return Block::image(m->text(1).value_or(QString()), m->text(2).value_or(QString()));
    }

    if (trimmed.size() > 1 && MDLine::startsWith(trimmed, u"|") && trimmed.endsWith(u'|'))
        return Block::table();

    qsizetype indent = 0;
    while (indent < line.size() && (line[indent].unicode() == u' ' || line[indent].unicode() == u'\t'))
        ++indent;
    const QString rest = line.sliced(indent).toString();
    // The match counts from rest, so the item's text starts at indent + marker: two spaces and "-
    // [x] a" give indent 2 and marker 6, text at 8. Without a box, task stays unset, which is not
    // the same as false.
    if (const auto m = Regex::firstMatch(uR"re(^([-*+]) (\[([ xX])\] )?)re"_s, rest)) {
        std::optional<bool> task;
        if (m->text(2).value_or(QString()).size() > 0)
            task = m->text(3)->toLower() == u"x"_s;
        return Block::bullet(int(indent), int(m->end()), task);
    }
    // Ten digits or more do not match, which keeps the number within an int.
    if (const auto m = Regex::firstMatch(uR"re(^(\d{1,9})[.)] )re"_s, rest)) {
        bool ok = false;
        const int number = m->text(1)->toInt(&ok);
        return Block::ordered(int(indent), int(m->end()), ok ? number : 1);
    }
    return Block::paragraph();
}

QList<Block> blocks(const QStringList &lines)
{
    QList<Block> out;
    out.reserve(lines.size());
    bool inFence = false;
    for (const QString &line : lines) {
        const QStringView trimmed = Text::trimmingWhitespace(QStringView(line));
        if (isFenceLine(trimmed)) {
            out.append(Block::fence(inFence ? QString() : Text::trimmingWhitespace(trimmed.sliced(3)).toString()));
            inFence = !inFence;
        } else {
            // With no closing fence, every line to the end counts as code.
            out.append(inFence ? Block::code() : block(line));
        }
    }
    return out;
}

std::optional<std::optional<QString>> continuation(const QString &line)
{
    const Block kind = block(line);
    const auto after = [&](qsizetype units) {
        return Text::trimmingWhitespace(QStringView(line).sliced(std::min(units, line.size())));
    };
    if (const auto *quote = std::get_if<Block::Quote>(&kind.value)) {
        if (after(quote->marker).isEmpty())
            return std::optional<QString>();
        return std::optional<QString>(u"> "_s);
    }
    if (const auto *ordered = std::get_if<Block::Ordered>(&kind.value)) {
        if (after(ordered->indent + ordered->marker).isEmpty())
            return std::optional<QString>();
        // The marker ends in delimiter and space, so the delimiter sits two before its end: "9) x"
        // has marker 3 and the delimiter at 1, and the next prefix is "10) ".
        const QChar delimiter = line.at(ordered->indent + ordered->marker - 2);
        return std::optional<QString>(line.left(ordered->indent) + QString::number(qint64(ordered->number) + 1)
                                      + delimiter + u' ');
    }
    if (const auto *bullet = std::get_if<Block::Bullet>(&kind.value)) {
        const qsizetype end = bullet->indent + bullet->marker;
        if (end >= line.size() || after(end).isEmpty())
            return std::optional<QString>();
        // The new item keeps the indent and the bullet sign; a task starts unticked even after a
        // ticked one.
        return std::optional<QString>(line.left(bullet->indent) + line.at(bullet->indent) + u' '
                                      + (bullet->task ? u"[ ] "_s : QString()));
    }
    return std::nullopt;
}

std::optional<QStringList> firstMatch(const QString &pattern, const QString &text)
{
    const auto match = Regex::firstMatch(pattern, text);
    if (!match)
        return std::nullopt;
    QStringList out;
    out.reserve(match->groups.size());
    // A group that took no part still fills its place, so later groups keep their positions in the
    // list.
    for (const auto &group : match->groups)
        out.append(group ? group->text : QString());
    return out;
}

std::shared_ptr<const CompiledRegex> regex(const QString &pattern)
{
    return RegexCache::shared().pattern(pattern);
}

} // namespace halvero::LiveMarkdown
