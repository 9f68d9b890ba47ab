/*
 * Feeds Chinese sentences to LocalIntentParser::parseDraft and isCancel and compares the results
 * with expected values. Both tests are table driven: the slot ending in _data fills a table, then
 * Qt Test runs its partner once per row, and the partner fetches the columns by name. The draft
 * rows show which phrase claims which words; in an unquoted sentence, what days, times, places,
 * calendars and filler leave over can become the title. No state passes from one row to the next.
 */
#include <QTest>

#include "IntentBuilders.h"
#include "command/LocalIntentParser.h"
#include "TestPrinting.h"

using namespace halvero;
using namespace Qt::StringLiterals;


// The new-meeting grammar reading whole sentences, and the dialogue's cancel test.
class LocalIntentParserDraftTest : public QObject {
    Q_OBJECT
private slots:
    void parseDraft_data();
    void parseDraft();
    void isCancel_data();
    void isCancel();
};

void LocalIntentParserDraftTest::parseDraft_data()
{
    // Qt Test checks a streamed value's type against its column at run time, so the builder chains
    // are converted to MeetingDraft and the empty calendar list is a typed constant.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("calendars");
    QTest::addColumn<MeetingDraft>("expected");

    const QStringList none;
    QTest::newRow("afternoon three") << u"明天下午三点开会"_s << none
                                     << MeetingDraft(Draft().day(DaySpec::relative(1)).time(at(15)));
    // The second argument of weekday counts weeks ahead: 下周五 is weekday(5, 1), while a plain 周三
    // further down is weekday(3).
    QTest::newRow("weekday, time, half hour")
        << u"下周五下午两点开会，半小时"_s << none
        << MeetingDraft(Draft().day(DaySpec::weekday(5, 1)).time(at(14)).duration(30));
    QTest::newRow("开会 alone is empty") << u"开会"_s << none << MeetingDraft();
    QTest::newRow("title only") << u"项目评审"_s << none << MeetingDraft(Draft().title(u"项目评审"_s));
    QTest::newRow("约个") << u"帮我约个项目评审会"_s << none << MeetingDraft(Draft().title(u"项目评审会"_s));
    QTest::newRow("quoted title") << u"明天开个会叫“预算评审”"_s << none
                                  << MeetingDraft(Draft().title(u"预算评审"_s).day(DaySpec::relative(1)));
    // The quoted text is taken out before days and times are read, so 明天3点 sets neither, and 周会
    // outside the quotes does not replace it as title.
    QTest::newRow("quoted title is not read for a day")
        << u"「明天3点」周会"_s << none << MeetingDraft(Draft().title(u"明天3点"_s));
    QTest::newRow("quotes need not pair") << u"《复盘”下午4点"_s << none
                                          << MeetingDraft(Draft().title(u"复盘"_s).time(at(16)));
    QTest::newRow("lazy place stops at 楼")
        << u"明天下午3点在3楼会议室开会"_s << none
        << MeetingDraft(Draft().day(DaySpec::relative(1)).time(at(15)).location(u"3楼"_s).title(u"会议室开会"_s));
    QTest::newRow("named place") << u"地点是3楼会议室"_s << none << MeetingDraft(Draft().location(u"3楼会议室"_s));
    QTest::newRow("named 位置") << u"位置:星光咖啡"_s << none << MeetingDraft(Draft().location(u"星光咖啡"_s));
    // 30分钟 fits both a reminder and a length. The reminder has to claim it first, or the meeting
    // would also last 30 minutes.
    QTest::newRow("reminder before duration")
        << u"明天上午10点开会提前30分钟提醒"_s << none
        << MeetingDraft(Draft().day(DaySpec::relative(1)).time(at(10)).alarm(AlarmSpec::minutesBefore(30)));
    QTest::newRow("tonight implies evening") << u"今晚8点吃饭"_s << none
                                             << MeetingDraft(Draft().day(DaySpec::relative(0)).time(at(20)).title(u"吃饭"_s));
    // 上午 covers both ends of the range, yet 十二点 must stay 12:00 and not turn into midnight.
    QTest::newRow("range, morning end at noon")
        << u"明天上午十点到十二点开会"_s << none
        << MeetingDraft(Draft().day(DaySpec::relative(1)).time(at(10)).end(at(12)));
    QTest::newRow("day word first keeps 1.5小时") << u"明天开会1.5小时"_s << none
                                                << MeetingDraft(Draft().day(DaySpec::relative(1)).duration(90));
    // The date takes 1.5 and leaves 小时 behind as the only piece to name it.
    QTest::newRow("no day word: 1.5 is a date")
        << u"开会1.5小时"_s << none
        << MeetingDraft(Draft().day(DaySpec::absolute(std::nullopt, 1, 5)).title(u"小时"_s));
    // Both calendar names occur in the sentence. The longer one wins although it is listed second;
    // taking 工作 would leave 日历 behind.
    QTest::newRow("calendar given by the user")
        << u"周三下午3点放到工作日历里开周会"_s << QStringList{u"工作"_s, u"工作日历"_s}
        << MeetingDraft(Draft().day(DaySpec::weekday(3)).time(at(15)).calendar(u"工作日历"_s).title(u"周会"_s));
    // The same sentence is read twice: with 公司 among the calendars it names the calendar and no
    // place, and without it, in the next row, it is the location.
    QTest::newRow("calendar name takes 在公司")
        << u"明天9点在公司开会"_s << QStringList{u"公司"_s}
        << MeetingDraft(Draft().day(DaySpec::relative(1)).time(at(9)).calendar(u"公司"_s));
    QTest::newRow("place without a name") << u"明天9点在公司开会"_s << none
                                          << MeetingDraft(Draft().day(DaySpec::relative(1)).time(at(9)).location(u"公司"_s));
    QTest::newRow("full-width input") << u"明天 下午 ３点 开会"_s << none
                                      << MeetingDraft(Draft().day(DaySpec::relative(1)).time(at(15)));
    QTest::newRow("everything")
        << u"后天上午9点半到11点，主题是季度规划，地点是A座大厅，不用提醒"_s << none
        << MeetingDraft(Draft()
                            .day(DaySpec::relative(2))
                            .time(at(9, 30))
                            .end(at(11))
                            .title(u"季度规划"_s)
                            .location(u"A座大厅"_s)
                            .alarm(AlarmSpec::none()));
    QTest::newRow("empty") << QString() << none << MeetingDraft();
}

void LocalIntentParserDraftTest::parseDraft()
{
    QFETCH(QString, text);
    QFETCH(QStringList, calendars);
    QFETCH(MeetingDraft, expected);
    QCOMPARE(LocalIntentParser::parseDraft(text, calendars), expected);
}

void LocalIntentParserDraftTest::isCancel_data()
{
    // The whole answer has to be a refusal. Spaces, a closing stop, particles such as 吧 and leads
    // such as 那就 or 好的 do not spoil the match.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("算了") << u"算了"_s << true;
    QTest::newRow("算了吧") << u"算了吧"_s << true;
    QTest::newRow("取消") << u"取消"_s << true;
    QTest::newRow("停") << u"停"_s << true;
    QTest::newRow("不") << u"不"_s << true;
    QTest::newRow("不要。") << u"不要。"_s << true;
    QTest::newRow("不加吧 with spaces") << u" 不加 吧 "_s << true;
    QTest::newRow("那就算了吧") << u"那就算了吧"_s << true;
    QTest::newRow("先不加了") << u"好的先不加了"_s << true;
    // Starting with 不 is not enough: words after the refusal make it an ordinary answer, which
    // must not end the dialogue.
    QTest::newRow("不要开会") << u"不要开会"_s << false;
    QTest::newRow("不是这个") << u"不是这个"_s << false;
    QTest::newRow("a time") << u"下午三点"_s << false;
}

void LocalIntentParserDraftTest::isCancel()
{
    QFETCH(QString, answer);
    QFETCH(bool, cancel);
    QCOMPARE(LocalIntentParser::isCancel(answer), cancel);
}

QTEST_APPLESS_MAIN(LocalIntentParserDraftTest)
#include "LocalIntentParserDraftTest.moc"
