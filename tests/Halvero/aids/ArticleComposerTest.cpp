/*
 * Pins the text handling that turns dictated words and the user's records into an article and a
 * Markdown note. The tests follow the material through its stages: terms and keywords from text,
 * scored picks with excerpts, the prompts, the cleaned model reply or the offline article, and the
 * finished note. Expected strings are compared whole in most places, so blank lines and
 * punctuation count. Times are given in UTC and formatted through a Shanghai calendar, which keeps
 * the results independent of the machine's zone.
 */
#include <QTest>

#include <ctime>
#include <limits>

#include "aids/ArticleComposer.h"
#include "text/Text.h"

using namespace halvero;
using namespace Qt::StringLiterals;

namespace halvero::ArticleComposer {
// Placed in Article's own namespace so that argument-dependent lookup finds it when a failed
// comparison is printed.
QDebug operator<<(QDebug debug, const Article &article)
{
    return debug << article.title << article.body;
}
} // namespace halvero::ArticleComposer

#include "TestPrinting.h"

using ArticleComposer::Article;
using ArticleComposer::Pick;
using ArticleComposer::Source;

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

QString repeated(const QString &unit, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += unit;
    return out;
}

// Terms are compared as a set, so neither their order nor repetition matters.
QSet<QString> set(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

// Names its zone outright instead of relying on the process's time zone.
Calendar shanghai()
{
    return Calendar::chinaWeek(u"Asia/Shanghai"_s);
}

} // namespace

class ArticleComposerTest : public QObject {
    Q_OBJECT
private slots:
    void terms_data();
    void terms();
    void keywords();
    void pickScoresAndOrder();
    void excerpts();
    void systemPrompt();
    void userPrompt();
    void clean_data();
    void clean();
    void offlineArticle();
    void noteWithEverything();
    void noteWithoutExtras();
    void clock_data();
    void clock();
};

// Ideographs give overlapping pairs, so the five of 产品评审会 make four terms. Runs of digits or Latin
// letters stay whole and are lowercased, single characters give nothing, and a stop pair such as
// 我们 is dropped while its neighbour 们的 stays.
void ArticleComposerTest::terms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("ideograph pairs") << u"产品评审会"_s << QStringList{u"产品"_s, u"品评"_s, u"评审"_s, u"审会"_s};
    QTest::newRow("stop pair, latin word") << u"我们的AI"_s << QStringList{u"们的"_s, u"ai"_s};
    QTest::newRow("digits and ideographs") << u"2024年计划"_s << QStringList{u"2024"_s, u"年计"_s, u"计划"_s};
    QTest::newRow("single ideograph") << u"好"_s << QStringList{};
    QTest::newRow("single letter") << u"a 好 b"_s << QStringList{};
    QTest::newRow("punctuation splits") << u"周报，计划;ab-cd"_s << QStringList{u"周报"_s, u"计划"_s, u"ab"_s, u"cd"_s};
}

void ArticleComposerTest::terms()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(ArticleComposer::terms(text), set(expected));
}

void ArticleComposerTest::keywords()
{
    using ArticleComposer::keywords;
    // The repeated 周报 is listed once. The next check shows that words with equal counts keep their
    // order in the text.
    QCOMPARE(keywords(u"周报，计划，周报"_s, 8), (QStringList{u"周报"_s, u"计划"_s}));
    QCOMPARE(keywords(u"计划，周报"_s, 8), (QStringList{u"计划"_s, u"周报"_s}));
    QCOMPARE(keywords(u"计划，周报"_s, 1), QStringList{u"计划"_s});
    // Unlike terms, keywords keep their case, so AI and ai both stay. The bare number, the English
    // stop words and 我们 drop out.
    QCOMPARE(keywords(u"2024 AI ai The the and 我们"_s, 8), (QStringList{u"AI"_s, u"ai"_s}));
    QCOMPARE(keywords(QString(), 8), QStringList());
    // Chinese running text is cut into dictionary words, not characters.
    const QStringList words = keywords(u"我们讨论了产品发布计划，产品发布计划需要调整。"_s, 8);
    // The exact cut is left open, and only properties that must hold are checked. The emptiness
    // check has to come first, because words.first() needs an element.
    QVERIFY(!words.isEmpty());
    for (const QString &word : words)
        QVERIFY2(Text::graphemeCount(word) >= 2, qPrintable(word));
    QVERIFY(!words.contains(u"我们"_s));
    QVERIFY(words.first().contains(u"产品"_s) || words.first().contains(u"计划"_s) || words.first().contains(u"发布"_s));
}

// The query's terms are 预算, 算评 and 评审. One hit in a title scores 3 and one in the text scores 1.
// The last three arguments of pick are the number of picks, the excerpt length and the lowest
// score allowed.
void ArticleComposerTest::pickScoresAndOrder()
{
    const Source titleHit{u"a"_s, u"会议纪要"_s, u"预算"_s, utc(2025, 1, 1), u"无关内容"_s};
    const Source textHits{u"b"_s, u"Duo 笔记"_s, u"别的"_s, utc(2025, 1, 2), u"预算和评审"_s};
    const Source newer{u"c"_s, u"灵感"_s, u"预算"_s, utc(2025, 2, 1), u"无关"_s};
    const QList<Pick> picks =
        ArticleComposer::pick(u"预算评审"_s, {titleHit, textHits, newer}, 4, 900, 3);
    QCOMPARE(picks.size(), 2);
    // Both sources score 3 through the title 预算, and the tie goes to the later date, although
    // newer was passed last.
    QCOMPARE(picks[0].source, newer);
    QCOMPARE(picks[1].source, titleHit);
    QCOMPARE(picks[1].score, 3);
    // A source picked for its title alone still gets an excerpt, though its text shares no term
    // with the query.
    QCOMPARE(picks[1].excerpt, u"无关内容"_s);
    // textHits shares 预算 and 评审 with its text only: 2, below the minimum.
    QCOMPARE(ArticleComposer::pick(u"预算评审"_s, {textHits}, 4, 900, 2).first().score, 2);
    QVERIFY(ArticleComposer::pick(u"预算评审"_s, {titleHit, newer}, 1, 900, 3).size() == 1);
    // A single ideograph yields no terms, and a query without terms picks nothing even with a
    // minimum of 0.
    QVERIFY(ArticleComposer::pick(u"好"_s, {titleHit}, 4, 900, 0).isEmpty());
}

void ArticleComposerTest::excerpts()
{
    const QSet<QString> query = ArticleComposer::terms(u"预算评审"_s);
    // Paragraphs are trimmed, empty ones dropped, and the rest joined by one line end.
    QCOMPARE(ArticleComposer::excerpt(u"  第一段 \n\n\n\n第二段\n"_s, query, 100), u"第一段\n第二段"_s);

    const QString best = u"预算评审"_s + repeated(u"长"_s, 30);
    // The paragraph with hits goes first and uses the whole limit: four characters of 预算评审 and six
    // of 长 make 10. 无关 gets no room although it stands earlier.
    QCOMPARE(ArticleComposer::excerpt(u"无关\n\n"_s + best, query, 10), u"预算评审长长长长长长"_s);

    // Ranked by hits, then put back in text order; a shorter paragraph further
    // down still fits into what is left.
    const QString text = u"开头无关的话很长很长\n\n预算有变\n\n评审通过预算\n\n短"_s;
    // 评审通过预算 has two hits and takes 6 of 12, 预算有变 takes 4, the ten-character opening no longer
    // fits in the 2 left, and 短 takes 1. The joining line ends are not counted, so the result is
    // 13 characters long.
    QCOMPARE(ArticleComposer::excerpt(text, query, 12), u"预算有变\n评审通过预算\n短"_s);
}

void ArticleComposerTest::systemPrompt()
{
    const QString prompt = ArticleComposer::system();
    // Seven line ends mean eight lines, with none after the last rule.
    QCOMPARE(prompt.count(u'\n'), 7);
    QVERIFY(prompt.startsWith(u"你是写作助手「rero」。"_s));
    QVERIFY(prompt.endsWith(u"6. 只输出文章本身，不要用代码块包起来，不要任何解释。"_s));
    QVERIFY(prompt.contains(u"\n4. 结构：开头一段概述；正文用二级标题分节，适当用列表或表格；口述里提到待办或下一步时，最后用“## 下一步”列出“- [ ] ”待办。\n"_s));
}

void ArticleComposerTest::userPrompt()
{
    const QDateTime now = utc(2025, 3, 6, 17); // Friday morning in Shanghai
    // 17:00 UTC plus eight hours is 01:00 on 7 March, so a date taken in UTC would be a day early.
    // Without picks, the references collapse into one line.
    QCOMPARE(ArticleComposer::user(u"说的话"_s, {}, now, shanghai()),
             u"当前日期：2025-03-07 星期五\n\n口述原文：\n说的话\n\n参考资料：无（只根据口述写）\n"_s);
    const QList<Pick> picks{
        {{u"note:1"_s, u"会议纪要"_s, u"周会"_s, utc(2025, 3, 3, 2), u"全文"_s}, u"摘录一"_s, 5},
        {{u"duo:x.md"_s, u"Duo 笔记"_s, u"想法"_s, utc(2025, 3, 4, 2), u"全文"_s}, u"摘录二"_s, 3},
    };
    // References are numbered from 1 and carry the excerpt, not the source's full text or its id.
    QCOMPARE(ArticleComposer::user(u"说的话"_s, picks, now, shanghai()),
             u"当前日期：2025-03-07 星期五\n\n口述原文：\n说的话\n\n参考资料（来自用户自己的记录）：\n"
             "\n[1] 会议纪要《周会》2025-03-03 星期一\n摘录一\n"
             "\n[2] Duo 笔记《想法》2025-03-04 星期二\n摘录二\n"_s);
}

// An empty optional means that the reply is rejected. The fallback title 备用 appears where the
// reply supplies no usable heading.
void ArticleComposerTest::clean_data()
{
    const QString body = u"这是一段足够长的正文内容，超过二十个字符没有问题。"_s;
    QTest::addColumn<QString>("reply");
    QTest::addColumn<std::optional<Article>>("expected");
    QTest::newRow("fenced markdown") << u"```markdown\n# 周报\n\n"_s + body + u"\n```"_s
                                     << std::optional<Article>(Article{u"周报"_s, body});
    QTest::newRow("short preamble") << u"好的，下面是文章：\n# 标题\n"_s + body
                                    << std::optional<Article>(Article{u"标题"_s, body});
    // After 60 characters of preamble, the heading no longer counts as the article's start: the
    // whole reply becomes the body and the title falls back.
    const QString longPreamble = repeated(u"话"_s, 60) + u"\n# 标题\n"_s + body;
    QTest::newRow("long preamble") << longPreamble << std::optional<Article>(Article{u"备用"_s, longPreamble});
    // The minimum of 20 applies to the body without its heading, so 19 characters fail and 20
    // pass.
    QTest::newRow("19 characters") << u"# 标题\n"_s + repeated(u"字"_s, 19) << std::optional<Article>();
    QTest::newRow("20 characters") << u"# 标题\n"_s + repeated(u"字"_s, 20)
                                   << std::optional<Article>(Article{u"标题"_s, repeated(u"字"_s, 20)});
    // A title is cut to 40 characters with no ellipsis.
    QTest::newRow("long heading") << u"# "_s + repeated(u"题"_s, 50) + u"\n"_s + body
                                  << std::optional<Article>(Article{repeated(u"题"_s, 40), body});
    // A blank heading line is removed from the body even though it gives no title.
    QTest::newRow("empty heading") << u"# \t\n"_s + body << std::optional<Article>(Article{u"备用"_s, body});
    QTest::newRow("no heading") << body << std::optional<Article>(Article{u"备用"_s, body});
    QTest::newRow("fence without line end") << u"```"_s << std::optional<Article>();
}

void ArticleComposerTest::clean()
{
    QFETCH(QString, reply);
    QFETCH(std::optional<Article>, expected);
    QCOMPARE(ArticleComposer::clean(reply, u"备用"_s), expected);
}

void ArticleComposerTest::offlineArticle()
{
    const Article article = ArticleComposer::offline(u"嗯，第一句。第二句！第三句？第四句!第五句"_s);
    // The filler 嗯 is removed, four sentences fill a paragraph, and the fifth opens the next. It
    // gets the 。 it lacked, while existing end marks stay as they were, the half-width one
    // included.
    QCOMPARE(article.body, u"第一句。第二句！第三句？第四句!\n\n第五句。"_s);
    QCOMPARE(article.title, u"第一句"_s);
    QCOMPARE(ArticleComposer::offline(QString()), (Article{u"灵感"_s, QString()}));
}

void ArticleComposerTest::noteWithEverything()
{
    const QList<Pick> picks{
        {{u"note:1"_s, u"会议纪要"_s, u"周会"_s, utc(2025, 3, 3, 2), u"全文"_s}, u"摘录"_s, 5},
        {{u"duo:x.md"_s, u"Duo 笔记"_s, u"想法"_s, utc(2025, 3, 4, 2), u"全文"_s}, u"摘录"_s, 3},
    };
    // The first recording has a length and the second has none. The dictated text has outer spaces
    // and an inner blank line.
    const QString note = ArticleComposer::note(
        u"标题"_s, u"正文"_s, u" 第一行\n\n第三行 "_s,
        {{u"assets/rero-1.m4a"_s, 65.0}, {u"assets/rero 2.m4a"_s, std::nullopt}}, picks, u"deepseek-chat"_s,
        utc(2025, 3, 7, 1, 30), shanghai());
    // Several recordings are numbered, and an unknown length is left out. The path with a space
    // needs angle brackets to remain one Markdown link target, and the blank line becomes a bare
    // ">" so that the quote isn't broken in two.
    QCOMPARE(note,
             u"# 标题\n\n> [!rero] 由语音生成 · 2025-03-07 09:30 · deepseek-chat · 参考了 2 篇你的记录\n\n正文\n\n---\n"
             "\n## 原声录音\n\n[原始录音 1 · 1分5秒](assets/rero-1.m4a)\n\n[原始录音 2](<assets/rero 2.m4a>)\n"
             "\n## 口述原文\n\n> 第一行\n>\n> 第三行\n"
             "\n## 参考资料\n\n- 会议纪要 · 周会（3月3日）\n- Duo 笔记 · 想法（3月4日）\n"_s);
}

void ArticleComposerTest::noteWithoutExtras()
{
    const QString note = ArticleComposer::note(u"标题"_s, u"正文"_s, u"  "_s, {{u"a.m4a"_s, 42.4}}, {}, u"本地"_s,
                                               utc(2025, 3, 7, 1, 30), shanghai());
    // A single recording gets no number. Without picks, both the count in the header and the
    // reference section vanish, and a blank dictation leaves one bare ">".
    QCOMPARE(note, u"# 标题\n\n> [!rero] 由语音生成 · 2025-03-07 09:30 · 本地\n\n正文\n\n---\n"
                   "\n## 原声录音\n\n[原始录音 · 42秒](a.m4a)\n"
                   "\n## 口述原文\n\n>\n"_s);
}

void ArticleComposerTest::clock_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("42.4") << 42.4 << u"42秒"_s;
    // Rounding comes before the split into minutes: 59.5 becomes 60 and so 1分0秒, never 60秒.
    QTest::newRow("59.5") << 59.5 << u"1分0秒"_s;
    QTest::newRow("65") << 65.0 << u"1分5秒"_s;
    // Minutes run on past an hour.
    QTest::newRow("3600") << 3600.0 << u"60分0秒"_s;
    QTest::newRow("0.4") << 0.4 << u"0秒"_s;
    // NaN and infinity have no integer value, and converting them is undefined in C++, so they
    // must be caught before rounding to whole seconds.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u"0秒"_s;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << u"0秒"_s;
}

void ArticleComposerTest::clock()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    QCOMPARE(ArticleComposer::clock(seconds), expected);
}

QTEST_APPLESS_MAIN(ArticleComposerTest)
#include "ArticleComposerTest.moc"
