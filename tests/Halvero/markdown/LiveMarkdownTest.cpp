/*
 * Checks how Markdown is read line by line: the kind of block a line is, and the prefix that
 * carries a list or quote on to the next line. block() judges a line by itself, while blocks()
 * also remembers whether an earlier line opened a fence. The data tables pair a line with its
 * exact result. The last two tests cover the matching helper and the pattern cache shared by the
 * whole process.
 */
#include <QTest>

#include "markdown/LiveMarkdown.h"
#include "MarkdownPrinting.h"
#include "text/RegexCache.h"

using namespace halvero;
using namespace Qt::StringLiterals;

using Block = LiveMarkdown::Block;
using Continuation = std::optional<std::optional<QString>>;
// Both types appear as data columns, so Qt's meta-type system has to know them.
Q_DECLARE_METATYPE(Block)
Q_DECLARE_METATYPE(Continuation)

class LiveMarkdownTest : public QObject {
    Q_OBJECT
private slots:
    void block_data();
    void block();
    void blocksTrackFences();
    void continuation_data();
    void continuation();
    void firstMatch();
    void regexIsCached();
};

void LiveMarkdownTest::block_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Block>("expected");
    // The numbers are the level and the length of the marker with its space: two hashes and one
    // space make 3.
    QTest::newRow("heading") << u"## Title"_s << Block::heading(2, 3);
    // The next rows are all plain paragraphs: a heading needs one to six hashes at the very start,
    // then a space and some text.
    QTest::newRow("heading without space") << u"##Title"_s << Block::paragraph();
    QTest::newRow("seven hashes") << u"####### x"_s << Block::paragraph();
    QTest::newRow("indented heading") << u" # x"_s << Block::paragraph();
    QTest::newRow("hashes only") << u"###"_s << Block::paragraph();

    QTest::newRow("dash rule") << u"---"_s << Block::rule();
    QTest::newRow("star rule") << u" * * * "_s << Block::rule();
    QTest::newRow("underscore rule") << u"___"_s << Block::rule();
    // A rule needs three marks. Two dashes make a bullet whose text is a dash.
    QTest::newRow("two dashes") << u"- -"_s << Block::bullet(0, 2, std::nullopt);

    QTest::newRow("quote") << u"> a"_s << Block::quote(2);
    // The marker length includes the space only when there is one, so it is 1 here and 2 above.
    QTest::newRow("tight quote") << u">a"_s << Block::quote(1);
    QTest::newRow("indented quote") << u"  > a"_s << Block::paragraph();

    QTest::newRow("image") << u"  ![a](b.png)  "_s << Block::image(u"a"_s, u"b.png"_s);
    // The title stays part of the target as written, whereas the angle brackets in the next row
    // are removed.
    QTest::newRow("image with title") << u"![a](b.png \"t\")"_s << Block::image(u"a"_s, u"b.png \"t\""_s);
    QTest::newRow("image in brackets") << u"![](<b c.png>)"_s << Block::image(u""_s, u"b c.png"_s);

    QTest::newRow("table") << u"| a | b |"_s << Block::table();
    QTest::newRow("lone bar") << u"|"_s << Block::paragraph();

    // The numbers are the indent and the marker length, which leaves the indent out: 2 spaces,
    // then 6 units for the dash, the box and the spaces.
    QTest::newRow("ticked task") << u"  - [x] done"_s << Block::bullet(2, 6, true);
    QTest::newRow("capital box") << u"- [X] a"_s << Block::bullet(0, 6, true);
    QTest::newRow("open box") << u"+ [ ] a"_s << Block::bullet(0, 6, false);
    // Only a space, x or X makes a box in these rows. Anything else leaves a plain bullet with a
    // marker of 2, and the brackets belong to the text.
    QTest::newRow("no box") << u"- [y] a"_s << Block::bullet(0, 2, std::nullopt);
    QTest::newRow("bullet without space") << u"-[ ] a"_s << Block::paragraph();
    QTest::newRow("ordered after tab") << u"\t1) x"_s << Block::ordered(1, 3, 1);
    // The last number is the value of the item. The marker of 4 units is both digits, the dot and
    // the space.
    QTest::newRow("ordered units") << u" 42. 你好"_s << Block::ordered(1, 4, 42);
    // Full-width digits are accepted as a marker, but the item gets the value 1 rather than 12.
    QTest::newRow("full-width digits") << u"１２. x"_s << Block::ordered(0, 4, 1);
    QTest::newRow("ten digits") << u"1234567890. x"_s << Block::paragraph();
    QTest::newRow("no space after number") << u"1.x"_s << Block::paragraph();

    QTest::newRow("spaces") << u"   "_s << Block::blank();
    QTest::newRow("tabs") << u"\t\t"_s << Block::blank();
    QTest::newRow("ideographic spaces") << u"\u3000\u3000"_s << Block::blank();
    QTest::newRow("text") << u"text"_s << Block::paragraph();
    QTest::newRow("fence is no fence here") << u"```js"_s << Block::paragraph();
}

void LiveMarkdownTest::block()
{
    QFETCH(QString, line);
    QFETCH(Block, expected);
    QCOMPARE(LiveMarkdown::block(line), expected);
}

void LiveMarkdownTest::blocksTrackFences()
{
    // Tildes close a fence opened with backticks, so the final line is a bullet again. The first
    // bullet lies inside the fence and is code.
    QCOMPARE(LiveMarkdown::blocks({u"```json"_s, u"- a"_s, u"~~~"_s, u"- b"_s}),
             (QList<Block>{Block::fence(u"json"_s), Block::code(), Block::fence(u""_s),
                           Block::bullet(0, 2, std::nullopt)}));
    // A fence may be indented, and its language is trimmed. An empty line inside is code, not
    // blank, and text after the closing marks is dropped.
    QCOMPARE(LiveMarkdown::blocks({u"    ~~~ py "_s, u""_s, u"```x"_s, u""_s}),
             (QList<Block>{Block::fence(u"py"_s), Block::code(), Block::fence(u""_s), Block::blank()}));
}

void LiveMarkdownTest::continuation_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Continuation>("expected");
    // A continuation has three outcomes. An empty outer optional means the line carries nothing
    // on, a filled one with an empty inner optional means the item has no text and its marker
    // should go, and a string is the prefix for the next line.
    const Continuation clear{std::optional<QString>()};
    const auto prefix = [](const QString &p) { return Continuation{std::optional<QString>(p)}; };
    QTest::newRow("bullet") << u"- a"_s << prefix(u"- "_s);
    QTest::newRow("ticked task starts open") << u"  * [x] a"_s << prefix(u"  * [ ] "_s);
    QTest::newRow("tab kept") << u"\t+ a"_s << prefix(u"\t+ "_s);
    QTest::newRow("ordered") << u"3. a"_s << prefix(u"4. "_s);
    // The number goes up by one and keeps its closing mark, so the prefix can grow longer: 9)
    // leads to 10).
    QTest::newRow("parenthesis") << u"9) a"_s << prefix(u"10) "_s);
    QTest::newRow("indented ordered") << u"  7. a"_s << prefix(u"  8. "_s);
    // Only one level of a nested quote is carried on.
    QTest::newRow("nested quote") << u"> > a"_s << prefix(u"> "_s);
    QTest::newRow("empty bullet") << u"- "_s << clear;
    QTest::newRow("empty task") << u"- [ ] "_s << clear;
    // Ideographic spaces do not count as text, so this item is empty.
    QTest::newRow("bullet with spaces only") << u"- \u3000 "_s << clear;
    QTest::newRow("empty ordered") << u"1. "_s << clear;
    QTest::newRow("empty quote") << u">"_s << clear;
    QTest::newRow("quote with spaces only") << u">  "_s << clear;
    QTest::newRow("heading") << u"# a"_s << Continuation();
    QTest::newRow("text") << u"text"_s << Continuation();
}

void LiveMarkdownTest::continuation()
{
    QFETCH(QString, line);
    QFETCH(Continuation, expected);
    QCOMPARE(LiveMarkdown::continuation(line), expected);
}

void LiveMarkdownTest::firstMatch()
{
    // The whole match comes first, then the groups. A group that took no part gives an empty
    // string, so later groups keep their positions.
    QCOMPARE(LiveMarkdown::firstMatch(u"(a)(b)?"_s, u"xa"_s), (QStringList{u"a"_s, u"a"_s, u""_s}));
    QCOMPARE(LiveMarkdown::firstMatch(u"z"_s, u"xa"_s), std::nullopt);
    // \d matches full-width digits as well, which the ordered list rows above depend on.
    QCOMPARE(LiveMarkdown::firstMatch(u"(\\d+)"_s, u"第１２项"_s), (QStringList{u"１２"_s, u"１２"_s}));
}

void LiveMarkdownTest::regexIsCached()
{
    const QString pattern = u"live-(\\w+)"_s;
    const auto first = LiveMarkdown::regex(pattern);
    QVERIFY(first);
    // Comparing addresses shows that the second call returned the same object, not an equal one
    // compiled again.
    QCOMPARE(LiveMarkdown::regex(pattern).get(), first.get());
    // The one cache of the process serves the line rules and every grammar.
    QCOMPARE(RegexCache::shared().pattern(pattern).get(), first.get());

    // An invalid pattern is never stored, so each call compiles it again.
    const int size = RegexCache::shared().size();
    QVERIFY(!LiveMarkdown::regex(u"("_s));
    // An invalid pattern counts as no match, so callers need not check patterns first.
    QCOMPARE(LiveMarkdown::firstMatch(u"("_s, u"("_s), std::nullopt);
    QCOMPARE(RegexCache::shared().size(), size);
}

// No application object is created for these tests.
QTEST_APPLESS_MAIN(LiveMarkdownTest)
#include "LiveMarkdownTest.moc"
