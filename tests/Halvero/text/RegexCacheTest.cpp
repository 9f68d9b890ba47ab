#include <QTest>

#include "text/RegexCache.h"

using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// Every match as "start-end", group 0 only.
QString spans(const QString &pattern, const QString &text)
{
    QStringList out;
    for (const RegexMatch &m : Regex::allMatches(pattern, text))
        out << u"%1-%2"_s.arg(m.start()).arg(m.end());
    return out.join(u' ');
}

// Everything a caller can ask of a pattern on a text, in one string.
QString everything(const QString &pattern, const QString &text)
{
    QString out = Regex::matches(pattern, text) ? u"yes "_s : u"no "_s;
    if (const auto first = Regex::firstMatch(pattern, text)) {
        for (const auto &group : first->groups)
            out += group ? u"(%1,%2,%3)"_s.arg(group->start).arg(group->length).arg(group->text) : u"(-)"_s;
    }
    return out + u" | "_s + spans(pattern, text) + u" | "_s + Regex::replace(pattern, text, u"<$0>"_s);
}

} // namespace

class RegexCacheTest : public QObject {
    Q_OBJECT
private slots:
    void lineEnds_data();
    void lineEnds();
    void loneSurrogates();
    void replacementTemplates_data();
    void replacementTemplates();
    void interpreterAgreesWithMachineCode();
    void shortcutsChangeNoMatch();
    void longBacktrackingInput();
};

void RegexCacheTest::lineEnds_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("matches");

    // $ holds at the end and before a line end that closes the text, a CRLF
    // being one line end: never between its CR and its LF.
    QTest::newRow("$ before CRLF") << u"$"_s << u"a\r\n"_s << u"1-1 3-3"_s;
    QTest::newRow("$ before LF") << u"$"_s << u"a\n"_s << u"1-1 2-2"_s;
    QTest::newRow("$ before CR") << u"$"_s << u"a\r"_s << u"1-1 2-2"_s;
    QTest::newRow("$ before LS") << u"$"_s << u"a\u2028"_s << u"1-1 2-2"_s;
    QTest::newRow("$ not before an inner CRLF") << u"a$"_s << u"a\r\nb"_s << u""_s;
    QTest::newRow("empty matches step over CRLF") << u"x?"_s << u"a\r\nb"_s << u"0-0 1-1 3-3 4-4"_s;
    QTest::newRow("empty matches step over a pair") << u"x?"_s << u"👍"_s << u"0-0 2-2"_s;
    // `.` stops at every line end: CR, LF, VT, FF, NEL, LS, PS.
    QTest::newRow(". stops at line ends")
        << u".+"_s << u"a\rb\vc\fd\u0085e\u2028f\u2029g"_s << u"0-1 2-3 4-5 6-7 8-9 10-11 12-13"_s;
    QTest::newRow("trailing blanks before CRLF") << u"[ \\t]+$"_s << u"ab \t\r\n"_s << u"2-4"_s;
}

void RegexCacheTest::lineEnds()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(QString, matches);
    QCOMPARE(spans(pattern, text), matches);
}

void RegexCacheTest::loneSurrogates()
{
    // Text from outside may hold halves of surrogate pairs: it is matched
    // around them, offsets stay those of the text and every unit of it is
    // kept.
    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDC4D));
    const QString text = u"a"_s + high + u"/b"_s + low + u"c/"_s;
    QCOMPARE(Regex::replace(u"[/]"_s, text, u" "_s), u"a"_s + high + u" b"_s + low + u"c "_s);
    const auto match = Regex::firstMatch(u"b(.)c"_s, text);
    QVERIFY(match);
    QCOMPARE(match->start(), 3);
    QCOMPARE(match->text(1), low);
    QCOMPARE(Regex::allMatches(u"/"_s, text).size(), 2);
    // A pattern escaped from such a text still finds it.
    QVERIFY(Regex::matches(Regex::escape(high + u"/b"_s), text));
    // A search from inside a pair starts after it.
    QCOMPARE(Regex::firstMatch(u"."_s, u"👍x"_s, 1)->start(), 2);
}

void RegexCacheTest::replacementTemplates_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("group") << u"[$1]"_s << u"[3]点到[5]点"_s;
    QTest::newRow("whole match") << u"<$0>"_s << u"<3时>点到<5时>点"_s;
    // Digits name a group only as far as the pattern has groups.
    QTest::newRow("group then digit") << u"$12"_s << u"32点到52点"_s;
    QTest::newRow("escaped dollar") << u"\\$1"_s << u"$1点到$1点"_s;
    QTest::newRow("absent group is empty") << u"$1$2"_s << u"3点到5点"_s;
    // A template that names no group leaves the text as it was.
    QTest::newRow("dollar alone") << u"$"_s << u"3时点到5时点"_s;
    QTest::newRow("named group") << u"${x}"_s << u"3时点到5时点"_s;
}

void RegexCacheTest::replacementTemplates()
{
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(Regex::replace(u"(\\d)时(x)?"_s, u"3时点到5时点"_s, replacement), expected);
}

void RegexCacheTest::interpreterAgreesWithMachineCode()
{
    const QList<std::pair<QString, QString>> cases = {
        {u"^(.*?)(推迟|延后)了?((\\d+(?:\\.\\d+)?|半)(个半|个)?(分钟|小时))(.*)$"_s, u"把周会推迟半个小时吧"_s},
        {u"(?<![零一二三四五六七八九十])([零一二三四五六七八九十]+)(?=点|分)"_s, u"三点十五分到四点"_s},
        {u"(?<!的)(的)+$"_s, u"明天的的的"_s},
        {u"(?i)(?:https?://|www\\.)[^\\s<>]+"_s, u"见 HTTP://a.b/c 和 www.x.y"_s},
        {u"(?<=\\p{sc=Han})\\s+(?=\\p{sc=Han})"_s, u"开会 \u3000 讨论\r\n方案"_s},
        {u"\\s{2,}|^[ .]+|[ .]+$"_s, u" .名字  带  空格. \r\n"_s},
        {u"(\\d+)[.](\\d+)"_s, u"v1.2 与 ３.５"_s},
    };
    for (const auto &[pattern, text] : cases) {
        const QString machine = everything(pattern, text);
        RegexCache::setInterpreterOnly(true);
        const QString interpreted = everything(pattern, text);
        RegexCache::setInterpreterOnly(false);
        QCOMPARE(interpreted, machine);
        QVERIFY2(machine.startsWith(u"yes"_s), qPrintable(pattern));
    }
}

void RegexCacheTest::shortcutsChangeNoMatch()
{
    // A lazy group from the start ends where the rest first matches, and a
    // pattern opening with many words is searched for by their first
    // characters: each must match as the same pattern spelled so that it is
    // run as written ("(?:^)", "(?:)" in front).
    const QList<std::pair<QString, QStringList>> cases = {
        {u"^(?=.*$)(.*?)(推迟|延后|晚)了?(\\d+)(分钟|小时)(.*)$"_s,
         {u"会议推迟10分钟吧"_s, u"推迟5分钟"_s, u"晚晚了3小时"_s, u"会议推迟5分钟\n"_s, u"会议推迟5分钟\r\n"_s,
          u"会议\n推迟5分钟"_s, u"会议推迟5分钟\n\r"_s, u"推迟\u2028推迟5分钟"_s, u"会议推迟"_s, QString()}},
        {u"^(?=.*$)(.+?)(取消|删掉)(了|吧)*[。.!！]?$"_s,
         {u"取消"_s, u"会取消了。"_s, u"👍取消"_s, u"\n取消"_s, u"会议取消\r\n"_s, u"取消取消"_s}},
        {u"^(.*?)(?:的)?(?:时间)?(?:改一下|调一下)"_s,
         {u"会议的时间改一下"_s, u"会\n的时间改一下"_s, u"时间调一下\n后面"_s, u"改一下"_s, u"\u2029改一下"_s}},
        {u"(?<!不)(取消|关掉|删掉)(设置?)?(提醒|闹钟)"_s,
         {u"不取消提醒"_s, u"请关掉闹钟"_s, u"删掉设置提醒和取消提醒"_s, u"提醒"_s}},
        {u"(?:的)?(?:标题|名字|主题)(?:改成|叫)(.+)"_s, {u"把会议的标题改成周会"_s, u"名字叫"_s, u"的的主题叫x"_s}},
        {u"(下下|下个|下|这)?(周|星期)([一二三])"_s, {u"下下周一和这星期三"_s, u"周五"_s, u"星期二\r\n下周三"_s}},
        {u"(?<=[点时])([一二三四五]+)分?"_s, {u"三点二十五分"_s, u"五时"_s, u"两点"_s}},
        // Another way in after a `|` outside every group.
        {u"(提醒|闹钟)关|(取消|关掉|删掉)了"_s, {u"删掉了"_s, u"闹钟关了"_s, u"关了"_s}},
        // A lone surrogate is read as U+FFFD.
        {u"(\uFFFD了|a了|b了)"_s, {QString(QChar(0xD800)) + u"了"_s, u"c了"_s}},
    };
    for (const auto &[pattern, texts] : cases) {
        const QString asWritten = pattern.startsWith(u'^') ? u"(?:^)"_s + pattern.mid(1) : u"(?:)"_s + pattern;
        bool matched = false;
        bool missed = false;
        for (const QString &text : texts) {
            const QString expected = everything(asWritten, text);
            QCOMPARE(everything(pattern, text), expected);
            RegexCache::setInterpreterOnly(true);
            QCOMPARE(everything(pattern, text), expected);
            RegexCache::setInterpreterOnly(false);
            (expected.startsWith(u"yes"_s) ? matched : missed) = true;
        }
        QVERIFY2(matched && missed, qPrintable(pattern));
    }
}

void RegexCacheTest::longBacktrackingInput()
{
    // Each repetition of a group leaves a place to go back to: across a long
    // pasted text that outgrows a small fixed stack, and the search must
    // still answer.
    const QString text = QString(200000, u'a') + u'c';
    QVERIFY(Regex::matches(u"^(?:a|b)*c$"_s, text));
    QCOMPARE(Regex::firstMatch(u"^((?:a|b)*)c$"_s, text)->end(1), 200000);
    RegexCache::setInterpreterOnly(true);
    QVERIFY(Regex::matches(u"^(?:a|b)*c$"_s, text));
    RegexCache::setInterpreterOnly(false);
}

QTEST_APPLESS_MAIN(RegexCacheTest)
#include "RegexCacheTest.moc"
