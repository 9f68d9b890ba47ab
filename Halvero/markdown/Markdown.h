#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <variant>

namespace halvero {

enum class MDAlign { left, center, right };

inline size_t qHash(MDAlign align, size_t seed = 0) noexcept
{
    return ::qHash(int(align), seed);
}

struct MDListItem {
    int level = 0;    // nesting depth, 0 for the outermost items
    bool ordered = false;
    int number = 0;   // as written; 0 for bullets
    std::optional<bool> task; // no box / "[ ]" / "[x]"
    QString text;     // continuation lines follow after "\n"
    int line = 0;     // line index of the marker line in the whole text
    bool operator==(const MDListItem &) const = default;
};

// One block of a note as the renderer and the PDF export draw it. Inline
// marks stay in the texts.
struct MDBlock {
    struct Heading {
        int level = 1;
        QString text;
        bool operator==(const Heading &) const = default;
    };
    struct Paragraph {
        QString text;
        bool operator==(const Paragraph &) const = default;
    };
    struct List {
        QList<MDListItem> items;
        bool operator==(const List &) const = default;
    };
    struct Quote {
        QList<MDBlock> blocks;
        bool operator==(const Quote &other) const;
    };
    struct Code {
        QString lang;
        QString text;
        bool operator==(const Code &) const = default;
    };
    // align and every row have as many entries as header.
    struct Table {
        QStringList header;
        QList<MDAlign> align;
        QList<QStringList> rows;
        bool operator==(const Table &) const = default;
    };
    struct Image {
        QString alt;
        QString src;
        bool operator==(const Image &) const = default;
    };
    struct Rule {
        bool operator==(const Rule &) const = default;
    };

    std::variant<Heading, Paragraph, List, Quote, Code, Table, Image, Rule> value;

    static MDBlock heading(int level, QString text) { return {Heading{level, std::move(text)}}; }
    static MDBlock paragraph(QString text) { return {Paragraph{std::move(text)}}; }
    static MDBlock list(QList<MDListItem> items) { return {List{std::move(items)}}; }
    static MDBlock quote(QList<MDBlock> blocks);
    static MDBlock code(QString lang, QString text) { return {Code{std::move(lang), std::move(text)}}; }
    static MDBlock table(QStringList header, QList<MDAlign> align, QList<QStringList> rows)
    {
        return {Table{std::move(header), std::move(align), std::move(rows)}};
    }
    static MDBlock image(QString alt, QString src) { return {Image{std::move(alt), std::move(src)}}; }
    static MDBlock rule() { return {Rule{}}; }

    bool operator==(const MDBlock &) const = default;
};

// The note reader: a fixed set of line-based constructs, never an error.
namespace Markdown {

// One line of a text with its index in the whole text. The view must outlive
// the parse; quotes pass on views of the same lines with the marker cut off.
struct Line {
    int index = 0;
    QStringView text;
};

struct ListParse {
    QList<MDListItem> items;
    int next = 0; // where the block parser goes on
};

// "\r\n", then "\r", become "\n".
QString normalize(const QString &text);

QList<MDBlock> parse(const QString &text);
QList<MDBlock> parse(const QList<Line> &lines);
ListParse parseList(const QList<Line> &lines, int from);

} // namespace Markdown
} // namespace halvero
