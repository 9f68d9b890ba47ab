/*
 * Supplies the text that the intent parser and to-do benchmarks read: a list of short sentences,
 * and six long texts chosen by number. The list joins hand-written lines with generated
 * combinations and has the same content and order on each call, so figures from different runs
 * compare. longInput builds a long text and longInputName labels it for the report; both switch on
 * the same number and must change together.
 */
#pragma once

#include <QStringList>

// Sentences the rule parser meets in daily use: new meetings, questions,
// changes, cancellations, dialogue answers and noise, typed or recognised.
inline QStringList benchmarkSentences()
{
    // Left non-const because the generated combinations are appended to it below. The group
    // headings are only for the reader: the list carries no expected intent, so a caller cannot
    // tell a question from a cancellation by position.
    QStringList list = {
        // New meetings
        QStringLiteral("明天下午三点开会"),
        QStringLiteral("下周五下午两点开会，半小时"),
        QStringLiteral("帮我约个项目评审会"),
        QStringLiteral("明天开个会叫“预算评审”"),
        QStringLiteral("明天下午3点在3楼会议室开会"),
        QStringLiteral("后天上午九点半到十一点，主题是季度规划，地点是A座大厅"),
        QStringLiteral("今晚8点和家人视频通话"),
        QStringLiteral("明早七点半晨跑"),
        QStringLiteral("周三下午3点放到工作日历里开周会"),
        QStringLiteral("下下周一上午十点产品评审，提前一天提醒我"),
        QStringLiteral("3月5日上午10点面试候选人，预计一个半小时"),
        QStringLiteral("2026年1月8日全天培训"),
        QStringLiteral("十五号下午两点和客户沟通需求"),
        QStringLiteral("本周五下午四点到六点团队分享"),
        QStringLiteral("明天中午12点和老王吃饭"),
        QStringLiteral("大后天晚上7点去看电影，不用提醒"),
        QStringLiteral("三天后上午十一点复盘上线问题"),
        QStringLiteral("请帮我安排一个产品复盘吧"),
        QStringLiteral("下周二上午9点到12点做季度汇报，放到我的工作日历"),
        QStringLiteral("明天下午两点半开发评审，开45分钟"),
        QStringLiteral("周四晚上八点读书会，地点是星光咖啡"),
        QStringLiteral("明天上午十点到十二点开会"),
        QStringLiteral("新建一个日程：周六上午十点打羽毛球"),
        QStringLiteral("添加一个会议，明天9点，标题是站会"),
        QStringLiteral("给我加个提醒，下午五点给妈妈打电话"),
        QStringLiteral("下个礼拜天去爬山"),
        QStringLiteral("上午十点半拜访客户，提前半小时提醒我"),
        QStringLiteral("明天下午3点在公司开会，日历选工作"),
        QStringLiteral("关于预算的会安排在周四下午"),
        QStringLiteral("明天下午三点开会 持续2个小时"),
        QStringLiteral("周一早上8点例会，准时提醒我"),
        QStringLiteral("明天 下午 ３点 开会"),
        QStringLiteral("項目周會 明天下午四點"),
        QStringLiteral("今天下午5点到6点和设计对一下稿子"),
        QStringLiteral("明天9点到10点半面试"),
        QStringLiteral("周末去看房"),
        QStringLiteral("4月1号晚上七点聚餐，地址是人民路88号"),
        QStringLiteral("下周三下午召开部门会议，时长1小时20分钟"),
        QStringLiteral("明天上午和张总见面"),
        QStringLiteral("今天下午四点一刻喝下午茶"),
        QStringLiteral("订个会，明天下午两点，名叫新人培训"),
        QStringLiteral("明天下午3点开会，放到家庭分类下"),
        QStringLiteral("约一个下周一的技术分享"),
        QStringLiteral("20点到9点值班"),
        QStringLiteral("1/15上午开年会"),
        QStringLiteral("安排个会，下午三点，在5号楼302室"),
        QStringLiteral("设个日程明天凌晨五点赶飞机，提前1小时提醒"),
        QStringLiteral("星期五下午去医院复查"),
        QStringLiteral("下周的周会改成线上开"),
        QStringLiteral("项目评审"),
        QStringLiteral("开会"),
        // Questions
        QStringLiteral("明天有什么会"),
        QStringLiteral("这周都有哪些安排"),
        QStringLiteral("看看下周的日程"),
        QStringLiteral("有什么会"),
        QStringLiteral("周五有会吗"),
        QStringLiteral("今天下午还有几个会"),
        QStringLiteral("下周有什么安排"),
        QStringLiteral("查一下明天的日程"),
        QStringLiteral("这个星期的行程是什么"),
        QStringLiteral("列出后天的会议"),
        QStringLiteral("我明天有没有会"),
        QStringLiteral("看一下3月5号的安排"),
        QStringLiteral("本周还有多少会"),
        QStringLiteral("下下周有会吗"),
        QStringLiteral("今天都有什么计划"),
        // Changes
        QStringLiteral("把明天的会推迟半小时"),
        QStringLiteral("周五的周会提前1个半小时"),
        QStringLiteral("会议缩短20分钟"),
        QStringLiteral("把周会的标题改成产品周会吧"),
        QStringLiteral("地点改成3楼会议室。"),
        QStringLiteral("把提醒关掉"),
        QStringLiteral("明天的会改到后天下午3点"),
        QStringLiteral("改成周例会"),
        QStringLiteral("放到明天"),
        QStringLiteral("明天的会晚半小时"),
        QStringLiteral("早1个半小时"),
        QStringLiteral("周会延长1小时"),
        QStringLiteral("少开半小时"),
        QStringLiteral("帮我新建一个会，时间改到明天"),
        QStringLiteral("把刚才那个会改到下午四点"),
        QStringLiteral("提醒改成提前10分钟"),
        QStringLiteral("把下午的评审改到周四上午十点"),
        QStringLiteral("周会的地点改到线上"),
        QStringLiteral("明天下午的会时间要改一下"),
        QStringLiteral("把项目周会重命名为产品周会"),
        QStringLiteral("把这个会往后推两个小时"),
        QStringLiteral("把明天的面试提前到上午9点"),
        QStringLiteral("刚才的会议名字改叫预算复盘"),
        QStringLiteral("把周三的分享延后一天"),
        QStringLiteral("那个会改到下周一"),
        QStringLiteral("会议室改成5楼大厅"),
        QStringLiteral("取消周会的提醒"),
        QStringLiteral("提醒关了"),
        QStringLiteral("把明天的会调整到下午"),
        QStringLiteral("把评审会定在周五下午两点"),
        // Cancellations
        QStringLiteral("撤销"),
        QStringLiteral("取消"),
        QStringLiteral("取消刚才那个会"),
        QStringLiteral("明天下午的会取消"),
        QStringLiteral("把周五的周会删掉"),
        QStringLiteral("帮我把明天上午十点的面试取消掉"),
        QStringLiteral("后天的培训不开了"),
        QStringLiteral("删除产品评审会"),
        QStringLiteral("那就把下午的会推掉吧"),
        QStringLiteral("今晚的聚餐作废"),
        // Dialogue answers
        QStringLiteral("算了"),
        QStringLiteral("不要。"),
        QStringLiteral("那就算了吧"),
        QStringLiteral("好的"),
        QStringLiteral("下午三点"),
        QStringLiteral("工作日历"),
        QStringLiteral("线上"),
        QStringLiteral("3楼会议室"),
        QStringLiteral("对"),
        QStringLiteral("不是这个"),
        // Noise
        QStringLiteral("你好"),
        QStringLiteral("今天天气怎么样"),
        QStringLiteral("给我讲个笑话"),
        QStringLiteral("嗯嗯"),
        QStringLiteral("打开音乐"),
        QStringLiteral("这个东西多少钱"),
        QStringLiteral("我想吃火锅"),
        QStringLiteral("帮我写一封邮件给老板说明一下项目进度"),
        QStringLiteral("hello world"),
        QStringLiteral("1234567890"),
        QStringLiteral("。。。"),
        QStringLiteral(""),
        QStringLiteral("呃那个就是说我们下次再聊吧"),
        QStringLiteral("Zoom会议链接发我一下"),
        QStringLiteral("5号线地铁几点停运"),
    };

    // Everyday combinations, so that the list covers the grammar's paths more
    // evenly than hand-written lines alone.
    const QStringList days = {QStringLiteral("明天"), QStringLiteral("下周二"), QStringLiteral("周四"),
                              QStringLiteral("后天"), QStringLiteral("3月12号"), QStringLiteral("今天")};
    // The forms differ on purpose of coverage: spelled-out and numeric hours, a half hour, a
    // range, and a clock time with a colon. "3点到4点" and "9:30" name no part of the day, unlike the
    // other four.
    const QStringList times = {QStringLiteral("上午十点"), QStringLiteral("下午两点半"), QStringLiteral("晚上8点"),
                               QStringLiteral("3点到4点"), QStringLiteral("中午12点"),
                               QStringLiteral("9:30")};
    // The ending decides what kind of request the sentence is. After "明天上午十点", "开项目周会" makes a new
    // meeting, "有什么会" a question, "的会取消" a cancellation and "的会推迟半小时" a change.
    const QStringList subjects = {QStringLiteral("开项目周会"), QStringLiteral("和客户沟通合同"),
                                  QStringLiteral("有什么会"), QStringLiteral("的会取消"),
                                  QStringLiteral("的会推迟半小时"), QStringLiteral("面试，提前15分钟提醒我")};
    // Six days, six times and six subjects give 216 combinations, of which the test below keeps
    // 72.
    for (qsizetype i = 0; i < days.size(); ++i) {
        for (qsizetype j = 0; j < times.size(); ++j) {
            // Adding 3 * k leaves the remainder as it is, so the day and time alone decide, and a
            // chosen pair appears with all six subjects. Day 1 with time 1 gives 1 + 2 = 3 and is
            // kept; day 0 with time 1 gives 2 and is left out. A pair passes when i and j have the
            // same remainder by 3, which holds for 12 of the 36.
            for (qsizetype k = 0; k < subjects.size(); ++k) {
                // A fixed, spread-out subset of the combinations.
                if ((i + 2 * j + 3 * k) % 3 == 0)
                    list.append(days.at(i) + times.at(j) + subjects.at(k));
            }
        }
    }
    // Each call builds the list anew, so a caller that needs it repeatedly should keep the result
    // outside its timed loop.
    return list;
}

// Typed or pasted text of 100,000 characters that the grammars must read in
// linear time: a run of digits, a run of 点, an everyday sentence repeated,
// runs of the particles a title is trimmed of, and change verbs throughout
// with a line separator near the end.
inline QString longInput(int kind)
{
    // Counted in UTF-16 units, as QString does. The characters used here take one unit each, so
    // units and characters agree, and each kind comes out at exactly this length.
    constexpr qsizetype length = 100000;
    // Kind 2 has no case of its own and takes the default, the repeated sentence, as does a number
    // outside 0 to 5.
    switch (kind) {
    case 0:
        return QString(length, u'7');
    case 1:
        return QString(length, u'点');
    case 3:
        // A run of particles with something after it, so no run reaches the end.
        return QString(length - 1, u'吧') + QStringLiteral("会");
    // Four characters in front, 99,995 particles and the closing "x" make 100,000. The "x" keeps
    // the run from touching the end, so a pattern that wants the particles last can fail only
    // after reading them.
    case 4:
        return QStringLiteral("明天开会") + QString(length - 5, u'了') + QStringLiteral("x");
    case 5: {
        // Change verbs throughout and a line separator near the end.
        QString text;
        // The phrase has five characters, so the loop stops at 100,000, the first multiple of five
        // that is not below 99,998.
        while (text.size() < length - 2)
            text += QStringLiteral("提前十分钟");
        // Cutting to 99,998 leaves room for the separator and one character after it, so the
        // separator is not the end of the text.
        return text.left(length - 2) + QChar(0x2028) + QStringLiteral("好");
    }
    default: {
        const QString sentence = QStringLiteral("明天下午三点到四点在3楼会议室开会，提前十分钟提醒我。");
        QString text;
        // The sentence has 27 characters, so 3,704 copies reach 100,008.
        while (text.size() < length)
            text += sentence;
        // The cut takes off the eight characters too many, which leaves the last copy broken off
        // inside "提前十分钟".
        return text.left(length);
    }
    }
}

// Returns string literals, which live as long as the program, so the caller may keep the pointer
// without copying or freeing it.
inline const char *longInputName(int kind)
{
    switch (kind) {
    case 0: return "digits";
    case 1: return "points";
    case 3: return "particles";
    case 4: return "le";
    case 5: return "late separator";
    // Covers kind 2 and unknown numbers, matching the default of longInput.
    default: return "sentences";
    }
}
