/*
 * Pins down how free Chinese text becomes to-do drafts, first step by step and then as a whole.
 * The step tests cover splitting text into pieces, hiding numbers that only look like times,
 * finding a due date, removing date words, finding who is responsible and tidying the title;
 * several rows use the output of one step as the input of another. The parse rows then show the
 * combined result, so a failure there with all step rows passing points to how the steps are
 * joined. Dates are resolved against a fixed current time and a Monday-to-Sunday week, so results
 * do not depend on the day the tests run.
 */
#include <QTest>
#include <QTimeZone>

#include "command/Calendar.h"
#include "TestPrinting.h"
#include "aids/TodoParser.h"

#include <ctime>

using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// The zone is named explicitly, so expected values built from it do not follow changes to the TZ
// variable.
const QTimeZone shanghai("Asia/Shanghai");

QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), shanghai);
}

// Wednesday 5 March 2025, 10:00.
const QDateTime wednesday = local(2025, 3, 5, 10);

// One draft as "title|owner|assignee|due|time", with "-" for absent parts, so
// a table row shows everything the splitter decided about a piece.
QString describe(const TodoDraft &draft)
{
    // Converting first makes the text independent of the zone the parser returned the date in.
    const QString due = draft.due ? draft.due->toTimeZone(shanghai).toString(u"yyyy-MM-dd HH:mm"_s) : u"-"_s;
    return QStringList{draft.title, rawValue(draft.owner), draft.assignee.value_or(u"-"_s), due,
                       draft.dueHasTime ? u"time"_s : u"day"_s}
        .join(u'|');
}

// The flag is printed even without a date. A result with no date but the time flag set would show
// as "-|time" and fail a row that expects "-|day".
QString describe(const std::pair<std::optional<QDateTime>, bool> &due)
{
    if (!due.first)
        return due.second ? u"-|time"_s : u"-|day"_s;
    return due.first->toTimeZone(shanghai).toString(u"yyyy-MM-dd HH:mm"_s) + (due.second ? u"|time"_s : u"|day"_s);
}

} // namespace

class TodoParserTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and again before each table row. That undoes
    // the switch to Berlin in timeInsideDaylightSavingGap, whatever order the tests run in. tzset
    // is needed because the C library may otherwise keep using the zone it read earlier.
    void init()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void split_data();
    void split();
    void stripDates_data();
    void stripDates();
    void detectOwner_data();
    void detectOwner();
    void clean_data();
    void clean();
    void mask_data();
    void mask();
    void mentionsTime_data();
    void mentionsTime();
    void resolveDue_data();
    void resolveDue();
    void parse_data();
    void parse();
    void titleIsCutAtSixtyCharacters();
    void timeInsideDaylightSavingGap();
};

void TodoParserTest::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("numbered with semicolon") << u"1. 周五前把周报发给财务；2. 等设计把图发给我"_s
                                             << QStringList{u"周五前把周报发给财务"_s, u"等设计把图发给我"_s};
    QTest::newRow("connectives") << u"写周报，另外，订会议室，还有确认预算"_s
                                 << QStringList{u"写周报"_s, u"订会议室"_s, u"确认预算"_s};
    // A digit after "1." marks a decimal, not a list number, so nothing is cut off.
    QTest::newRow("decimal stays") << u"1.5倍预算"_s << QStringList{u"1.5倍预算"_s};
    QTest::newRow("inline numbers") << u"1. 写周报 2. 订会议室"_s << QStringList{u"写周报"_s, u"订会议室"_s};
    // Inside a line, a two-digit number after a comma does not start a new piece. The single-digit
    // "2." in the row above does.
    QTest::newRow("two-digit number inline") << u"写周报，10、订会议室"_s << QStringList{u"写周报，10、订会议室"_s};
    // The cut is made right before the number, which leaves the comma on the first piece. Marks at
    // the ends are removed later by clean.
    QTest::newRow("chinese numbers") << u"一、写周报，二、订会议室"_s << QStringList{u"写周报，"_s, u"订会议室"_s};
    QTest::newRow("lines and bullets") << u"- [ ] 写周报\r\n* 订会议室\r\n\r\n  [x] 确认预算  "_s
                                       << QStringList{u"写周报"_s, u"订会议室"_s, u"确认预算"_s};
    QTest::newRow("sentence ends") << u"写周报！！订会议室？确认预算;"_s
                                   << QStringList{u"写周报"_s, u"订会议室"_s, u"确认预算"_s};
    QTest::newRow("comma keeps one task") << u"写周报, 发给财务"_s << QStringList{u"写周报, 发给财务"_s};
    // Separators leave no empty pieces behind, but a bullet with no text after it survives as "-".
    // In parse, a piece that short gives no draft.
    QTest::newRow("only marks") << u"；。\n - "_s << QStringList{u"-"_s};
    QTest::newRow("empty") << QString() << QStringList{};
}

void TodoParserTest::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(TodoParser::split(text), pieces);
}

void TodoParserTest::stripDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");

    QTest::newRow("day and clock") << u"明天下午3点前提交报告"_s << u"提交报告"_s;
    QTest::newRow("weekday before") << u"周五前把周报发给财务"_s << u"把周报发给财务"_s;
    // A removed date leaves a blank in its place, hence two blanks here. Blanks at either end of
    // the whole text are trimmed, as the rows above show.
    QTest::newRow("next week before") << u"@设计 下周前改完首页"_s << u"@设计  改完首页"_s;
    // 前 belongs to the date only when it does not begin a word such as 前端. Otherwise the title
    // would be left as 端上线.
    QTest::newRow("前端 survives") << u"周五前端上线"_s << u"前端上线"_s;
    QTest::newRow("内容 survives") << u"本周内容整理"_s << u"内容整理"_s;
    // 本月 is removed only together with 内, and not when 内 begins 内容, so the first phrase stays
    // whole and the second goes. In the row above, 本周 is removed on its own.
    QTest::newRow("本月内容 survives") << u"本月内容，本月内交"_s << u"本月内容， 交"_s;
    QTest::newRow("month day") << u"2025年3月7日截止交材料"_s << u"交材料"_s;
    QTest::newRow("slash date") << u"2025/3/7 交材料"_s << u"交材料"_s;
    QTest::newRow("日历 survives") << u"15日历更新"_s << u"15日历更新"_s;
    QTest::newRow("day of month") << u"15号之前交"_s << u"交"_s;
    QTest::newRow("half hour") << u"晚上八点半以前发出"_s << u"发出"_s;
    QTest::newRow("period ends") << u"月底前对账，年底为止"_s << u"对账，"_s;
    QTest::newRow("work and now") << u"马上下班前交"_s << u"交"_s;
    // Full-width digits are not removed here, although resolveDue does read them, as its own row
    // shows.
    QTest::newRow("full-width digits stay") << u"３点开会"_s << u"３点开会"_s;
    QTest::newRow("masked point stays") << u"3\uE000意见"_s << u"3\uE000意见"_s;
    QTest::newRow("only a date") << u"明天下午三点"_s << QString();
}

void TodoParserTest::stripDates()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QCOMPARE(TodoParser::stripDates(text), stripped);
}

void TodoParserTest::detectOwner_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("assignee");
    QTest::addColumn<QString>("rest");

    // The owner note is replaced by a blank, and the rest is not trimmed when an owner was found
    // this way. Titles rely on clean for that.
    QTest::newRow("parentheses") << u"提交报告（负责人：财务）"_s << u"others"_s << u"财务"_s << u"提交报告 "_s;
    QTest::newRow("parentheses 负责") << u"提交报告(王磊负责)"_s << u"others"_s << u"王磊"_s << u"提交报告 "_s;
    QTest::newRow("owner label") << u"提交报告 责任人: Amy.W"_s << u"others"_s << u"Amy.W"_s << u"提交报告  "_s;
    QTest::newRow("mention") << u"@设计  改完首页"_s << u"others"_s << u"设计"_s << u" 改完首页"_s;
    QTest::newRow("name colon") << u"财务： 整理报销单"_s << u"others"_s << u"财务"_s << u"整理报销单"_s;
    // 大家 means everybody, so it is not taken as a name. The owner stays "me" and the text is
    // returned whole.
    QTest::newRow("not a name") << u"大家： 交周报"_s << u"me"_s << u"-"_s << u"大家： 交周报"_s;
    // Nine characters before the colon are too many for a name, so the colon is treated as part of
    // the sentence.
    QTest::newRow("name too long") << u"一二三四五六七八九：交"_s << u"me"_s << u"-"_s << u"一二三四五六七八九：交"_s;
    QTest::newRow("把 with filler") << u"让财务那边把发票发给我"_s << u"others"_s << u"财务"_s << u"发票"_s;
    // The rest joins what stands between 把 and 发给我们 with what follows: 合同 and 盖章. Dropping the
    // tail would lose the actual task.
    QTest::newRow("把 keeps the tail") << u"等法务把合同发给我们盖章"_s << u"others"_s << u"法务"_s << u"合同盖章"_s;
    QTest::newRow("sends me") << u"财务发给我们报销单"_s << u"others"_s << u"财务"_s << u"报销单"_s;
    QTest::newRow("ask someone") << u"请设计确认首页配色"_s << u"others"_s << u"设计"_s << u"确认首页配色"_s;
    // Nobody is named before 把, so the speaker is the one sending. 财务 only receives and must not
    // become the assignee.
    QTest::newRow("me to others") << u"把周报发给财务"_s << u"me"_s << u"-"_s << u"把周报发给财务"_s;
    QTest::newRow("starts with 我") << u"我把文件发给我们"_s << u"me"_s << u"-"_s << u"我把文件发给我们"_s;
    QTest::newRow("trimmed") << u"  写周报 \t"_s << u"me"_s << u"-"_s << u"写周报"_s;
}

void TodoParserTest::detectOwner()
{
    QFETCH(QString, text);
    QFETCH(QString, owner);
    QFETCH(QString, assignee);
    QFETCH(QString, rest);
    const TodoParser::Owner found = TodoParser::detectOwner(text);
    QCOMPARE(rawValue(found.owner), owner);
    QCOMPARE(found.assignee.value_or(u"-"_s), assignee);
    QCOMPARE(found.rest, rest);
}

void TodoParserTest::clean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    QTest::newRow("request words") << u"提醒我 交报告吧"_s << u"交报告"_s;
    // The longer phrase has to win. Removing only 我 would leave 要写周报.
    QTest::newRow("我要 before 我") << u"我要写周报"_s << u"写周报"_s;
    // Request words are removed repeatedly from both ends: the label, 记得 and 帮我 in front, then 吧
    // and 一下 at the back.
    QTest::newRow("todo label") << u"TODO: 记得帮我订会议室一下吧"_s << u"订会议室"_s;
    QTest::newRow("marks at ends") << u"，。写周报！~"_s << u"写周报"_s;
    // Blanks between Han characters vanish, while a run of blanks next to Latin letters shrinks to
    // one.
    QTest::newRow("spaces between han") << u"把 周报  发给 Amy  Wang"_s << u"把周报发给 Amy Wang"_s;
    QTest::newRow("only words") << u"我要吧"_s << QString();
}

void TodoParserTest::clean()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(TodoParser::clean(text), title);
}

void TodoParserTest::mask_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");

    QTest::newRow("points of advice") << u"3点意见"_s << u"3\uE000意见"_s;
    QTest::newRow("points of edits") << u"两点修改意见"_s << u"两\uE000修改意见"_s;
    QTest::newRow("clock stays") << u"3点开会"_s << u"3点开会"_s;
    QTest::newRow("version") << u"V2.1"_s << u"V2\uE0011"_s;
    QTest::newRow("version spaced lower") << u"发布v 3.0"_s << u"发布v 3\uE0010"_s;
    QTest::newRow("quantity") << u"1.5倍"_s << u"1\uE0015倍"_s;
    QTest::newRow("quantity k") << u"3.2 k用户"_s << u"3\uE0012 k用户"_s;
    // Without a unit or a leading V, the dot is left alone.
    QTest::newRow("bare decimal") << u"1.5"_s << u"1.5"_s;
}

void TodoParserTest::mask()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(TodoParser::mask(text), masked);
}

void TodoParserTest::mentionsTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mentions");

    QTest::newRow("weekday") << u"周五前交"_s << true;
    QTest::newRow("part of day") << u"下午"_s << true;
    // 前 hints at a deadline at the end of the text, but not at the start of a word as in the next
    // row.
    QTest::newRow("ends in 前") << u"交报告前"_s << true;
    QTest::newRow("前 inside") << u"前端改版"_s << false;
    QTest::newRow("slash") << u"3/7"_s << true;
    QTest::newRow("urgent") << u"尽快回复"_s << true;
    QTest::newRow("nothing") << u"整理报告"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TodoParserTest::mentionsTime()
{
    QFETCH(QString, text);
    QFETCH(bool, mentions);
    QCOMPARE(TodoParser::mentionsTime(text), mentions);
}

void TodoParserTest::resolveDue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("due");

    QTest::newRow("nothing") << u"写周报"_s << wednesday << u"-|day"_s;
    QTest::newRow("before work ends") << u"下班前"_s << wednesday << u"2025-03-05 18:00|time"_s;
    QTest::newRow("before work ends, late") << u"下班前"_s << local(2025, 3, 5, 19) << u"2025-03-06 18:00|time"_s;
    // A bare time must lie strictly after now. At exactly 18:00 today's deadline has already
    // passed, so it moves to the next day.
    QTest::newRow("at 18:00 exactly") << u"下班前"_s << local(2025, 3, 5, 18) << u"2025-03-06 18:00|time"_s;
    QTest::newRow("after work") << u"下班后"_s << wednesday << u"2025-03-05 18:00|time"_s;
    QTest::newRow("before noon") << u"中午前"_s << wednesday << u"2025-03-05 12:00|time"_s;
    QTest::newRow("before lunch") << u"午饭前"_s << wednesday << u"2025-03-05 12:00|time"_s;
    // 09:00 is already over at 10:00, so the result is tomorrow.
    QTest::newRow("before work") << u"上班前"_s << wednesday << u"2025-03-06 09:00|time"_s;
    QTest::newRow("asap") << u"尽快"_s << wednesday << u"2025-03-05 00:00|day"_s;
    QTest::newRow("at once") << u"马上"_s << wednesday << u"2025-03-05 00:00|day"_s;
    QTest::newRow("within today") << u"今天内"_s << wednesday << u"2025-03-05 00:00|day"_s;
    // The day comes from one phrase and the clock time from the other. Alone, 尽快 gives today
    // without a time.
    QTest::newRow("asap before work ends") << u"尽快，下班前"_s << wednesday << u"2025-03-05 18:00|time"_s;
    // The week runs to Sunday: from Wednesday 5 March that is 9 March, and next week ends on 16
    // March. On Sunday itself, the week still ends that same day.
    QTest::newRow("within this week") << u"本周内"_s << wednesday << u"2025-03-09 00:00|day"_s;
    QTest::newRow("this week before") << u"这周前"_s << wednesday << u"2025-03-09 00:00|day"_s;
    QTest::newRow("weekend is a day") << u"周末前"_s << wednesday << u"2025-03-08 00:00|day"_s;
    QTest::newRow("this week on Sunday") << u"本周内"_s << local(2025, 3, 9, 10) << u"2025-03-09 00:00|day"_s;
    QTest::newRow("next week") << u"下周"_s << wednesday << u"2025-03-16 00:00|day"_s;
    QTest::newRow("next week wins") << u"这周或下个星期"_s << wednesday << u"2025-03-16 00:00|day"_s;
    QTest::newRow("month end") << u"月底"_s << local(2025, 2, 10, 10) << u"2025-02-28 00:00|day"_s;
    QTest::newRow("month end leap") << u"本月内"_s << local(2024, 2, 10, 10) << u"2024-02-29 00:00|day"_s;
    QTest::newRow("year end") << u"年底"_s << wednesday << u"2025-12-31 00:00|day"_s;
    QTest::newRow("year end before work") << u"年底下班前"_s << wednesday << u"2025-12-31 18:00|time"_s;
    QTest::newRow("tomorrow before work ends") << u"明天下班前"_s << wednesday << u"2025-03-06 18:00|time"_s;
    QTest::newRow("tomorrow before work") << u"明天上班前"_s << wednesday << u"2025-03-06 09:00|time"_s;
    QTest::newRow("next Wednesday") << u"下周三"_s << wednesday << u"2025-03-12 00:00|day"_s;
    // The current weekday counts as this week's, so on a Wednesday 周三 is today and not a week
    // later.
    QTest::newRow("this Wednesday") << u"周三前"_s << wednesday << u"2025-03-05 00:00|day"_s;
    // A named day is kept even when the time has passed. Only a time without a day rolls over, as
    // the next row shows, where 10:00 equals now.
    QTest::newRow("past time of today") << u"今天上午九点"_s << wednesday << u"2025-03-05 09:00|time"_s;
    QTest::newRow("bare time now") << u"10点"_s << wednesday << u"2025-03-06 10:00|time"_s;
    QTest::newRow("bare time later") << u"下午三点前"_s << wednesday << u"2025-03-05 15:00|time"_s;
    QTest::newRow("full-width digits") << u"３月７日前"_s << wednesday << u"2025-03-07 00:00|day"_s;
    // For a range, the due time is its start.
    QTest::newRow("range start") << u"明天下午3点到5点"_s << wednesday << u"2025-03-06 15:00|time"_s;
    QTest::newRow("tonight") << u"今晚8点"_s << wednesday << u"2025-03-05 20:00|time"_s;
    // Hidden marks must not be read as 3 o'clock or as a date.
    QTest::newRow("masked points") << u"3\uE000意见"_s << wednesday << u"-|day"_s;
    QTest::newRow("masked version") << u"V2\uE0011"_s << wednesday << u"-|day"_s;
}

void TodoParserTest::resolveDue()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, now);
    QFETCH(QString, due);
    const TodoParser parser(Calendar::chinaWeek());
    QCOMPARE(describe(parser.resolveDue(text, now)), due);
}

void TodoParserTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("drafts");

    QTest::newRow("numbered list")
        << u"1. 周五前把周报发给财务；2. 等设计把图发给我"_s
        << QStringList{u"把周报发给财务|me|-|2025-03-07 00:00|day"_s, u"等设计把图发给我|others|设计|-|day"_s};
    QTest::newRow("owner in parentheses") << u"明天下午3点前提交报告（负责人：财务）"_s
                                          << QStringList{u"提交报告|others|财务|2025-03-06 15:00|time"_s};
    // The name is still found although a date follows the colon, because the date words are gone
    // by the time the title is formed. Wednesday is the fixed current day, so it is due that day.
    QTest::newRow("name and colon") << u"财务：周三前整理报销单"_s
                                    << QStringList{u"整理报销单|others|财务|2025-03-05 00:00|day"_s};
    QTest::newRow("task box and request words") << u"- [ ] 提醒我明天交报告吧"_s
                                                << QStringList{u"交报告|me|-|2025-03-06 00:00|day"_s};
    // 三点 counts points, so no time is set and the date comes from 下周一, Monday 10 March. The title
    // shows 点 again, not the private-use mark.
    QTest::newRow("points of advice") << u"三点意见下周一前反馈给我"_s
                                      << QStringList{u"三点意见反馈给我|me|-|2025-03-10 00:00|day"_s};
    QTest::newRow("numbered list")
        << u"1. 周五前把周报发给财务；2. 等设计把图发给我"_s
        << QStringList{u"把周报发给财务|me|-|2025-03-07 00:00|day"_s, u"等设计把图发给我|others|设计|-|day"_s};
    QTest::newRow("owner in parentheses") << u"明天下午3点前提交报告（负责人：财务）"_s
                                          << QStringList{u"提交报告|others|财务|2025-03-06 15:00|time"_s};
    QTest::newRow("name and colon") << u"财务：周三前整理报销单"_s
                                    << QStringList{u"整理报销单|others|财务|2025-03-05 00:00|day"_s};
    QTest::newRow("task box and request words") << u"- [ ] 提醒我明天交报告吧"_s
                                                << QStringList{u"交报告|me|-|2025-03-06 00:00|day"_s};
    QTest::newRow("points of advice") << u"三点意见下周一前反馈给我"_s
                                      << QStringList{u"三点意见反馈给我|me|-|2025-03-10 00:00|day"_s};
    QTest::newRow("connectives") << u"写周报，另外，订会议室，还有确认预算"_s
                                 << QStringList{u"写周报|me|-|-|day"_s, u"订会议室|me|-|-|day"_s,
                                                u"确认预算|me|-|-|day"_s};
    QTest::newRow("filler after name") << u"让财务那边把发票发给我"_s << QStringList{u"发票|others|财务|-|day"_s};
    QTest::newRow("sends us") << u"财务发给我们报销单"_s << QStringList{u"报销单|others|财务|-|day"_s};
    QTest::newRow("ask to confirm") << u"请设计确认首页配色"_s << QStringList{u"确认首页配色|others|设计|-|day"_s};
    // Taking out the owner phrase would leave only 图, too short for a title. The text without its
    // date is used instead, while 设计 still becomes the assignee.
    QTest::newRow("one-character rest") << u"设计这周把图发给我们"_s
                                        << QStringList{u"设计把图发给我们|others|设计|2025-03-09 00:00|day"_s};
    QTest::newRow("mention next week") << u"@设计 下周前改完首页"_s
                                       << QStringList{u"改完首页|others|设计|2025-03-16 00:00|day"_s};
    // The blank after the colon is where 下班前 stood. It stays because the colon is not a Han
    // character.
    QTest::newRow("everyone is me") << u"大家：下班前交周报"_s
                                    << QStringList{u"大家： 交周报|me|-|2025-03-05 18:00|time"_s};
    QTest::newRow("decimal kept") << u"1.5倍预算"_s << QStringList{u"1.5倍预算|me|-|-|day"_s};
    QTest::newRow("version kept") << u"发布V2.1版本"_s << QStringList{u"发布V2.1版本|me|-|-|day"_s};
    QTest::newRow("only a date") << u"明天下午三点"_s << QStringList{};
    // Both pieces, 写 and a, have one character and are dropped.
    QTest::newRow("one character") << u"写；。a"_s << QStringList{};
}

void TodoParserTest::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, drafts);
    const TodoParser parser(Calendar::chinaWeek());
    QStringList found;
    for (const TodoDraft &draft : parser.parse(text, wednesday)) {
        // parse leaves the index unset.
        QCOMPARE(draft.index, std::nullopt);
        found << describe(draft);
    }
    // Comparing whole lists checks the number and order of the drafts as well as their contents.
    QCOMPARE(found, drafts);
}

void TodoParserTest::titleIsCutAtSixtyCharacters()
{
    const TodoParser parser(Calendar::chinaWeek());
    // 整理 repeated 40 times is 80 characters, so the cut at 60 keeps 30 repeats and drops the emoji
    // at the end.
    const QString longTitle = QString(u"整理"_s).repeated(40) + u"👩‍💻"_s;
    const std::optional<TodoDraft> draft = parser.parseLine(u"- "_s + longTitle, wednesday);
    QVERIFY(draft);
    QCOMPARE(draft->title, longTitle.left(60));
    // A task box with nothing after it gives no draft instead of one with an empty title.
    QCOMPARE(parser.parseLine(u"  \n- [ ]  "_s, wednesday), std::nullopt);
}

void TodoParserTest::timeInsideDaylightSavingGap()
{
    // The process zone is switched as well as the zone of the dates passed in. init restores it
    // before another test runs.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QTimeZone berlin("Europe/Berlin");
    const TodoParser parser(Calendar::chinaWeek());
    // 2:30 does not exist on 30 March 2025 in Berlin: the next existing time.
    const QDateTime night(QDate(2025, 3, 30), QTime(1, 0), berlin);
    // The clock jumps from 2:00 to 3:00 that night. The result is the end of the gap, 3:00, and
    // does not carry the half hour over to 3:30.
    const auto due = parser.resolveDue(u"凌晨2点半"_s, night);
    QVERIFY(due.second);
    QCOMPARE(due.first, QDateTime(QDate(2025, 3, 30), QTime(3, 0), berlin));
    // A bare time that has passed moves to the same clock time a day later,
    // not 24 hours later.
    const QDateTime evening(QDate(2025, 3, 29), QTime(20, 0), berlin);
    // 29 March 19:00 has passed at 20:00. The night between is one hour short, so adding 24 hours
    // would give 20:00 on 30 March instead of 19:00.
    QCOMPARE(parser.resolveDue(u"晚上7点"_s, evening).first, QDateTime(QDate(2025, 3, 30), QTime(19, 0), berlin));
}

QTEST_APPLESS_MAIN(TodoParserTest)
#include "TodoParserTest.moc"
