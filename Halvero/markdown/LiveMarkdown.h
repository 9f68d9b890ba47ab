#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <variant>

namespace halvero {

class CompiledRegex;

// Line rules for editing Markdown as source text, one editor line at a time.
// indent and marker are UTF-16 units, the text view's own units, so callers
// cut lines and build ranges with them directly.
namespace LiveMarkdown {

struct Block {
    struct Heading {
        int level = 1;
        int marker = 2; // the "#" run and its space
        bool operator==(const Heading &) const = default;
    };
    struct Bullet {
        int indent = 0;
        int marker = 2; // bullet, space and, when present, the box and its space
        std::optional<bool> task;
        bool operator==(const Bullet &) const = default;
    };
    struct Ordered {
        int indent = 0;
        int marker = 3; // digits, delimiter and space
        int number = 1;
        bool operator==(const Ordered &) const = default;
    };
    struct Quote {
        int marker = 1;
        bool operator==(const Quote &) const = default;
    };
    struct Fence {
        QString lang; // only on an opening fence
        bool operator==(const Fence &) const = default;
    };
    struct Image {
        QString alt;
        QString src;
        bool operator==(const Image &) const = default;
    };
    struct Paragraph {
        bool operator==(const Paragraph &) const = default;
    };
    struct Blank {
        bool operator==(const Blank &) const = default;
    };
    struct Code {
        bool operator==(const Code &) const = default;
    };
    struct Rule {
        bool operator==(const Rule &) const = default;
    };
    struct Table {
        bool operator==(const Table &) const = default;
    };

    std::variant<Heading, Bullet, Ordered, Quote, Fence, Image, Paragraph, Blank, Code, Rule, Table> value;

    static Block heading(int level, int marker) { return {Heading{level, marker}}; }
    static Block bullet(int indent, int marker, std::optional<bool> task) { return {Bullet{indent, marker, task}}; }
    static Block ordered(int indent, int marker, int number) { return {Ordered{indent, marker, number}}; }
    static Block quote(int marker) { return {Quote{marker}}; }
    static Block fence(QString lang) { return {Fence{std::move(lang)}}; }
    static Block image(QString alt, QString src) { return {Image{std::move(alt), std::move(src)}}; }
    static Block paragraph() { return {Paragraph{}}; }
    static Block blank() { return {Blank{}}; }
    static Block code() { return {Code{}}; }
    static Block rule() { return {Rule{}}; }
    static Block table() { return {Table{}}; }

    bool operator==(const Block &) const = default;
};

// One line, fences aside: never fence or code.
Block block(QStringView line);
// One class per line of a document, tracking fences.
QList<Block> blocks(const QStringList &lines);

// What Return does on this line: nullopt when the line is no list item or
// quote (a plain line break); an empty inner value when the item or quote has
// nothing after its marker (the caller clears the line); else the prefix to
// insert after the new line break.
std::optional<std::optional<QString>> continuation(const QString &line);

// The whole match followed by every group ("" for a group that took no
// part); nullopt for no match or a pattern that does not compile.
std::optional<QStringList> firstMatch(const QString &pattern, const QString &text);
// The compiled pattern from the process-wide cache; nullptr when it does not
// compile. One pattern always gives the same object.
std::shared_ptr<const CompiledRegex> regex(const QString &pattern);

} // namespace LiveMarkdown
} // namespace halvero
