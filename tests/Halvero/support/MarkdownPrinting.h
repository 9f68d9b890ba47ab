/*
 * Gives QDebug a readable form for Markdown values, so that a failed comparison shows contents.
 * The plain structs print their fields in one line, while the two block types visit their variant
 * and print the alternative it holds. Each operator sits in the namespace of the type it prints,
 * where argument-dependent lookup finds it from inside Qt's templates. Each also saves the
 * stream's state first, so its spacing and quoting changes end with it.
 */
#pragma once

// Lets QCOMPARE print Markdown blocks and line classes when a comparison
// fails.
#include <QDebug>

#include "markdown/LiveMarkdown.h"
#include "markdown/Markdown.h"
#include "markdown/MarkdownLines.h"
#include "TestPrinting.h"

namespace halvero {

inline QDebug operator<<(QDebug debug, MDAlign align)
{
    QDebugStateSaver saver(debug);
    // The enum's value is the index, so the names must follow the enumerators' order, one for
    // each: value 1 prints center.
    const char *names[] = {"left", "center", "right"};
    return debug.noquote() << names[int(align)];
}

inline QDebug operator<<(QDebug debug, const MDListItem &item)
{
    QDebugStateSaver saver(debug);
    // Just the spacing is turned off. QString values are still quoted, which keeps empty text and
    // trailing blanks visible in a failure message.
    return debug.nospace() << "item(level " << item.level << ", " << (item.ordered ? "ordered " : "bullet ")
                           << item.number << ", task " << item.task << ", " << item.text << ", line "
                           << item.line << ")";
}

inline QDebug operator<<(QDebug debug, const MDBlock &block)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    std::visit(
        [&](const auto &b) {
            using T = std::decay_t<decltype(b)>;
            // The test has to be if constexpr: each branch names members that other alternatives
            // lack, and a plain if would have to compile them all for every type. Whatever no
            // branch names falls through to "rule", so a new alternative needs its own branch to
            // be told apart.
            if constexpr (std::is_same_v<T, MDBlock::Heading>)
                debug << "heading(" << b.level << ", " << b.text << ")";
            else if constexpr (std::is_same_v<T, MDBlock::Paragraph>)
                debug << "paragraph(" << b.text << ")";
            else if constexpr (std::is_same_v<T, MDBlock::List>)
                debug << "list" << b.items;
            else if constexpr (std::is_same_v<T, MDBlock::Quote>)
                debug << "quote" << b.blocks;
            else if constexpr (std::is_same_v<T, MDBlock::Code>)
                debug << "code(" << b.lang << ", " << b.text << ")";
            else if constexpr (std::is_same_v<T, MDBlock::Table>)
                debug << "table(" << b.header << ", " << b.align << ", " << b.rows << ")";
            else if constexpr (std::is_same_v<T, MDBlock::Image>)
                debug << "image(" << b.alt << ", " << b.src << ")";
            else
                debug << "rule";
        },
        block.value);
    return debug;
}

namespace MDLine {

inline QDebug operator<<(QDebug debug, const ListMarker &m)
{
    QDebugStateSaver saver(debug);
    // The prefix length is printed beside the text, so two markers with equal text but a different
    // cut still look different.
    return debug.nospace() << "marker(indent " << m.indent << ", " << (m.ordered ? "ordered " : "bullet ")
                           << m.number << ", " << m.text << ", prefix " << m.prefixLength << ")";
}

inline QDebug operator<<(QDebug debug, const Fence &f)
{
    QDebugStateSaver saver(debug);
    return debug.nospace() << "fence(" << f.marker << ", " << f.lang << ")";
}

inline QDebug operator<<(QDebug debug, const ImageRef &i)
{
    QDebugStateSaver saver(debug);
    return debug.nospace() << "image(" << i.alt << ", " << i.src << ")";
}

} // namespace MDLine

namespace LiveMarkdown {

inline QDebug operator<<(QDebug debug, const Block &block)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    // The same scheme as for MDBlock, but here the last branch stands for a table, and the rule
    // has a branch of its own. Alternatives printed as a bare word show their kind and none of
    // their fields.
    std::visit(
        [&](const auto &b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, Block::Heading>)
                debug << "heading(" << b.level << ", " << b.marker << ")";
            else if constexpr (std::is_same_v<T, Block::Bullet>)
                debug << "bullet(" << b.indent << ", " << b.marker << ", " << b.task << ")";
            else if constexpr (std::is_same_v<T, Block::Ordered>)
                debug << "ordered(" << b.indent << ", " << b.marker << ", " << b.number << ")";
            else if constexpr (std::is_same_v<T, Block::Quote>)
                debug << "quote(" << b.marker << ")";
            else if constexpr (std::is_same_v<T, Block::Fence>)
                debug << "fence(" << b.lang << ")";
            else if constexpr (std::is_same_v<T, Block::Image>)
                debug << "image(" << b.alt << ", " << b.src << ")";
            else if constexpr (std::is_same_v<T, Block::Paragraph>)
                debug << "paragraph";
            else if constexpr (std::is_same_v<T, Block::Blank>)
                debug << "blank";
            else if constexpr (std::is_same_v<T, Block::Code>)
                debug << "code";
            else if constexpr (std::is_same_v<T, Block::Rule>)
                debug << "rule";
            else
                debug << "table";
        },
        block.value);
    return debug;
}

} // namespace LiveMarkdown
} // namespace halvero
