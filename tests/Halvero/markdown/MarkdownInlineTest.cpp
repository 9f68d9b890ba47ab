/*
 * Checks how inline Markdown marks become styled runs, first against a table of hand-written cases
 * and then against md4c on random text. Both paths meet in a compact string form: a list of runs
 * is flattened to flags and text, so a mismatch reads as two short strings. For the second path an
 * adapter replays md4c's span and text callbacks into the same run type, with counters for open
 * marks and a stack for open links. That comparison is built when HAVE_MD4C is defined; otherwise
 * its test skips itself and the table still runs.
 */
#include "markdown/MarkdownInline.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#ifdef HAVE_MD4C
#include <md4c.h>
#endif

using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// "flags@link:text" per run, runs joined by "|"; a run without marks is its
// text alone. Flags: e emphasis, s strong, ~ struck, c code.
QString describe(const QList<InlineRun> &runs)
{
    QStringList parts;
    for (const InlineRun &run : runs) {
        QString flags;
        if (run.emphasis)
            flags += u'e';
        if (run.strong)
            flags += u's';
        if (run.strikethrough)
            flags += u'~';
        if (run.code)
            flags += u'c';
        // The optional is tested, not its text, so a link with an empty target still shows as
        // "@:text" and differs from a run without a link.
        if (run.link)
            flags += u'@' + *run.link;
        parts << (flags.isEmpty() ? run.text : flags + u':' + run.text);
    }
    return parts.join(u'|');
}

#ifdef HAVE_MD4C
// md4c's reading of one paragraph, as runs of the same shape.
struct Md4cRuns {
    QList<InlineRun> runs;
    // Depths rather than booleans, because md4c can nest a span inside one of the same kind;
    // leaving the inner one must not end the outer.
    int emphasis = 0, strong = 0, strike = 0, code = 0;
    // One entry per open link or image. An image pushes nullopt, so that leaving either kind can
    // pop exactly one entry.
    QList<std::optional<QString>> links;

    // Joins the pieces of an md4c attribute into one string. The offsets are byte positions in
    // UTF-8 and end with one equal to the size, which stops the loop; an empty attribute therefore
    // yields an empty string without reading a piece.
    static QString attribute(const MD_ATTRIBUTE &a)
    {
        QString out;
        for (int i = 0; a.substr_offsets[i] < a.size; ++i) {
            const QString piece = QString::fromUtf8(a.text + a.substr_offsets[i],
                                                    a.substr_offsets[i + 1] - a.substr_offsets[i]);
            // md4c hands over references undecoded. Decoding them with the parser under test means
            // this comparison checks where references are recognised, not what they decode to.
            if (a.substr_types[i] == MD_TEXT_ENTITY)
                out += MarkdownInline::plainText(MarkdownInline::parse(piece));
            else if (a.substr_types[i] == MD_TEXT_NULLCHAR)
                out += QChar(0xfffd);
            else
                out += piece;
        }
        return out;
    }

    // Appends text under the marks open right now. md4c reports one stretch of text in several
    // calls, for instance around a reference, so neighbours with equal marks are merged; without
    // that "a&amp;b" would give three runs instead of one.
    void add(QString text)
    {
        InlineRun run;
        run.emphasis = emphasis > 0;
        run.strong = strong > 0;
        run.strikethrough = strike > 0;
        run.code = code > 0;
        // Searches from the innermost entry outwards and passes over images, so in
        // "[![i](p.png)](u)" the alt text "i" gets the link "u".
        for (auto it = links.crbegin(); it != links.crend(); ++it)
            if (*it) {
                run.link = *it;
                break;
            }
        if (!runs.isEmpty()) {
            // Borrowing the last run's text makes the equality test depend on the marks alone.
            InlineRun probe = run;
            probe.text = runs.last().text;
            if (probe == runs.last()) {
                runs.last().text += text;
                return;
            }
        }
        run.text = std::move(text);
        runs.append(run);
    }

    static QList<InlineRun> of(const QString &text)
    {
        Md4cRuns self;
        MD_PARSER parser{};
        // Without HTML support md4c reports tags as plain text, which matches the "raw html stays"
        // row of the table.
        parser.flags = MD_FLAG_NOHTML | MD_FLAG_STRIKETHROUGH;
        // md4c calls the block callbacks without checking for null, so they must be set even
        // though blocks do not matter here. Returning 0 lets parsing go on.
        parser.enter_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
        parser.leave_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
        parser.enter_span = [](MD_SPANTYPE type, void *detail, void *user) {
            auto &s = *static_cast<Md4cRuns *>(user);
            switch (type) {
            case MD_SPAN_EM: ++s.emphasis; break;
            case MD_SPAN_STRONG: ++s.strong; break;
            case MD_SPAN_DEL: ++s.strike; break;
            case MD_SPAN_CODE: ++s.code; break;
            case MD_SPAN_A: s.links.append(attribute(static_cast<MD_SPAN_A_DETAIL *>(detail)->href)); break;
            case MD_SPAN_IMG: s.links.append(std::nullopt); break;
            default: break;
            }
            return 0;
        };
        parser.leave_span = [](MD_SPANTYPE type, void *, void *user) {
            auto &s = *static_cast<Md4cRuns *>(user);
            switch (type) {
            case MD_SPAN_EM: --s.emphasis; break;
            case MD_SPAN_STRONG: --s.strong; break;
            case MD_SPAN_DEL: --s.strike; break;
            case MD_SPAN_CODE: --s.code; break;
            case MD_SPAN_A:
            case MD_SPAN_IMG: s.links.removeLast(); break;
            default: break;
            }
            return 0;
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *user) {
            auto &s = *static_cast<Md4cRuns *>(user);
            const QString piece = QString::fromUtf8(text, size);
            if (type == MD_TEXT_ENTITY)
                s.add(MarkdownInline::plainText(MarkdownInline::parse(piece)));
            else if (type == MD_TEXT_NULLCHAR)
                s.add(QString(QChar(0xfffd)));
            else if (type == MD_TEXT_BR || type == MD_TEXT_SOFTBR)
                s.add(u"\n"_s);
            else
                s.add(piece);
            return 0;
        };
        // The text pointers passed to the callbacks point into this buffer, so it has to live
        // until md_parse returns; each callback copies its piece into a QString.
        const QByteArray utf8 = text.toUtf8();
        md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &self);
        return self.runs;
    }
};
#endif

} // namespace

class MarkdownInlineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with parse() by name and runs parse() once for each row.
    void parse_data();
    void parse();
    void agreesWithMd4c();
};

void MarkdownInlineTest::parse_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << u""_s << u""_s;
    QTest::newRow("nested emphasis") << u"*a **b** c*"_s << u"e:a |es:b|e: c"_s;
    // The closer has one star, so it uses up one of the opener's two and the other is left as text
    // in front.
    QTest::newRow("unbalanced strong") << u"**a*"_s << u"*|e:a"_s;
    QTest::newRow("underscore inside word") << u"a_b_c"_s << u"a_b_c"_s;
    QTest::newRow("underscore emphasis") << u"_a_ b"_s << u"e:a| b"_s;
    // An underscore run with letters on both sides cannot close, unlike a star run in the same
    // place.
    QTest::newRow("underscore closer before letter") << u"__a__b"_s << u"__a__b"_s;
    QTest::newRow("marks inside code stay") << u"`a*b*`"_s << u"c:a*b*"_s;
    QTest::newRow("code inside link") << u"[a `b`](c)"_s << u"@c:a |c@c:b"_s;
    QTest::newRow("escaped stars") << u"\\*x\\*"_s << u"*x*"_s;
    QTest::newRow("double tilde") << u"~~s~~"_s << u"~:s"_s;
    QTest::newRow("single tilde") << u"~s~"_s << u"~:s"_s;
    // A run of two cannot be closed by a run of one, so both stay as text.
    QTest::newRow("tildes must pair by length") << u"~~s~"_s << u"~~s~"_s;
    QTest::newRow("triple tilde is text") << u"~~~s~~~"_s << u"~~~s~~~"_s;
    QTest::newRow("triple star") << u"***a***"_s << u"es:a"_s;
    // The inner "**" could open or close, and 1 + 2 is a multiple of three, so it may not pair
    // with the first star. The last star skips it for the same reason and pairs with the first, as
    // 1 + 1 = 2.
    QTest::newRow("rule of three") << u"*a**b*"_s << u"e:a**b"_s;
    QTest::newRow("heading marker stays") << u"# h *e*"_s << u"# h |e:e"_s;
    QTest::newRow("list marker stays") << u"- a"_s << u"- a"_s;
    QTest::newRow("white space kept") << u"a  b\n  c"_s << u"a  b\n  c"_s;
    QTest::newRow("backslash break") << u"a\\\nb"_s << u"a\nb"_s;
    // A space ends a bare target, so this is no link; the angle brackets in the next row allow it.
    QTest::newRow("relative link") << u"[x](assets/a b.md)"_s << u"[x](assets/a b.md)"_s;
    QTest::newRow("angle target") << u"[x](<assets/a b.md>)"_s << u"@assets/a b.md:x"_s;
    QTest::newRow("nested brackets") << u"[a [b] c](d)"_s << u"@d:a [b] c"_s;
    QTest::newRow("balanced parentheses") << u"[a](b(c)d)"_s << u"@b(c)d:a"_s;
    QTest::newRow("title dropped") << u"[a](b \"t\")"_s << u"@b:a"_s;
    QTest::newRow("escapes in target") << u"[a](b\\)c)"_s << u"@b)c:a"_s;
    // Once the inner link is formed, the bracket around it can no longer become one.
    QTest::newRow("no link inside link") << u"[[a](b)](c)"_s << u"[|@b:a|](c)"_s;
    QTest::newRow("link text emphasis") << u"**[a](u)**"_s << u"s@u:a"_s;
    QTest::newRow("emphasis cannot cross link") << u"*[a*](u)"_s << u"*|@u:a*"_s;
    QTest::newRow("code beats link") << u"[a `](x)`"_s << u"[a |c:](x)"_s;
    QTest::newRow("reference link stays") << u"[a][b]"_s << u"[a][b]"_s;
    QTest::newRow("uri autolink") << u"<https://x.cn/a?b=1>"_s << u"@https://x.cn/a?b=1:https://x.cn/a?b=1"_s;
    QTest::newRow("mail autolink") << u"<a.b@c.cn>"_s << u"@mailto:a.b@c.cn:a.b@c.cn"_s;
    // The target has its reference decoded while the visible text keeps the source spelling; the
    // backslash stays in both.
    QTest::newRow("autolink keeps escapes, reads references") << u"<ab:c\\d&amp;e>"_s << u"@ab:c\\d&e:ab:c\\d&amp;e"_s;
    QTest::newRow("raw html stays") << u"<span>x</span>"_s << u"<span>x</span>"_s;
    QTest::newRow("image keeps alt") << u"![alt *x*](p.png)"_s << u"alt |e:x"_s;
    QTest::newRow("image inside link") << u"[![i](p.png)](u)"_s << u"@u:i"_s;
    // Hexadecimal 4e2d and decimal 20013 are the same character. An unknown name stays as written,
    // and code point zero becomes the replacement character.
    QTest::newRow("entities") << u"&amp; &#x4e2d; &#20013; &copy; &bogus; &#0;"_s
                              << u"& 中 中 © &bogus; \uFFFD"_s;
    QTest::newRow("entity in target") << u"[a](x&amp;y)"_s << u"@x&y:a"_s;
    QTest::newRow("double backticks") << u"``a`b``"_s << u"c:a`b"_s;
    QTest::newRow("code strips one space") << u"` a `"_s << u"c:a"_s;
    QTest::newRow("unclosed code") << u"`a *b*"_s << u"`a |e:b"_s;
    QTest::newRow("code inside emphasis") << u"*a `*` b*"_s << u"e:a |ec:*|e: b"_s;
    // The first "**" has a letter before it and punctuation after it, so it cannot open. Chinese
    // characters count as letters, not punctuation, hence the strong text in the next row.
    QTest::newRow("punctuation flanking") << u"a**\"b\"**"_s << u"a**\"b\"**"_s;
    QTest::newRow("chinese around strong") << u"中**文**字"_s << u"中|s:文|字"_s;
    QTest::newRow("strike before a link") << u"由 ~~草稿~~ 见 [记录](u)。"_s << u"由 |~:草稿| 见 |@u:记录|。"_s;
    QTest::newRow("unclosed bracket") << u"[a](b"_s << u"[a](b"_s;
}

void MarkdownInlineTest::parse()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(describe(MarkdownInline::parse(input)), expected);
}

// Random one-line texts of the marks' characters, read by both parsers.
// Tildes are left to the table: md4c opens and closes them by white space
// alone, where we apply the flanking rules of the other delimiters.
void MarkdownInlineTest::agreesWithMd4c()
{
#ifndef HAVE_MD4C
    QSKIP("md4c is not installed");
#else
    // "&#42;" stands for a star but must not act as a delimiter, and the lone backslash may escape
    // whichever piece follows it.
    static const QStringList pieces = {
        u"a"_s, u"b"_s, u" "_s, u"  "_s, u"`"_s, u"``"_s, u"["_s, u"]"_s, u"("_s, u")"_s, u"]("_s, u"!["_s,
        u"\\"_s, u"<"_s, u">"_s, u"&amp;"_s, u"&#42;"_s, u"\""_s, u"."_s, u"中"_s, u"https://x.cn"_s,
        u"a@b.cn"_s, u"<x/y>"_s};
    // md4c weighs the rule of three differently for runs that touch
    // punctuation on both sides, so delimiters here stand between letters
    // and spaces, where both readings agree.
    static const QStringList delimiters = {u"*"_s, u"**"_s, u"***"_s, u"_"_s, u"__"_s};
    static const QStringList neighbours = {u"a"_s, u" "_s, u"中"_s};
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(27);
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        // The letters at both ends keep the line from starting a block such as a list or heading,
        // and keep outer white space from being trimmed.
        QString text = u"a"_s;
        const int count = 1 + int(random.bounded(14));
        for (int i = 0; i < count; ++i) {
            if (random.bounded(3) == 0)
                text += neighbours[int(random.bounded(neighbours.size()))]
                    + delimiters[int(random.bounded(delimiters.size()))]
                    + neighbours[int(random.bounded(neighbours.size()))];
            else
                text += pieces[int(random.bounded(pieces.size()))];
        }
        text += u'b';
        // md4c also pairs delimiters inside a link target with ones outside.
        static const QRegularExpression delimiterInTarget(u"\\]\\(\\s*[^\\s)]*[*_]"_s);
        // Skips texts such as "](a*b", where a star or underscore follows the opening parenthesis
        // before any space or closing parenthesis.
        if (text.contains(delimiterInTarget))
            continue;
        const QString ours = describe(MarkdownInline::parse(text));
        const QString theirs = describe(Md4cRuns::of(text));
        if (ours != theirs)
            QFAIL(qPrintable(u"%1\n  ours:   %2\n  md4c:   %3"_s.arg(text, ours, theirs)));
        ++compared;
    }
    // Guards against a filter that skips too much: at least 15001 of the 20000 rounds must really
    // have been compared.
    QVERIFY2(compared > 15000, qPrintable(QString::number(compared)));
#endif
}

// The tests need no application object. The moc output is included after this because the Q_OBJECT
// class is declared in a source file, not a header.
QTEST_APPLESS_MAIN(MarkdownInlineTest)
#include "MarkdownInlineTest.moc"
