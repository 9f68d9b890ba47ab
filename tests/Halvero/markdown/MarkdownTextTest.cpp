/*
 * Covers the functions that work on Markdown as text: finding and ticking tasks, making excerpts
 * and titles, and stripping links and marks. Most tests compare strings or line numbers directly.
 * Many cases fix where these functions differ from the block parser, or that input is returned
 * unchanged when there is nothing to do. The last two tests guard the link scanners, one by
 * comparing them with regular expressions on random text and one by bounding their time on long
 * unclosed input.
 */
#include <QTest>

#include "MarkdownPrinting.h"
#include "markdown/MarkdownTasks.h"
#include "markdown/MarkdownText.h"
#include "text/RegexCache.h"
#include "text/Text.h"

#include <QElapsedTimer>
#include <random>

using namespace halvero;
using namespace Qt::StringLiterals;

using Tasks = QList<NoteTask>;
// Needed because a list of tasks is stored as a table column and fetched again by type.
Q_DECLARE_METATYPE(Tasks)

namespace halvero {
inline QDebug operator<<(QDebug debug, const NoteTask &task)
{
    // Restores the stream's spacing on return, since nospace() would otherwise change the caller's
    // output too.
    QDebugStateSaver saver(debug);
    return debug.nospace() << "task(" << task.line << ", " << task.text << ", " << task.done << ")";
}
} // namespace halvero

class MarkdownTextTest : public QObject {
    Q_OBJECT
private slots:
    void tasks_data();
    void tasks();
    void setTask();
    void toggleTask_data();
    void toggleTask();
    void toggleTaskKeepsUntouchedInput();

    void excerpt_data();
    void excerpt();
    void firstHeading();
    void dropTitle();
    void listPrefixLength_data();
    void listPrefixLength();
    void linkPath();
    void imageSources();
    void plain_data();
    void plain();
    void linkScannersMatchThePatterns();
    void hostileTextStaysLinear();
};

void MarkdownTextTest::tasks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Tasks>("expected");
    QTest::newRow("bullet and ordered")
        << u"- [ ] a\n1. [X] b"_s << Tasks{{0, u"a"_s, false}, {1, u"b"_s, true}};
    // A box with nothing after it is not reported as a task here, although toggleTask() does tick
    // such a line.
    QTest::newRow("box without text") << u"- [ ]\n- [x]   "_s << Tasks{};
    // Counts as a task here, whereas the block parser keeps "[x]done" as the text of a plain item.
    QTest::newRow("no space after box") << u"- [x]done"_s << Tasks{{0, u"done"_s, true}};
    QTest::newRow("inside a fence")
        << u"```\n- [ ] a\n```\n- [ ] b"_s << Tasks{{3, u"b"_s, false}};
    QTest::newRow("other marker does not close")
        << u"~~~\n```\n- [ ] a\n~~~~ x\n- [ ] b"_s << Tasks{{4, u"b"_s, false}};
    // Four spaces are too many for a fence line, so the block stays open to the end and hides the
    // task.
    QTest::newRow("indented closing is no fence")
        << u"```\n    ```\n- [ ] a"_s << Tasks{};
    QTest::newRow("quoted task") << u"> - [ ] a"_s << Tasks{};
    QTest::newRow("line ends") << u"x\r\n- [ ] a \r- [x] b"_s << Tasks{{1, u"a"_s, false}, {2, u"b"_s, true}};
}

void MarkdownTextTest::tasks()
{
    QFETCH(QString, text);
    QFETCH(Tasks, expected);
    QCOMPARE(Markdown::tasks(text), expected);
}

void MarkdownTextTest::setTask()
{
    const QString text = u"- [x] a\n- [ ] a\n- [ ] b"_s;
    // Only the first task of a text counts, even when it already matches.
    QCOMPARE(Markdown::setTask(text, u"a"_s, true), text);
    // The second "a" is left alone, because the task is looked up by its text and the first match
    // is the one that changes.
    QCOMPARE(Markdown::setTask(text, u"a"_s, false), u"- [ ] a\n- [ ] a\n- [ ] b"_s);
    QCOMPARE(Markdown::setTask(text, u"b"_s, true), u"- [x] a\n- [ ] a\n- [x] b"_s);
    QCOMPARE(Markdown::setTask(text, u"c"_s, true), text);
    // The wanted text is compared as given: the leading space is not trimmed, so nothing matches.
    QCOMPARE(Markdown::setTask(text, u" b"_s, true), text);
}

void MarkdownTextTest::toggleTask_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");
    // Ticking a box also turns the line ends of the whole text into "\n".
    QTest::newRow("tick and normalise") << u"- [ ] a\r\nb"_s << 0 << u"- [x] a\nb"_s;
    QTest::newRow("capital") << u"- [X] a"_s << 0 << u"- [ ] a"_s;
    QTest::newRow("indented") << u"x\n  - [x] a"_s << 1 << u"x\n  - [ ] a"_s;
    QTest::newRow("tab before marker") << u"\t1) [ ] a"_s << 0 << u"\t1) [x] a"_s;
    QTest::newRow("box without text") << u"- [ ]"_s << 0 << u"- [x]"_s;
    QTest::newRow("last line") << u"a\n\n- [ ] z"_s << 2 << u"a\n\n- [x] z"_s;
}

void MarkdownTextTest::toggleTask()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, expected);
    QCOMPARE(Markdown::toggleTask(text, line), expected);
}

void MarkdownTextTest::toggleTaskKeepsUntouchedInput()
{
    const QString text = u"- [ ] a\r\nplain\r\n- [y] b\r\n- [ ]\u0301 c\r\n-"_s;
    for (int line : {-1, 1, 2, 3, 4, 5, 99})
        QCOMPARE(Markdown::toggleTask(text, line), text);
}

void MarkdownTextTest::excerpt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    // Headings and quotes serve as a fallback; the next row shows that they are ignored once there
    // is a paragraph.
    QTest::newRow("heading and quote")
        << u"# 周会\n\n> 讨论 **预算**"_s << 100 << u"周会 讨论 预算"_s;
    QTest::newRow("paragraph wins over headings")
        << u"# 周会\n\n正文\n\n## 小节\n> 引用"_s << 100 << u"正文"_s;
    QTest::newRow("inline marks")
        << u"**Bold** and [link](u) ![img](p.png)"_s << 100 << u"Bold and link"_s;
    QTest::newRow("collapsed spaces")
        << u"a  \t b\nc\n\n- d\n- e"_s << 100 << u"a b c d e"_s;
    // Table cells are read row by row, while code adds nothing.
    QTest::newRow("table and code")
        << u"| h | i |\n|-|-|\n| 1 | 2 |\n\n```\ncode\n```"_s << 100 << u"h i 1 2"_s;
    // The limit counts visible characters: the emoji with its skin tone is one, though it takes
    // four UTF-16 units. Three plus one makes four, and the ellipsis comes on top of the limit.
    QTest::newRow("cut in characters") << u"一二三👍🏽四"_s << 4 << u"一二三👍🏽…"_s;
    QTest::newRow("limit equals length") << u"一二三"_s << 3 << u"一二三"_s;
    QTest::newRow("limit zero") << u"a"_s << 0 << u"…"_s;
    // With no text to cut there is no ellipsis, even at a limit of zero.
    QTest::newRow("nothing") << u"```\nx\n```\n---"_s << 0 << u""_s;
}

void MarkdownTextTest::excerpt()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    QCOMPARE(Markdown::excerpt(text, limit), expected);
}

void MarkdownTextTest::firstHeading()
{
    // The bare "#" is passed over, so the later heading supplies the title with its marks and link
    // removed.
    QCOMPARE(Markdown::firstHeading(u"#\n\ntext\n## **Plan** [b](u)"_s), u"Plan b"_s);
    QCOMPARE(Markdown::firstHeading(u"> # quoted\n\ntext"_s), std::nullopt);
    // This heading has text, but nothing remains once the marks are gone. The result is an empty
    // string, not nullopt.
    QCOMPARE(Markdown::firstHeading(u"# **"_s), u""_s);
    QCOMPARE(Markdown::firstHeading(u""_s), std::nullopt);
}

void MarkdownTextTest::dropTitle()
{
    using D = Markdown::TitleDrop;
    // The number is how many lines were taken off. The blank line after the title is not among
    // them, so the rest starts with a newline.
    QCOMPARE(Markdown::dropTitle(u"# Weekly sync\n\nBody"_s, u" Weekly sync "_s), (D{u"\nBody"_s, 1}));
    // Two blank lines and the heading make three. The titles are compared without inline marks.
    QCOMPARE(Markdown::dropTitle(u"\n  \r\n# **Weekly** sync\r\nBody"_s, u"Weekly sync"_s), (D{u"Body"_s, 3}));
    QCOMPARE(Markdown::dropTitle(u"# Weekly sync"_s, u"Weekly sync"_s), (D{u""_s, 1}));
    const QString level2 = u"## Weekly sync\r\nBody"_s;
    // When nothing is dropped the text comes back as it was, "\r\n" included.
    QCOMPARE(Markdown::dropTitle(level2, u"Weekly sync"_s), (D{level2, 0}));
    const QString later = u"intro\n# Weekly sync\nBody"_s;
    QCOMPARE(Markdown::dropTitle(later, u"Weekly sync"_s), (D{later, 0}));
    QCOMPARE(Markdown::dropTitle(u"# Other"_s, u"Weekly sync"_s), (D{u"# Other"_s, 0}));
}

void MarkdownTextTest::listPrefixLength_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("bullet") << u"- a"_s << std::optional(2);
    // Two characters for the bullet and four for the box with its space.
    QTest::newRow("task") << u"- [ ] a"_s << std::optional(6);
    QTest::newRow("ordered") << u"1. a"_s << std::optional(3);
    // The tab counts as one character here, not as four columns: 1 + 2 + 4 = 7.
    QTest::newRow("tab") << u"\t- [x] a"_s << std::optional(7);
    QTest::newRow("box without space") << u"- [ ]"_s << std::optional(2);
    QTest::newRow("two boxes add once") << u"- [X] [x] a"_s << std::optional(6);
    QTest::newRow("plain") << u"plain"_s << std::optional<int>();
}

void MarkdownTextTest::listPrefixLength()
{
    QFETCH(QString, line);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(Markdown::listPrefixLength(line), expected);
}

void MarkdownTextTest::linkPath()
{
    // A space or a parenthesis calls for angle brackets; other paths stay bare.
    QCOMPARE(Markdown::linkPath(u"a b.png"_s), u"<a b.png>"_s);
    QCOMPARE(Markdown::linkPath(u"x(1).png"_s), u"<x(1).png>"_s);
    QCOMPARE(Markdown::linkPath(u"assets/a.png"_s), u"assets/a.png"_s);
}

void MarkdownTextTest::imageSources()
{
    QCOMPARE(Markdown::imageSources(u"![a](x.png) text ![b](<y z.png>)"_s), (QStringList{u"x.png"_s, u"y z.png"_s}));
    // Fences are not considered, so the image inside one is listed too, and a repeated source is
    // listed again.
    QCOMPARE(Markdown::imageSources(u"![c]( w.png \"title\" )\n```\n![d](x.png)\n```\n![e](x.png)"_s),
             (QStringList{u"w.png"_s, u"x.png"_s, u"x.png"_s}));
    // The target ends at the first closing parenthesis, unlike in the inline parser, which
    // balances them.
    QCOMPARE(Markdown::imageSources(u"![f](a(1).png)"_s), QStringList{u"a(1"_s});
    QCOMPARE(Markdown::imageSources(u"[link](x.png) ![]()"_s), QStringList{});
}

void MarkdownTextTest::plain_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Both spaces around the image remain, hence two in a row.
    QTest::newRow("image goes with its alt") << u"a ![alt](p.png) b"_s << u"a  b"_s;
    QTest::newRow("link keeps its text") << u"see [text](u)"_s << u"see text"_s;
    QTest::newRow("strong, strike, code") << u"**a** __b__ ~~c~~ `d`"_s << u"a b c d"_s;
    QTest::newRow("single star") << u"*em* and 2 * 3 * 4"_s << u"em and 2 * 3 * 4"_s;
    // A star directly after a letter does not open emphasis in this function.
    QTest::newRow("star after a word") << u"a*b*"_s << u"a*b*"_s;
    QTest::newRow("underscore and marks stay") << u"# _a_\n- > |x|"_s << u"# _a_\n- > |x|"_s;
}

void MarkdownTextTest::plain()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Markdown::plain(text), expected);
}

// The two tests below are defined after main, which works because the class already declares them.
// The moc include still has to follow the class.
QTEST_APPLESS_MAIN(MarkdownTextTest)
// The hand-written scanners against the patterns they stand for, on every
// text of a small alphabet made of their delimiters: the same spans, the
// same targets.
void MarkdownTextTest::linkScannersMatchThePatterns()
{
    // The unusual white space is there because the patterns use \s, and the scanners must agree on
    // which characters that covers.
    const QString alphabet = u"![]()<> \t\"a\u3000\v\u0085"_s;
    std::mt19937 rng(19);
    // Both bounds are inclusive, hence the minus one; a length of 0 also tests the empty text.
    std::uniform_int_distribution<int> letter(0, int(alphabet.size()) - 1), length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        for (int n = length(rng); n > 0; --n)
            text += alphabet.at(letter(rng));
        QStringList sources;
        for (const RegexMatch &match : Regex::allMatches(uR"re(!\[[^\]]*\]\(\s*<?([^)>]+)>?\s*\))re"_s, text)) {
            QString target = match.text(1).value_or(QString());
            // The pattern captures a title along with the target, so it is cut at the first space
            // followed by a quote: 'w.png "t"' becomes "w.png".
            if (const qsizetype title = target.indexOf(u" \""_s); title >= 0)
                target.truncate(title);
            sources.append(Text::trimmingWhitespace(target));
        }
        QCOMPARE(Markdown::imageSources(text), sources);
        // With false the whole span disappears, matching the empty replacement; with true the
        // bracketed text stays, matching "$1".
        QCOMPARE(Markdown::replaceLinks(text, Markdown::LinkSpan::images, false),
                 Regex::replace(uR"re(!\[([^\]]*)\]\([^)]*\))re"_s, text, QString()));
        QCOMPARE(Markdown::replaceLinks(text, Markdown::LinkSpan::links, true),
                 Regex::replace(uR"re(\[([^\]]*)\]\([^)]*\))re"_s, text, u"$1"_s));
        QCOMPARE(Markdown::replaceLinks(text, Markdown::LinkSpan::imagesAndLinks, true),
                 Regex::replace(uR"re(!?\[([^\]]*)\]\([^)]*\))re"_s, text, u"$1"_s));
    }
}

// Openers that never close used to be retried against the whole rest of the
// text: 100 KB took over a minute. The bound is loose; the benchmark has the
// figures.
void MarkdownTextTest::hostileTextStaysLinear()
{
    // Each text has at least 100000 characters. The first three hold no closing delimiter that
    // completes an image or link, and the last puts ">" where a target should begin, followed by a
    // long run of spaces.
    const QStringList texts{u"!["_s.repeated(50000), u"![a]("_s.repeated(20000), u"[a]("_s.repeated(25000),
                            u"![](>"_s.repeated(20000) + u" "_s.repeated(20000)};
    for (const QString &text : texts) {
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(Markdown::imageSources(text), QStringList());
        // The results of these two calls are dropped; they run here for their time, which the one
        // timer adds to that of imageSources().
        Markdown::plain(text);
        Markdown::excerpt(text, 80);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(text.left(8) + u": "_s + QString::number(timer.elapsed())));
    }
    // Openers without a partner must come out unchanged, not be swallowed.
    QCOMPARE(Markdown::plain(u"!["_s.repeated(50000)), u"!["_s.repeated(50000));
}

#include "MarkdownTextTest.moc"
