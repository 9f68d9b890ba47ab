/*
 * Checks the text that NoteFormatter sends to a language model and the handling of what comes
 * back. The prompt and the user message are compared literally; the other three tests read tables,
 * each filled by the slot of the same name ending in _data, and run once per row. The tested steps
 * fit together: clean unwraps a reply and normalises its line ends, references lists the link and
 * image targets in a text, and validate turns down a reply that lost such targets or too much
 * text.
 */
#include <QTest>

#include "aids/NoteFormatter.h"
#include "TestPrinting.h"

using namespace halvero;
using namespace Qt::StringLiterals;

class NoteFormatterTest : public QObject {
    Q_OBJECT
private slots:
    void systemPromptIsExact();
    void userMessage();
    void clean_data();
    void clean();
    void references_data();
    void references();
    void validate_data();
    void validate();
};

// A hex escape in a C++ literal takes in each hex digit that follows it. When editing the golden
// text, a digit or a letter from a to f right after an escape must therefore start a new quoted
// piece.
void NoteFormatterTest::systemPromptIsExact()
{
    // A golden copy: the model's behaviour was tuned against these bytes.
    const QByteArray golden =
        "\xe4\xbd\xa0\xe6\x98\xaf\xe4\xbc\x9a\xe8\xae\xae\xe7\xba\xaa\xe8\xa6\x81\xe6\x8e\x92\xe7\x89\x88\xe5\x8a"
        "\xa9\xe6\x89\x8b\xe3\x80\x82\xe6\x8a\x8a\xe7\x94\xa8\xe6\x88\xb7\xe7\xbb\x99\xe7\x9a\x84\xe7\xba\xaa\xe8"
        "\xa6\x81\xe6\x95\xb4\xe7\x90\x86\xe6\x88\x90\xe8\xa7\x84\xe8\x8c\x83\xe3\x80\x81\xe6\xb8\x85\xe6\x99\xb0"
        "\xe7\x9a\x84 Markdown\xe3\x80\x82\xe7\x9b\xb4\xe6\x8e\xa5\xe8\xbe\x93\xe5\x87\xba\xe6\x95\xb4\xe7\x90"
        "\x86\xe5\x90\x8e\xe7\x9a\x84 Markdown \xe6\xad\xa3\xe6\x96\x87\xef\xbc\x8c\xe4\xb8\x8d\xe8\xa6\x81\xe8"
        "\xa7\xa3\xe9\x87\x8a\xef\xbc\x8c\xe4\xb8\x8d\xe8\xa6\x81\xe7\x94\xa8\xe4\xbb\xa3\xe7\xa0\x81\xe5\x9d\x97"
        "\xe5\x8c\x85\xe8\xb5\xb7\xe6\x9d\xa5\xe3\x80\x82\n"
        "\xe5\xbf\x85\xe9\xa1\xbb\xe9\x81\xb5\xe5\xae\x88\xef\xbc\x9a\n"
        "1. \xe4\xb8\x8d\xe6\x94\xb9\xe5\x8f\x98\xe5\x8e\x9f\xe6\x84\x8f\xef\xbc\x9a\xe4\xb8\x8d\xe5\xa2\x9e\xe5"
        "\x8a\xa0\xe5\x8e\x9f\xe6\x96\x87\xe6\xb2\xa1\xe6\x9c\x89\xe7\x9a\x84\xe4\xbf\xa1\xe6\x81\xaf\xef\xbc\x8c"
        "\xe4\xb8\x8d\xe5\x88\xa0\xe5\x87\x8f\xe4\xba\x8b\xe5\xae\x9e\xe3\x80\x81\xe6\x95\xb0\xe5\xad\x97\xe3\x80"
        "\x81\xe4\xba\xba\xe5\x90\x8d\xe3\x80\x81\xe6\x97\xb6\xe9\x97\xb4\xe3\x80\x81\xe7\xbb\x93\xe8\xae\xba\xef"
        "\xbc\x8c\xe4\xb8\x8d\xe6\x94\xb9\xe5\x86\x99\xe8\xa7\x82\xe7\x82\xb9\xe3\x80\x82\xe5\x8f\xaf\xe4\xbb\xa5"
        "\xe4\xbf\xae\xe6\xad\xa3\xe6\x98\x8e\xe6\x98\xbe\xe7\x9a\x84\xe9\x94\x99\xe5\x88\xab\xe5\xad\x97\xe5\x92"
        "\x8c\xe6\xa0\x87\xe7\x82\xb9\xe3\x80\x82\n"
        "2. \xe7\xac\xac\xe4\xb8\x80\xe8\xa1\x8c\xe4\xbf\x9d\xe7\x95\x99\xe5\x8e\x9f\xe6\x9d\xa5\xe7\x9a\x84\xe4"
        "\xb8\x80\xe7\xba\xa7\xe6\xa0\x87\xe9\xa2\x98\xef\xbc\x88# \xe6\xa0\x87\xe9\xa2\x98\xef\xbc\x89\xef\xbc"
        "\x9b\xe6\xb2\xa1\xe6\x9c\x89\xe5\xb0\xb1\xe4\xb8\x8d\xe8\xa6\x81\xe5\x8a\xa0\xe3\x80\x82\n"
        "3. \xe6\x8c\x89\xe5\x86\x85\xe5\xae\xb9\xe5\x88\x86\xe8\x8a\x82\xef\xbc\x8c\xe7\x94\xa8 ## \xe5\xb0\x8f"
        "\xe6\xa0\x87\xe9\xa2\x98\xef\xbc\x8c\xe4\xbe\x8b\xe5\xa6\x82 \xe8\xae\xae\xe9\xa2\x98\xe3\x80\x81\xe8"
        "\xae\xa8\xe8\xae\xba\xe3\x80\x81\xe7\xbb\x93\xe8\xae\xba\xe3\x80\x81\xe5\xbe\x85\xe5\x8a\x9e\xef\xbc\x9b"
        "\xe5\x8e\x9f\xe6\x96\x87\xe5\xb7\xb2\xe6\x9c\x89\xe7\x9a\x84\xe5\xb0\x8f\xe6\xa0\x87\xe9\xa2\x98\xe4\xbf"
        "\x9d\xe7\x95\x99\xe5\x8e\x9f\xe5\x90\x8d\xe3\x80\x82\n"
        "4. \xe5\xb9\xb6\xe5\x88\x97\xe7\x9a\x84\xe8\xa6\x81\xe7\x82\xb9\xe6\x94\xb9\xe6\x88\x90\xe5\x88\x97\xe8"
        "\xa1\xa8\xef\xbc\x9b\xe9\x9c\x80\xe8\xa6\x81\xe5\x81\x9a\xe7\x9a\x84\xe4\xba\x8b\xe6\x94\xb9\xe6\x88\x90"
        "\xe4\xbb\xbb\xe5\x8a\xa1\xe5\x88\x97\xe8\xa1\xa8 - [ ] \xe5\x86\x85\xe5\xae\xb9\xef\xbc\x8c\xe5\xb7\xb2"
        "\xe5\xae\x8c\xe6\x88\x90\xe7\x9a\x84\xe7\x94\xa8 - [x]\xef\xbc\x9b\xe8\xb4\x9f\xe8\xb4\xa3\xe4\xba\xba"
        "\xe3\x80\x81\xe6\x88\xaa\xe6\xad\xa2\xe6\x97\xb6\xe9\x97\xb4\xe4\xbf\x9d\xe7\x95\x99\xe5\x9c\xa8\xe5\x90"
        "\x8c\xe4\xb8\x80\xe8\xa1\x8c\xe3\x80\x82\n"
        "5. \xe9\x80\x82\xe5\x90\x88\xe5\xaf\xb9\xe6\xaf\x94\xe7\x9a\x84\xe5\xa4\x9a\xe5\x88\x97\xe4\xbf\xa1\xe6"
        "\x81\xaf\xe5\x8f\xaf\xe4\xbb\xa5\xe6\x95\xb4\xe7\x90\x86\xe6\x88\x90\xe8\xa1\xa8\xe6\xa0\xbc\xe3\x80\x82"
        "\n"
        "6. \xe5\x9b\xbe\xe7\x89\x87 ![](...)\xe3\x80\x81\xe9\x93\xbe\xe6\x8e\xa5 [..](...)\xe3\x80\x81\xe7\xbd"
        "\x91\xe5\x9d\x80\xe3\x80\x81\xe4\xbb\xa3\xe7\xa0\x81\xe5\x9d\x97\xe5\xbf\x85\xe9\xa1\xbb\xe5\x8e\x9f\xe6"
        "\xa0\xb7\xe4\xbf\x9d\xe7\x95\x99\xef\xbc\x8c\xe4\xb8\x8d\xe8\x83\xbd\xe6\x94\xb9\xe8\xb7\xaf\xe5\xbe\x84"
        "\xef\xbc\x8c\xe4\xb8\x8d\xe8\x83\xbd\xe4\xb8\xa2\xe3\x80\x82\n"
        "7. \xe5\xbc\x95\xe7\x94\xa8\xe5\x9d\x97 > \xe5\xbc\x80\xe5\xa4\xb4\xe7\x9a\x84\xe4\xbc\x9a\xe8\xae\xae"
        "\xe4\xbf\xa1\xe6\x81\xaf\xef\xbc\x88\xe6\x97\xb6\xe9\x97\xb4\xe3\x80\x81\xe5\x9c\xb0\xe7\x82\xb9\xe3\x80"
        "\x81\xe5\x8f\x82\xe4\xbc\x9a\xe4\xba\xba\xef\xbc\x89\xe4\xbf\x9d\xe7\x95\x99\xe5\x9c\xa8\xe6\xa0\x87\xe9"
        "\xa2\x98\xe4\xb8\x8b\xe6\x96\xb9\xe3\x80\x82";
    QCOMPARE(NoteFormatter::system().toUtf8(), golden);
    // Eight line feeds separate nine lines, so the prompt has no line feed after its last line.
    QCOMPARE(NoteFormatter::system().count(u'\n'), 8);
    QCOMPARE(NoteFormatter::maxLength, 30000);
}

void NoteFormatterTest::userMessage()
{
    // Title and body go in unchanged: the blanks around the title and the \r\n in the body must
    // both survive.
    QCOMPARE(NoteFormatter::user(u" 周会 "_s, u"# 周会\r\n内容"_s), u"纪要标题： 周会 \n\n纪要原文：\n# 周会\r\n内容"_s);
}

void NoteFormatterTest::clean_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("fenced markdown") << u"```markdown\n# 周会\n\n- a\n```"_s << u"# 周会\n\n- a\n"_s;
    QTest::newRow("fence with spaces around") << u"\n  ```md\n# t\n```  \n\n"_s << u"# t\n"_s;
    QTest::newRow("closing fence indented") << u"```\n# t\n \t```"_s << u"# t\n"_s;
    // The closing fence is dropped only when nothing but white space follows it. Here prose
    // follows, so the opening fence goes and the second one stays as ordinary text.
    QTest::newRow("prose after fence") << u"```\n# t\n```\n好的"_s << u"# t\n```\n好的\n"_s;
    // With no fence at the start, the last fence closes a code block of the note itself. Removing
    // it would leave that block open.
    QTest::newRow("only ends with fence") << u"# t\n```\ncode\n```"_s << u"# t\n```\ncode\n```\n"_s;
    QTest::newRow("windows line ends") << u"# t\r\n\r\n- a\r- b\r\n"_s << u"# t\n\n- a\n- b\n"_s;
    // Input without any text gives a single line feed instead of an empty string, in this row and
    // the three after it.
    QTest::newRow("empty") << u""_s << u"\n"_s;
    QTest::newRow("blank") << u" \n\t\n"_s << u"\n"_s;
    QTest::newRow("only a fence") << u"```\n```"_s << u"\n"_s;
    QTest::newRow("lone fence") << u"```"_s << u"\n"_s;
}

void NoteFormatterTest::clean()
{
    QFETCH(QString, reply);
    QFETCH(QString, cleaned);
    QCOMPARE(NoteFormatter::clean(reply), cleaned);
}

void NoteFormatterTest::references_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("references");
    QTest::newRow("image and link") << u"![a](img/a.png) [b]( docs/b.md ) ![c](<x.png>)"_s
                                    << QStringList{u"img/a.png"_s, u"docs/b.md"_s, u"x.png"_s};
    // The address appears as a link target and again as bare text, yet is listed once.
    QTest::newRow("web link once") << u"[s](https://a.cn/x) 见 https://a.cn/x"_s
                                   << QStringList{u"https://a.cn/x"_s};
    QTest::newRow("space in brackets") << u"[f](<docs/my file.md>)"_s << QStringList{u"docs/my"_s};
    // A bare address runs up to white space, ) or >. The Chinese full stop does not end it, so the
    // stop and the words up to the next blank become part of the first address.
    QTest::newRow("bare address keeps full stop")
        << u"见 http://a.cn/p。下一句 https://b.cn/q) 和 <https://c.cn/r>"_s
        << QStringList{u"http://a.cn/p。下一句"_s, u"https://b.cn/q"_s, u"https://c.cn/r"_s};
    QTest::newRow("duplicates") << u"![](a.png) ![](a.png)"_s << QStringList{u"a.png"_s};
    QTest::newRow("none") << u"# 标题\n正文"_s << QStringList{};
}

void NoteFormatterTest::references()
{
    QFETCH(QString, text);
    QFETCH(QStringList, references);
    QCOMPARE(NoteFormatter::references(text), references);
}

void NoteFormatterTest::validate_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("message"); // empty: passes

    const QString lost = u"整理结果比原文少了太多内容，已保留原文"_s;
    const QString a41 = QString(41, u'字');
    // White space alone counts as no reply. The original is too short for the length rule, so that
    // rule would not catch this.
    QTest::newRow("empty reply") << u"正文"_s << u" \n"_s << u"模型没有返回内容"_s;
    QTest::newRow("duplicate image kept once") << u"![](a.png)\n![](a.png)"_s << u"![](a.png)\n"_s << QString();
    QTest::newRow("two of three links lost")
        << u"[a](x.md) [b](y.md) [c](z.md)"_s << u"[a](x.md)\n"_s << u"整理结果漏掉了 2 个图片或链接，已保留原文"_s;
    // Targets are compared as written, without decoding, so %20 and a blank make different
    // targets.
    QTest::newRow("target rewritten") << u"![](my%20a.png)"_s << u"![](<my a.png>)"_s
                                      << u"整理结果漏掉了 1 个图片或链接，已保留原文"_s;
    // The original's address includes the full stop, as in the rows for references. Dropping the
    // stop therefore counts as losing one target.
    QTest::newRow("full stop moved") << u"见 https://a.cn/p。"_s << u"见 https://a.cn/p\n"_s
                                     << u"整理结果漏掉了 1 个图片或链接，已保留原文"_s;
    QTest::newRow("added reference is fine") << u"正文"_s << u"正文 https://x.cn\n"_s << QString();
    // A reply must keep at least half the characters: 20 * 2 = 40 is below 41, while 21 * 2 = 42
    // in the next row is enough.
    QTest::newRow("41 to 20") << a41 << QString(20, u'字') << lost;
    QTest::newRow("41 to 21") << a41 << QString(21, u'字') << QString();
    // An original of 40 characters is exempt from the length rule, so even a single remaining
    // character passes.
    QTest::newRow("40 to 1") << QString(40, u'字') << u"字"_s << QString();
    // Without white space this is 20 + 21 = 41 characters against 20. Counting the six blanks and
    // line feeds in the reply would hide the loss.
    QTest::newRow("white space does not count")
        << (QString(20, u'字') + u"\n \n\t"_s + QString(21, u'字')) << (QString(20, u'字') + u"\n\n\n   "_s) << lost;
    QTest::newRow("markers count")
        << a41 << (u"## 议题\n- [ ] "_s + QString(14, u'字')) << QString(); // 4 + 3 + 14 = 21
    QTest::newRow("images count nothing")
        << (u"![很长很长很长很长很长很长很长很长很长很长很长很长很长很长的说明](a.png)"_s) << u"![](a.png)"_s
        << QString();
    // Each family emoji is several code points but one visible character, so the reply measures 10
    // + 11 = 21, just enough for 41.
    QTest::newRow("grapheme clusters") << QString(41, u'字') << QString(10, u'字') + u"👨‍👩‍👧‍👦"_s.repeated(11)
                                       << QString();
}

void NoteFormatterTest::validate()
{
    QFETCH(QString, original);
    QFETCH(QString, formatted);
    QFETCH(QString, message);
    const auto result = NoteFormatter::validate(original, formatted);
    // A pass has no value. It becomes a null string here, which QString compares as equal to an
    // empty message.
    QCOMPARE(result.value_or(QString()), message);
}

// No application object is created, so the tested code must work without one. The moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(NoteFormatterTest)
#include "NoteFormatterTest.moc"
