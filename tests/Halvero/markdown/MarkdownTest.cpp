/*
 * Pins down how Markdown text is split into blocks and how single lines are classified. The larger
 * tables feed whole texts to the block parser and compare complete block lists, while the later
 * tests call the line helpers directly, so a failure can be traced to either layer. Small builders
 * create the expected items, whose line numbers count from zero in the whole text. Other tests
 * cover line ends, list levels and the limit on quote nesting.
 */
#include <QTest>

#include "markdown/Markdown.h"
#include "markdown/MarkdownLines.h"
#include "MarkdownPrinting.h"

using namespace halvero;
using namespace Qt::StringLiterals;

using Blocks = QList<MDBlock>;
// Lets block lists travel through the QVariant-based columns of a Qt Test table.
Q_DECLARE_METATYPE(Blocks)

namespace {

// Leaving out task means an item without a box; false is an unticked box and true a ticked one, so
// these are three distinct results.
MDListItem item(int level, const QString &text, int line, std::optional<bool> task = std::nullopt)
{
    MDListItem i;
    i.level = level;
    i.text = text;
    i.line = line;
    i.task = task;
    return i;
}

// Builds on item() at level 0. The number is the one written in the source, not a position in the
// list.
MDListItem numbered(int number, const QString &text, int line)
{
    MDListItem i = item(0, text, line);
    i.ordered = true;
    i.number = number;
    return i;
}

MDBlock paragraph(const QString &text)
{
    return MDBlock::paragraph(text);
}

} // namespace

class MarkdownTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void lineEndsKeepIndexes();
    void listLevels();
    void quoteWithOtherWhitespaceEnds();
    void deepQuotesStopNesting();

    void listMarker_data();
    void listMarker();
    void lineTests();
    void tableLines();
    void imageLines();
};

void MarkdownTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Blocks>("expected");

    QTest::newRow("empty") << u""_s << Blocks{};
    QTest::newRow("blank lines only") << u"\n  \n\t\n"_s << Blocks{};

    QTest::newRow("lone hash") << u"#"_s << Blocks{MDBlock::heading(1, u""_s)};
    QTest::newRow("closing hashes") << u"## Title ##"_s << Blocks{MDBlock::heading(2, u"Title"_s)};
    // After the opening marker only closing hashes are left, so the heading exists but its text is
    // empty.
    QTest::newRow("hashes only") << u"### ##"_s << Blocks{MDBlock::heading(3, u""_s)};
    QTest::newRow("hash inside text") << u"# a #b"_s << Blocks{MDBlock::heading(1, u"a #b"_s)};
    QTest::newRow("seven hashes") << u"####### x"_s << Blocks{paragraph(u"####### x"_s)};
    QTest::newRow("no space after hash") << u"#Title"_s << Blocks{paragraph(u"#Title"_s)};
    // A tab counts as four columns of indent, one more than a heading may have. The paragraph then
    // trims it away.
    QTest::newRow("tab-indented heading") << u"\t# x"_s << Blocks{paragraph(u"# x"_s)};

    // Four backticks are closed by three, because MDLine::fence cuts the marker to three
    // characters whatever the length of the run.
    QTest::newRow("long fence with lang") << u"````js\nlet a\n```"_s << Blocks{MDBlock::code(u"js"_s, u"let a"_s)};
    // Without a closing line the block takes everything up to the end, with indent, blank lines
    // and heading marks untouched.
    QTest::newRow("unclosed fence") << u"```\n  a\n\n# b"_s << Blocks{MDBlock::code(u""_s, u"  a\n\n# b"_s)};
    // The second fence line closes the block even though it carries a language; that word is
    // dropped and does not open a new block.
    QTest::newRow("fence closed by fence with lang")
        << u"```\na\n  ```js\nb"_s << Blocks{MDBlock::code(u""_s, u"a"_s), paragraph(u"b"_s)};
    QTest::newRow("tilde fence ignores backticks")
        << u"~~~\n```\n~~~"_s << Blocks{MDBlock::code(u""_s, u"```"_s)};

    QTest::newRow("dashes with spaces are a rule") << u"- - -"_s << Blocks{MDBlock::rule()};
    // What "- - -" means depends on context: at the start it is a rule, but inside a list the
    // marker is tried first and "- -" is left as text. "---" has no space after its first dash, so
    // it is no marker and ends the list.
    QTest::newRow("dashes after an item are an item")
        << u"- a\n- - -\n* * *\n---"_s
        << Blocks{MDBlock::list({item(0, u"a"_s, 0), item(0, u"- -"_s, 1), item(0, u"* *"_s, 2)}), MDBlock::rule()};

    // The marker needs a space after it, even when no text follows, as the next row shows.
    QTest::newRow("number alone") << u"1."_s << Blocks{paragraph(u"1."_s)};
    QTest::newRow("number and space")
        << u"1. "_s << Blocks{MDBlock::list({numbered(1, u""_s, 0)})};
    // An ordered marker takes at most nine digits.
    QTest::newRow("ten digits") << u"1234567890. x"_s << Blocks{paragraph(u"1234567890. x"_s)};
    QTest::newRow("parenthesis") << u"3) x"_s << Blocks{MDBlock::list({numbered(3, u"x"_s, 0)})};

    QTest::newRow("empty box") << u"- [ ]"_s << Blocks{MDBlock::list({item(0, u""_s, 0, false)})};
    QTest::newRow("box without space") << u"- [x]done"_s << Blocks{MDBlock::list({item(0, u"[x]done"_s, 0)})};
    QTest::newRow("capital box") << u"- [X] done"_s << Blocks{MDBlock::list({item(0, u"done"_s, 0, true)})};
    // Both boxes are taken off and the ticked one decides the state. With two capital boxes, as in
    // the next row, the second stays in the text.
    QTest::newRow("boxes in a row") << u"- [ ] [x] a"_s << Blocks{MDBlock::list({item(0, u"a"_s, 0, true)})};
    QTest::newRow("capital boxes in a row")
        << u"- [X] [X] a"_s << Blocks{MDBlock::list({item(0, u"[X] a"_s, 0, true)})};

    // The expected line is 2, the position in the whole text, not 0 as it would be if the quote's
    // content were counted on its own.
    QTest::newRow("task in a quote keeps its line")
        << u"intro\n\n> - [ ] a"_s
        << Blocks{paragraph(u"intro"_s), MDBlock::quote({MDBlock::list({item(0, u"a"_s, 2, false)})})};
    // A bare ">" turns into a blank line inside the quote, which separates the two paragraphs
    // without ending the quote.
    QTest::newRow("quote with an empty line")
        << u"> a\n>\n> b"_s << Blocks{MDBlock::quote({paragraph(u"a"_s), paragraph(u"b"_s)})};
    QTest::newRow("no lazy quote continuation")
        << u"> a\nb"_s << Blocks{MDBlock::quote({paragraph(u"a"_s)}), paragraph(u"b"_s)};
    QTest::newRow("nested quote")
        << u"> > x\n> # h"_s
        << Blocks{MDBlock::quote({MDBlock::quote({paragraph(u"x"_s)}), MDBlock::heading(1, u"h"_s)})};
    QTest::newRow("quote indented four") << u"    > x"_s << Blocks{paragraph(u"> x"_s)};

    // The header fixes the width at two columns: the third alignment is dropped, the row "one" is
    // padded with an empty cell and "c" is cut. The line without a bar ends the table.
    QTest::newRow("table padding and cutting")
        << u"| h1 | h2 |\n|---|:-:|--:|\n| one |\n| a | b | c |\nplain"_s
        << Blocks{MDBlock::table({u"h1"_s, u"h2"_s}, {MDAlign::left, MDAlign::center},
                                 {{u"one"_s, u""_s}, {u"a"_s, u"b"_s}}),
                  paragraph(u"plain"_s)};
    QTest::newRow("table without outer bars")
        << u"a | b\n--|--:\n1 | 2"_s
        << Blocks{MDBlock::table({u"a"_s, u"b"_s}, {MDAlign::left, MDAlign::right}, {{u"1"_s, u"2"_s}})};
    QTest::newRow("header shorter than alignment")
        << u"a |\n:--|--"_s << Blocks{MDBlock::table({u"a"_s}, {MDAlign::left}, {})};
    QTest::newRow("escaped bar") << u"| a \\| b |\n|---|"_s
                                 << Blocks{MDBlock::table({u"a | b"_s}, {MDAlign::left}, {})};
    // The second line has neither a bar nor a colon, so it is read as a rule and the line above
    // stays a paragraph.
    QTest::newRow("dashes alone are no alignment")
        << u"a | b\n---"_s << Blocks{paragraph(u"a | b"_s), MDBlock::rule()};
    // A header can be told from paragraph text only by the alignment line below it, so the
    // paragraph has to look one line ahead before taking "a | b".
    QTest::newRow("table ends the paragraph before it")
        << u"intro\na | b\n-|-"_s
        << Blocks{paragraph(u"intro"_s), MDBlock::table({u"a"_s, u"b"_s}, {MDAlign::left, MDAlign::left}, {})};

    QTest::newRow("two images are a paragraph")
        << u"![a](x.png) ![b](y.png)"_s << Blocks{paragraph(u"![a](x.png) ![b](y.png)"_s)};
    QTest::newRow("image in angle brackets")
        << u"  ![a](<my file.png>)"_s << Blocks{MDBlock::image(u"a"_s, u"my file.png"_s)};
    QTest::newRow("empty image") << u"![]()"_s << Blocks{MDBlock::image(u""_s, u""_s)};

    // An ideographic space does not make a line blank, see lineTests(), yet it is trimmed from the
    // text. The result is a paragraph with nothing in it.
    QTest::newRow("ideographic spaces alone")
        << u"\n\u3000\u3000\n"_s << Blocks{paragraph(u""_s)};
    // The middle line does not split the paragraph; it is trimmed to an empty line between "a" and
    // "b".
    QTest::newRow("ideographic spaces in a paragraph")
        << u"a\n\u3000\n b "_s << Blocks{paragraph(u"a\n\nb"_s)};
    QTest::newRow("paragraph stops at a list")
        << u"para\ntext\n- a"_s << Blocks{paragraph(u"para\ntext"_s), MDBlock::list({item(0, u"a"_s, 2)})};
    QTest::newRow("paragraph stops at an image")
        << u"para\n![a](b)"_s << Blocks{paragraph(u"para"_s), MDBlock::image(u"a"_s, u"b"_s)};

    QTest::newRow("lazy item continuation")
        << u"- a\n  more | b\n![i](p)\n- b"_s
        << Blocks{MDBlock::list({item(0, u"a\nmore | b\n![i](p)"_s, 0), item(0, u"b"_s, 3)})};
    // A blank line does not end the list when another item follows, and bullets and numbers share
    // one list.
    QTest::newRow("blank line between items")
        << u"- a\n\n1. b"_s
        << Blocks{MDBlock::list({item(0, u"a"_s, 0), numbered(1, u"b"_s, 2)})};
    QTest::newRow("blank line ends a list")
        << u"- a\n\nb"_s << Blocks{MDBlock::list({item(0, u"a"_s, 0)}), paragraph(u"b"_s)};
    QTest::newRow("heading ends a list")
        << u"- a\n# b"_s << Blocks{MDBlock::list({item(0, u"a"_s, 0)}), MDBlock::heading(1, u"b"_s)};
    QTest::newRow("quote ends a list")
        << u"- a\n> b"_s << Blocks{MDBlock::list({item(0, u"a"_s, 0)}), MDBlock::quote({paragraph(u"b"_s)})};
}

void MarkdownTest::parse()
{
    QFETCH(QString, text);
    QFETCH(Blocks, expected);
    QCOMPARE(Markdown::parse(text), expected);
}

void MarkdownTest::lineEndsKeepIndexes()
{
    const Blocks expected{MDBlock::heading(1, u"t"_s), MDBlock::list({item(0, u"a"_s, 2, false)}),
                          paragraph(u"b\nc"_s)};
    QCOMPARE(Markdown::parse(u"# t\n\n- [ ] a\n\nb\nc"_s), expected);
    QCOMPARE(Markdown::parse(u"# t\r\n\r\n- [ ] a\r\n\r\nb\r\nc"_s), expected);
    QCOMPARE(Markdown::parse(u"# t\r\r- [ ] a\r\rb\rc"_s), expected);
    // "\r\n" is one line end but "\n\r" is two, so the text gets two newlines after "a" and two
    // after "b".
    QCOMPARE(Markdown::normalize(u"a\r\n\rb\n\r"_s), u"a\n\nb\n\n"_s);
}

void MarkdownTest::listLevels()
{
    const auto blocks = Markdown::parse(u"- a\n  - b\n    - c\n  - d\n - e\n- f"_s);
    QCOMPARE(blocks.size(), 1);
    QList<int> levels;
    for (const MDListItem &i : std::get<MDBlock::List>(blocks[0].value).items)
        levels.append(i.level);
    // Levels follow relative indent, not a fixed width: "e" has one space and "d" has two, but
    // both are deeper than "a" alone, so both are level 1.
    QCOMPARE(levels, (QList<int>{0, 1, 2, 1, 1, 0}));

    // Three columns against four for the tab: a single column more is enough for a deeper level,
    // and the first item is level 0 despite its indent.
    const auto deep = Markdown::parse(u"   - a\n\t- b"_s);
    QCOMPARE(deep, (Blocks{MDBlock::list({item(0, u"a"_s, 0), item(1, u"b"_s, 1)})}));

    // The position after the list is where the block parser goes on.
    const QString text = u"- a\n- b\n\nc"_s;
    QList<Markdown::Line> lines;
    int index = 0;
    // The lines are views into text, which must outlive them.
    for (QStringView line : QStringView(text).split(u'\n'))
        lines.append({index++, line});
    const auto list = Markdown::parseList(lines, 0);
    QCOMPARE(list.items.size(), 2);
    // Index 2 is the blank line, so it is left for the caller rather than consumed with the list.
    QCOMPARE(list.next, 2);
}

void MarkdownTest::quoteWithOtherWhitespaceEnds()
{
    // A no-break or ideographic space before ">" is taken away with the
    // marker, so each quote level consumes one ">".
    QCOMPARE(Markdown::parse(u"\u3000> a"_s), (Blocks{MDBlock::quote({paragraph(u"a"_s)})}));
    QCOMPARE(Markdown::parse(u" \u00a0> \u3000> b\n> c"_s),
             (Blocks{MDBlock::quote({MDBlock::quote({paragraph(u"b"_s)}), paragraph(u"c"_s)})}));
    // Nothing follows the second marker, so the inner quote has no blocks at all, not an empty
    // paragraph.
    QCOMPARE(Markdown::parse(u"\u3000>\u3000>"_s), (Blocks{MDBlock::quote({MDBlock::quote({})})}));
}

void MarkdownTest::deepQuotesStopNesting()
{
    // A pasted run of ">" far deeper than any real quote must not exhaust
    // the stack; past the nesting limit the rest stays as text.
    const QString deep = QString(20000, u'>') + u"a"_s;
    QList<MDBlock> blocks = Markdown::parse(deep);
    int depth = 0;
    while (blocks.size() == 1 && std::holds_alternative<MDBlock::Quote>(blocks[0].value)) {
        // The copy keeps the inner list alive while blocks, which owns it, is overwritten.
        const QList<MDBlock> inner = std::get<MDBlock::Quote>(blocks[0].value).blocks;
        blocks = inner;
        ++depth;
    }
    QCOMPARE(depth, 64);
    // 64 markers became quotes, so the paragraph keeps the other 19936 and the letter.
    QCOMPARE(blocks, (Blocks{paragraph(QString(20000 - 64, u'>') + u"a"_s)}));
}

void MarkdownTest::listMarker_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<MDLine::ListMarker>>("expected");
    using M = MDLine::ListMarker;
    QTest::newRow("bullet") << u"- a"_s << std::optional(M{0, false, 0, u"a"_s, 2});
    // The first value is the indent in columns, 4 for the tab. The last counts the characters
    // before the text: tab, star, two spaces and tab make 5.
    QTest::newRow("tab and spaces") << u"\t*  \tb c"_s << std::optional(M{4, false, 0, u"b c"_s, 5});
    QTest::newRow("ordered") << u"  12) x"_s << std::optional(M{2, true, 12, u"x"_s, 6});
    QTest::newRow("nine digits") << u"123456789. x"_s << std::optional(M{0, true, 123456789, u"x"_s, 11});
    QTest::newRow("empty text") << u"+ "_s << std::optional(M{0, false, 0, u""_s, 2});
    QTest::newRow("lone marker") << u"-"_s << std::optional<M>();
    QTest::newRow("no space") << u"-a"_s << std::optional<M>();
    QTest::newRow("full-width digits") << u"１. a"_s << std::optional<M>();
    // The mark joins the space into one character that is no longer a plain space, so the marker
    // has no separator. In the next row it joins the dash instead.
    QTest::newRow("space with combining mark") << u"- \u0301a"_s << std::optional<M>();
    QTest::newRow("dash with combining mark") << u"-\u0301 a"_s << std::optional<M>();
    QTest::newRow("quote") << u"> - a"_s << std::optional<M>();
    QTest::newRow("emoji text counts characters")
        << u"- 👍🏽"_s << std::optional(M{0, false, 0, u"👍🏽"_s, 2});
}

void MarkdownTest::listMarker()
{
    QFETCH(QString, line);
    QFETCH(std::optional<MDLine::ListMarker>, expected);
    QCOMPARE(MDLine::listMarker(line), expected);
}

void MarkdownTest::lineTests()
{
    QVERIFY(MDLine::isBlank(u""_s));
    QVERIFY(MDLine::isBlank(u" \t "_s));
    QVERIFY(!MDLine::isBlank(u" \u3000"_s));
    QVERIFY(!MDLine::isBlank(u"\u00a0"_s));

    // A tab adds four columns wherever it stands: 2 + 4 + 1 = 7. It does not advance to the next
    // tab stop, which would give 5.
    QCOMPARE(MDLine::indent(u"  \t x"_s), 7);
    QCOMPARE(MDLine::indent(u" \u0301x"_s), 0);

    QCOMPARE(MDLine::fence(u"````js"_s), (MDLine::Fence{u"```"_s, u"js"_s}));
    QCOMPARE(MDLine::fence(u"   ~~~~ py "_s), (MDLine::Fence{u"~~~"_s, u"py"_s}));
    QVERIFY(!MDLine::fence(u"    ```"_s));
    QVERIFY(!MDLine::fence(u"``"_s));

    QCOMPARE(MDLine::heading(u"   ### a ###  "_s), (std::pair{3, u"a"_s}));
    QVERIFY(!MDLine::heading(u"#\ta"_s));
    QVERIFY(!MDLine::heading(u"    # a"_s));

    QVERIFY(MDLine::isRule(u"_ _ _"_s));
    QVERIFY(MDLine::isRule(u"   *****"_s));
    QVERIFY(!MDLine::isRule(u"--"_s));
    QVERIFY(!MDLine::isRule(u"-\t-\t-"_s)); // only spaces may stand between
    QVERIFY(!MDLine::isRule(u"-*-"_s));

    // Takes the indent, one marker and at most one space, so the second space is kept.
    QCOMPARE(MDLine::unquote(u"  >  a"_s), u" a"_s);
    QCOMPARE(MDLine::unquote(u">>a"_s), u">a"_s);
    // The helper alone leaves this line unchanged, while Markdown::parse reads it as a quote, as
    // quoteWithOtherWhitespaceEnds() expects.
    QCOMPARE(MDLine::unquote(u"\u3000> a"_s), u"\u3000> a"_s);
}

void MarkdownTest::tableLines()
{
    QCOMPARE(MDLine::cells(u" | a | b \\| c |"_s), (QStringList{u"a"_s, u"b | c"_s}));
    // A lone bar gives one empty cell, not an empty list.
    QCOMPARE(MDLine::cells(u"|"_s), QStringList{u""_s});
    QCOMPARE(MDLine::cells(u"x\u0001y|"_s), QStringList{u"x|y"_s});

    QCOMPARE(MDLine::tableAlign(u"|:--|--:|:-:|---|"_s),
             (QList<MDAlign>{MDAlign::left, MDAlign::right, MDAlign::center, MDAlign::left}));
    QCOMPARE(MDLine::tableAlign(u"::--::"_s), QList<MDAlign>{MDAlign::center});
    // These four are refused in turn for having neither bar nor colon, a foreign character, an
    // empty cell, and a cell without a dash.
    QVERIFY(!MDLine::tableAlign(u"---"_s));
    QVERIFY(!MDLine::tableAlign(u"|--|a-|"_s));
    QVERIFY(!MDLine::tableAlign(u"|--||"_s));
    QVERIFY(!MDLine::tableAlign(u"|:|"_s));
}

void MarkdownTest::imageLines()
{
    using I = MDLine::ImageRef;
    QCOMPARE(MDLine::imageOnly(u"![a b](w.png \"title\")"_s), (I{u"a b"_s, u"w.png"_s}));
    // Spaces in the alt text are kept, while those around a target are trimmed, as the next check
    // shows.
    QCOMPARE(MDLine::imageOnly(u"![ a ](<x y.png> \"t\")"_s), (I{u" a "_s, u"x y.png"_s}));
    QCOMPARE(MDLine::imageOnly(u"![a]( p.png )"_s), (I{u"a"_s, u"p.png"_s}));
    QVERIFY(!MDLine::imageOnly(u"![a](p.png) x"_s));
    QVERIFY(!MDLine::imageOnly(u"![a]p.png)"_s));
    QVERIFY(!MDLine::imageOnly(u"[a](p.png)"_s));
}

QTEST_APPLESS_MAIN(MarkdownTest)
#include "MarkdownTest.moc"
