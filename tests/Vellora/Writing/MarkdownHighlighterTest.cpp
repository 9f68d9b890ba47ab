/*
 * Checks how single Markdown lines are styled and whether a document restyled after an edit ends
 * up the same as one styled from scratch. The table-driven tests call styleLine directly and
 * compare either the style at one index or the fence state passed on to the next line. The
 * document tests build a Styled, change its text through a cursor and compare it with a second
 * Styled made from the resulting text. The remaining tests cover paragraph spacing, the switch
 * between light and dark, and the helpers the comparisons rest on: the difference message, the
 * line ranges and the random draw.
 */
#include "App/Developer/EditorSelfTest.h"
#include "Writing/MarkdownHighlighter.h"
#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

using namespace Qt::StringLiterals;
using namespace vellora;

namespace {

using Style = MarkdownHighlighter::Style;

// A style as a few words: size, weight, then italic, colour, underline and
// strike, e.g. "h1 b faint" or "body n i label".
QString summary(const Style &s)
{
    // Indexed by the numeric value of the colour, so the words must stay in the order of that
    // enumeration.
    static const char *const colours[] = {"label", "secondary", "faint", "pink", "accent"};
    // Sizes 0 and 1 are body and mono; from 2 on the heading level is one less, so 2 gives "h1"
    // and 7 gives "h6".
    QString size = s.size == 0 ? u"body"_s : s.size == 1 ? u"mono"_s : u"h"_s + QString::number(s.size - 1);
    QString out = size + (s.weight == 2 ? u" b"_s : s.weight == 1 ? u" sb"_s : u" n"_s);
    if (s.italic)
        out += u" i"_s;
    out += u' ' + QLatin1String(colours[int(s.colour)]);
    if (s.underline)
        out += u" u"_s;
    if (s.strike)
        out += u" s"_s;
    return out;
}

// A document as the editor holds it, styled by a highlighter.
struct Styled {
    QTextDocument document;
    // Declared after the document because its initialiser takes the document's address; members
    // are built in this order and destroyed in reverse, so the highlighter goes first.
    MarkdownHighlighter highlighter{&document};
    explicit Styled(const QString &text)
    {
        // Called for its side effect: the document creates its layout on first request, so one
        // exists before the text is set.
        document.documentLayout();
        MarkdownHighlighter::setSource(document, text);
    }
    // Describes the style at a position in the document, as text that can be compared.
    QString at(int position) const { return EditorSelfTest::describeAt(document, position); }
};

} // namespace

// QTest runs the private slots in order and calls a test once for each row of the slot with the
// same name plus "_data".
class MarkdownHighlighterTest : public QObject {
    Q_OBJECT

private slots:
    void lineStyles_data();
    void lineStyles();
    void fenceState_data();
    void fenceState();
    void editsEqualAFullPass_data();
    void editsEqualAFullPass();
    void randomEditsEqualAFullPass();
    void paragraphFormatReachesNewLines();
    void appearanceChangeRestyles();
    void differenceNamesPositionAndLine();
    void lineRanges_data();
    void lineRanges();
    void unbiasedDraw();
};

// A row holds a line, whether it starts inside a fence, an index into it and the expected summary
// at that index. Indices count from 0 and include the marks, so in "###### x" the x is at 7.
void MarkdownHighlighterTest::lineStyles_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("inFence");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");

    QTest::newRow("h1 text") << u"# Title"_s << false << 3 << u"h1 b label"_s;
    QTest::newRow("h1 mark") << u"# Title"_s << false << 0 << u"h1 b faint"_s;
    QTest::newRow("h6") << u"###### x"_s << false << 7 << u"h6 b label"_s;
    // Six hashes are the limit: with seven the line is plain body text, hashes included in the
    // count up to the x at 8.
    QTest::newRow("seven hashes") << u"####### x"_s << false << 8 << u"body n label"_s;
    QTest::newRow("no space") << u"#Title"_s << false << 2 << u"body n label"_s;
    QTest::newRow("indented heading") << u"  # x"_s << false << 4 << u"body n label"_s;
    // Index 7 is the b between the stars. It keeps the heading's size but takes weight sb, the
    // same weight bold text has in a quote.
    QTest::newRow("bold in heading keeps size") << u"## a **b**"_s << false << 7 << u"h2 sb label"_s;
    // Index 3 is the second star. Inside a fence it is ordinary code text, not a faint mark.
    QTest::newRow("code line") << u"a **b** c"_s << true << 3 << u"mono n label"_s;
    // Index 4 is in the language name, which is as faint as the backticks before it.
    QTest::newRow("fence line") << u"```js"_s << false << 4 << u"mono n faint"_s;
    QTest::newRow("tilde fence") << u"~~~"_s << true << 1 << u"mono n faint"_s;
    QTest::newRow("tab-indented fence") << u"\t```"_s << false << 2 << u"mono n faint"_s;
    QTest::newRow("rule dashes") << u"---"_s << false << 1 << u"body n faint"_s;
    QTest::newRow("rule stars") << u"* * *"_s << false << 4 << u"body n faint"_s;
    QTest::newRow("rule underscores") << u"___"_s << false << 0 << u"body n faint"_s;
    QTest::newRow("rule spaced") << u"- - -"_s << false << 2 << u"body n faint"_s;
    // A rule needs three dashes. With two, the first is a faint list marker and the second, at
    // index 2, is the item's text.
    QTest::newRow("two dashes: list marker") << u"- -"_s << false << 0 << u"body n faint"_s;
    QTest::newRow("two dashes: item text") << u"- -"_s << false << 2 << u"body n label"_s;
    QTest::newRow("quote text") << u"> quoted **bold**"_s << false << 3 << u"body n secondary"_s;
    QTest::newRow("quote mark") << u"> quoted **bold**"_s << false << 0 << u"body n faint"_s;
    QTest::newRow("quote bold") << u"> quoted **bold**"_s << false << 12 << u"body sb secondary"_s;
    QTest::newRow("done task box") << u"- [x] done item"_s << false << 3 << u"body n faint"_s;
    QTest::newRow("done task text") << u"- [x] done item"_s << false << 7 << u"body n secondary s"_s;
    QTest::newRow("open task text") << u"- [ ] open item"_s << false << 7 << u"body n label"_s;
    // The box need not follow the bullet directly: text after a later [x] is struck through as
    // well.
    QTest::newRow("[x] later in a bullet") << u"- a [x] b"_s << false << 8 << u"body n secondary s"_s;
    QTest::newRow("image line") << u"![alt](assets/a.png)"_s << false << 3 << u"body n faint"_s;
    QTest::newRow("link text") << u"see [site](notes/a.md)"_s << false << 6 << u"body n accent u"_s;
    QTest::newRow("link bracket") << u"see [site](notes/a.md)"_s << false << 4 << u"body n faint"_s;
    QTest::newRow("link target") << u"see [site](notes/a.md)"_s << false << 14 << u"body n faint"_s;
    // Code wins over bold: the x keeps normal weight and the code colour although it stands
    // between double stars.
    QTest::newRow("bold inside code") << u"`**x**`"_s << false << 3 << u"mono n pink"_s;
    QTest::newRow("code in heading") << u"# `x`"_s << false << 3 << u"mono n pink"_s;
    // The bold span opens with the stars at 0 and 1 and closes with those at 7 and 8. The star at
    // 2 is therefore bold content, and the one at 9 is left over as plain text.
    QTest::newRow("three stars: inner star") << u"***word***"_s << false << 2 << u"body sb label"_s;
    QTest::newRow("three stars: last star") << u"***word***"_s << false << 9 << u"body n label"_s;
    // Marks between letters or digits do not start italics, so names such as a_b_c and products
    // such as 2*3*4 stay plain.
    QTest::newRow("underscores in a word") << u"a_b_c"_s << false << 2 << u"body n label"_s;
    QTest::newRow("stars between digits") << u"2*3*4"_s << false << 2 << u"body n label"_s;
    QTest::newRow("italic underscores") << u"和 _斜_"_s << false << 3 << u"body n i label"_s;
    QTest::newRow("strike") << u"a ~~b~~"_s << false << 4 << u"body n secondary s"_s;
    QTest::newRow("strike marks") << u"a ~~b~~"_s << false << 2 << u"body n faint"_s;
}

void MarkdownHighlighterTest::lineStyles()
{
    QFETCH(QString, line);
    QFETCH(bool, inFence);
    QFETCH(int, position);
    QFETCH(QString, expected);
    const auto styles = MarkdownHighlighter::styleLine(line, inFence).first;
    // There must be one style per UTF-16 unit of the line. A mismatch ends the test here, before
    // the list is indexed.
    QCOMPARE(styles.size(), line.size());
    QCOMPARE(summary(styles.at(position)), expected);
}

void MarkdownHighlighterTest::fenceState_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("inFence");
    QTest::addColumn<bool>("after");
    QTest::newRow("backticks open") << u"```"_s << false << true;
    // The state is a single bool that does not say which kind of fence was opened, so tildes also
    // close a block begun with backticks.
    QTest::newRow("tildes close") << u"~~~"_s << true << false;
    QTest::newRow("tab before backticks") << u"\t```"_s << false << true;
    // The ideographic space U+3000 counts as indentation before a fence, like a tab.
    QTest::newRow("wide space before tildes") << u"\u3000~~~"_s << false << true;
    QTest::newRow("text keeps inside") << u"x"_s << true << true;
    QTest::newRow("two backticks") << u"``"_s << false << false;
}

void MarkdownHighlighterTest::fenceState()
{
    QFETCH(QString, line);
    QFETCH(bool, inFence);
    QFETCH(bool, after);
    QCOMPARE(MarkdownHighlighter::styleLine(line, inFence).second, after);
}

// A row replaces some characters at a position. Most rows add or break a fence line, which changes
// the state, and so the styles, of lines the edit itself does not touch.
void MarkdownHighlighterTest::editsEqualAFullPass_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");

    const QString note = u"# T\n**b** x\n\t```\n*c*\n\t```\n> q\n- [x] d"_s;
    // The new fence turns the lines below it into code until the first tabbed fence, which now
    // closes instead of opening. *c* is then outside, and the second tabbed fence opens a block
    // over the last two lines.
    QTest::newRow("tildes typed above text") << note << 0 << 0 << u"~~~\n"_s;
    QTest::newRow("tab fence opened") << u"a\n**b**\n\t```"_s << 0 << 1 << u"\t```"_s;
    // In note, positions 0 to 3 hold the first line and its line feed, 4 to 11 the second, and 12
    // the tab. Position 13 is the first backtick; without it two remain and the line is no longer
    // a fence.
    QTest::newRow("backtick of a tab fence deleted") << note << 13 << 1 << QString();
    // Positions 21 to 25 are the tab, three backticks and the line feed, so the quote and the task
    // fall inside the block that stays open.
    QTest::newRow("closing fence removed") << note << 21 << 5 << QString();
    QTest::newRow("fence typed at the end") << u"**a**\n*b*"_s << 9 << 0 << u"\n```"_s;
    // Removing the line feed at 2 joins two and one backticks into "```x", which opens a fence
    // above **y**.
    QTest::newRow("line joined into a fence") << u"``\n`x\n**y**"_s << 2 << 1 << QString();
    QTest::newRow("empty line emptied") << u"a\n\n**b**"_s << 2 << 0 << u"x"_s;
}

void MarkdownHighlighterTest::editsEqualAFullPass()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);

    Styled edited(text);
    QTextCursor cursor(&edited.document);
    cursor.setPosition(position);
    // Keeping the anchor selects the removed characters, and insertText replaces the selection; an
    // empty string just deletes it.
    cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
    cursor.insertText(inserted);

    // Built from the edited document's own text, so the two can differ in styling but not in
    // content.
    const Styled fresh(edited.document.toPlainText());
    const auto difference = EditorSelfTest::firstDifference(edited.document, fresh.document);
    // With no difference the message falls back to an empty string, so the empty optional is not
    // dereferenced.
    QVERIFY2(!difference, qPrintable(difference.value_or(QString())));
}

void MarkdownHighlighterTest::randomEditsEqualAFullPass()
{
    // Both fence kinds, indented with spaces, a tab and a wide space, among
    // lines whose styles depend on being inside or outside a fence.
    const QStringList samples = {u"# 标题 **粗**"_s, u"正文 **粗** `码` *斜* ~~删~~"_s, u"```"_s, u"~~~"_s,
                                 u"\t```js"_s,       u"  ~~~"_s,                      u"\u3000```"_s,
                                 u"- [x] 完成"_s,    u"> 引用 *斜*"_s,                QString(),
                                 u"let a = 1 * 2 * 3"_s, u"a_b_c 和 _斜_"_s};
    // The fixed seed gives the same edits on each run, so a failure can be repeated.
    QRandomGenerator generator(26);
    const auto random = [&generator](quint64 n) {
        return EditorSelfTest::below(n, [&generator] { return generator.generate64(); });
    };
    QStringList printed;
    // Lines reported by the comparison are collected and become the failure message.
    const int differing = EditorSelfTest::compareEdits(samples, 40, 300, random,
                                                       [&printed](const QString &line) { printed << line; });
    QVERIFY2(differing == 0, qPrintable(printed.join(u'\n')));
}

void MarkdownHighlighterTest::paragraphFormatReachesNewLines()
{
    // Both \r\n and a lone \r must end a line exactly once, giving three paragraphs.
    Styled styled(u"a\r\nb\rc"_s);
    QCOMPARE(styled.document.toPlainText(), u"a\nb\nc"_s);
    // Loading the text must not leave an undo step, or undoing could take the whole text away.
    QVERIFY(!styled.document.isUndoAvailable());
    QTextCursor cursor(&styled.document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u"\nd\ne"_s);
    // Adds an empty sixth paragraph after a to e, so both ways of making a paragraph, by inserted
    // line feed and by insertBlock, are covered by the loop.
    cursor.insertBlock();
    for (QTextBlock block = styled.document.begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.blockFormat().lineHeight(), MarkdownHighlighter::lineSpacing);
        QCOMPARE(block.blockFormat().bottomMargin(), MarkdownHighlighter::paragraphSpacing);
    }
    QCOMPARE(styled.document.rootFrame()->frameFormat().topMargin(), MarkdownHighlighter::verticalInset);
}

void MarkdownHighlighterTest::appearanceChangeRestyles()
{
    Appearance::setOverride(false);
    Styled styled(u"# a"_s);
    const QString light = styled.at(2);
    // The text is not touched between the two readings, so a changed style can come only from the
    // change of appearance.
    Appearance::setOverride(true);
    const QString dark = styled.at(2);
    // Reset before the checks: a failing QVERIFY returns at once and would leave the override set
    // for later tests.
    Appearance::setOverride(std::nullopt);
    QVERIFY(light != dark);
    QVERIFY2(dark.contains(Theme::text().dark.name(QColor::HexArgb)), qPrintable(dark));
}

void MarkdownHighlighterTest::differenceNamesPositionAndLine()
{
    const Styled edited(u"a\n*b*"_s);
    const Styled fresh(u"a\n-b-"_s);
    const auto difference = EditorSelfTest::firstDifference(edited.document, fresh.document);
    QVERIFY(difference);
    // Position 2 is the first star of *b*, a faint mark in one document and a plain dash in the
    // other. The message quotes the line from the first argument.
    QVERIFY2(difference->startsWith(u"位置 2（行“*b*”）局部="_s), qPrintable(*difference));
    QVERIFY(difference->contains(u" 整篇="_s));
    QVERIFY(!EditorSelfTest::firstDifference(edited.document, edited.document));
}

// Ranges are pairs of start and length, without the line feed. A trailing line feed yields one
// more, empty line, so "ab\n" ends with {3, 0}, and empty text still has one line.
void MarkdownHighlighterTest::lineRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<std::pair<int, int>>>("expected");
    using Ranges = QList<std::pair<int, int>>;
    QTest::newRow("empty") << QString() << Ranges{{0, 0}};
    QTest::newRow("one line") << u"ab"_s << Ranges{{0, 2}};
    QTest::newRow("trailing line feed") << u"ab\n"_s << Ranges{{0, 2}, {3, 0}};
    QTest::newRow("empty middle") << u"a\n\nbc"_s << Ranges{{0, 1}, {2, 0}, {3, 2}};
}

void MarkdownHighlighterTest::lineRanges()
{
    QFETCH(QString, text);
    using Ranges = QList<std::pair<int, int>>;
    // The alias is needed because the comma inside std::pair<int, int> would split the macro's
    // arguments.
    QFETCH(Ranges, expected);
    QCOMPARE(EditorSelfTest::lineRangesOf(text), expected);
}

void MarkdownHighlighterTest::unbiasedDraw()
{
    // 0.75 * 2^64 * 10 = 7.5 * 2^64: the high word is the draw.
    QCOMPARE(EditorSelfTest::below(10, [] { return quint64(3) << 62; }), quint64(7));
    // Below 3 the low word 0 lies in the biased remainder (2^64 mod 3 = 1), so
    // a second word is drawn.
    QList<quint64> words = {0, quint64(1) << 63};
    // The first word, 0, is rejected. The second gives 3 * 2^63 = 1.5 * 2^64, whose high word is
    // 1.
    QCOMPARE(EditorSelfTest::below(3, [&words] { return words.takeFirst(); }), quint64(1));
    // Shows that the rejected word was really consumed and a second one drawn.
    QVERIFY(words.isEmpty());
}

// The .moc file has to be included after the class, because the class is declared in this source
// file and not in a header.
QTEST_MAIN(MarkdownHighlighterTest)
#include "MarkdownHighlighterTest.moc"
