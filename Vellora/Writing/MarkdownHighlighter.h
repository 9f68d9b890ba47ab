#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QStringView>
#include <QSyntaxHighlighter>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <array>
#include <memory>
#include <optional>

namespace vellora {

// Styles Markdown source in place while it is edited: marks stay visible but
// dimmed, the text itself is never changed.
//
// A line's styles depend only on its own text and on whether it lies inside
// a code fence. That flag is the block state, so when an edit opens or closes
// a fence Qt carries the restyle down the lines below until the states agree
// again; restyling the edited lines alone therefore always equals a full pass.
class MarkdownHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    // Sizes in points (one point is one logical pixel).
    static constexpr double bodySize = 14;
    static constexpr double monoSize = 12.5;
    static constexpr double lineSpacing = 5;
    static constexpr double paragraphSpacing = 2;
    // The text's inset above and below; none at the sides.
    static constexpr double verticalInset = 16;

    // Block states.
    enum State { OutsideFence = 0, InsideFence = 1 };

    // How a character is coloured; resolved for the current look when drawn.
    enum class Colour : quint8 { Label, Secondary, Tertiary, Pink, Accent };

    // Everything the highlighter decides about one UTF-16 unit.
    struct Style {
        quint8 size = 0;   // 0 body, 1 mono, 2 + level - 1 heading
        quint8 weight = 0; // 0 normal, 1 semibold, 2 bold
        Colour colour = Colour::Label;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        bool operator==(const Style &) const = default;
        quint32 key() const;
    };

    explicit MarkdownHighlighter(QTextDocument *document);
    ~MarkdownHighlighter() override;

    static QFont bodyFont();
    static QFont monoFont();
    static double headingSize(int level);
    // The block format of every line: line spacing and paragraph spacing.
    static QTextBlockFormat paragraph();
    // The character format of plain body text.
    static QTextCharFormat baseFormat();

    // The one fence test: the line, trimmed of white space at both ends,
    // begins with three backticks or three tildes.
    static bool isFence(QStringView line);

    // Gives the document the editor's default font, margins and paragraph
    // format, then replaces its text (line ends of any kind become lines)
    // without an undo step.
    static void prepare(QTextDocument &document);
    static void setSource(QTextDocument &document, const QString &text);

    // The styles of one line, given whether it starts inside a fence; the
    // second member is whether the next line starts inside one.
    static std::pair<QList<Style>, bool> styleLine(const QString &line, bool inFence);

    // The format a style is drawn with in the given look.
    static QTextCharFormat format(const Style &style, bool dark);

    // Restyles the whole text now.
    void needsFull() { rehighlight(); }
    // Restyles the lines that meet [from, from + length), or everything with
    // none; lines below follow when a fence state changes.
    void apply(std::optional<std::pair<int, int>> dirty);

protected:
    void highlightBlock(const QString &text) override;

private:
    QHash<quint32, QTextCharFormat> m_formats; // for the look they were made in
    bool m_formatsDark = false;
};

} // namespace vellora
