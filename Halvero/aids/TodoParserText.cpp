#include "aids/TodoParser.h"

#include "text/RegexCache.h"
#include "text/Text.h"

#include <QSet>

namespace halvero {

namespace {

// Words a line may start with before a colon that never name another person.
const QSet<QString> &notNames()
{
    static const QSet<QString> names{
        QStringLiteral("我"),     QStringLiteral("我们"), QStringLiteral("咱们"), QStringLiteral("自己"),
        QStringLiteral("大家"),   QStringLiteral("一下"), QStringLiteral("一起"), QStringLiteral("待办"),
        QStringLiteral("备注"),   QStringLiteral("注意"), QStringLiteral("说明"), QStringLiteral("事项"),
        QStringLiteral("结论"),   QStringLiteral("问题"), QStringLiteral("下一步"), QStringLiteral("TODO"),
        QStringLiteral("todo"),   QStringLiteral("负责人"), QStringLiteral("跟进"),
    };
    return names;
}

// Each date pattern also takes a following word for before, until or within;
// 前 and 内 only where they do not begin a word (前端, 前期, 内容), also where
// 内 is part of the date words themselves (本周内容).
QStringList stripPatterns()
{
    const QString tail = QStringLiteral("(?:之前|以前|前(?![端台置期面沿])|截止|为止|之内|内(?![容部存网]))?");
    const QString d = QStringLiteral("[0-9零〇一二两三四五六七八九十]");
    const QString week = QStringLiteral("(?:下下个?|下个|下|这个|这|本|上个|上)?");
    const QString partOfDay =
        QStringLiteral("(?:凌晨|清晨|早上|早晨|一早|上午|中午|午间|下午|午后|傍晚|晚上|晚间|夜里|今晚|明晚|今早|明早)");
    const QStringList patterns{
        week + QStringLiteral("(?:周|星期|礼拜)[一二三四五六日天七1-7]"),
        week + QStringLiteral("(?:周末|星期六日)"),
        QStringLiteral("(?:这|本|下)个?(?:周|星期|礼拜)(?:内(?![容部存网])|之内)?"),
        QStringLiteral("(?:大后天|后天|明天|明日|明早|明晚|今天|今日|今早|今晚|今儿|明儿|今天内)"),
        QStringLiteral("(?:\\d{4}年)?") + d + QStringLiteral("{1,3}月") + d + QStringLiteral("{1,3}(?:日|号)?"),
        QStringLiteral("(?:\\d{4}[-/.])?\\d{1,2}/\\d{1,2}"),
        QStringLiteral("(?<![\\d月])") + d + QStringLiteral("{1,3}(?:号|日)(?![历程楼会室厅馆线])"),
        partOfDay + QStringLiteral("?") + d + QStringLiteral("{1,3}(?:点钟|点|點|时|:|：)(?:半|整|") + d +
            QStringLiteral("刻|") + d + QStringLiteral("{1,2}分?)?"),
        QStringLiteral("(?:月底|月末|月初|年底|年末|本月内(?![容部存网])|这个月内(?![容部存网])|今年内(?![容部存网]))"),
        partOfDay,
        QStringLiteral("(?:下班|上班|午饭|中午)"),
        QStringLiteral("(?:现在|马上|立刻|立即|尽快|赶紧)"),
    };
    QStringList withTail;
    for (const QString &p : patterns)
        withTail.append(p + tail);
    return withTail;
}

// Removes the characters of `chars` from both ends.
QString trimmingCharacters(const QString &text, QStringView chars)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && chars.contains(text.at(from)))
        ++from;
    while (to > from && chars.contains(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

struct OwnerRule {
    QString pattern;
    int restGroup; // 0: no rest group
};

const QList<OwnerRule> &ownerRules()
{
    static const QList<OwnerRule> rules = [] {
        // Han by script alone: by script extensions it would take in 、 and
        // 。, which end a name.
        const QString name = QStringLiteral("[\\p{sc=Han}A-Za-z][\\p{sc=Han}A-Za-z0-9.·]{0,9}");
        const QString ask = QStringLiteral("^(?:等|让|请|催|叫|找)");
        const QString deliver = QStringLiteral("(?:发|交|给|传|同步|提供|反馈|回复)(?:给)?");
        // 我们 is tried before 我, so it is taken whole where the rest allows.
        const QString toMe = QStringLiteral("(?:我们|我)");
        return QList<OwnerRule>{
            {QStringLiteral("[（(](?:负责人|责任人|交付人)?[:：]?\\s*(") + name + QStringLiteral(")\\s*(?:负责)?[)）]"), 0},
            {QStringLiteral("(?:负责人|责任人|交付人)[:：]\\s*(") + name + QStringLiteral(")"), 0},
            {QStringLiteral("@(") + name + QStringLiteral(")\\s*"), 0},
            {QStringLiteral("^(") + name + QStringLiteral(")\\s*[:：]\\s*(.+)$"), 2},
            {ask + QStringLiteral("?\\s*(") + name + QStringLiteral("?)\\s*(?:把|将)(.+?)") + deliver + toMe +
                 QStringLiteral("(.*)$"),
             2},
            {ask + QStringLiteral("?\\s*(") + name + QStringLiteral("?)\\s*") + deliver + toMe + QStringLiteral("(.+)$"), 2},
            {ask + QStringLiteral("\\s*(") + name +
                 QStringLiteral("?)\\s*((?:确认|提供|整理|出|写|做|给|发|交|回复|反馈|准备|评估|核对|补|改|修|跟进|对接|处理|输出|完成|提交).+)$"),
             2},
        };
    }();
    return rules;
}

} // namespace

QString TodoParser::stripDates(const QString &text)
{
    static const QStringList patterns = stripPatterns();
    QString t = text;
    for (const QString &pattern : patterns)
        t = Regex::replace(pattern, t, QStringLiteral(" "));
    return Text::trimmingWhitespace(t);
}

TodoParser::Owner TodoParser::detectOwner(const QString &text)
{
    const QString t = Text::trimmingWhitespace(text);
    for (const OwnerRule &rule : ownerRules()) {
        const std::optional<RegexMatch> m = Regex::firstMatch(rule.pattern, t);
        if (!m)
            continue;
        QString name = m->text(1).value_or(QString());
        name = Text::trimmingWhitespace(
            Regex::replace(QStringLiteral("(在|来|去|会|要|说|将|负责|那边|这边)+$"), name, QString()));
        if (name.isEmpty() || Text::graphemeCount(name) > 8 || notNames().contains(name) ||
            name.startsWith(QStringLiteral("我")))
            continue;

        QString rest;
        if (rule.restGroup > 0 && m->text(rule.restGroup)) {
            // What follows 发给我 stays in the rest.
            rest = *m->text(rule.restGroup) + m->text(rule.restGroup + 1).value_or(QString());
        } else {
            rest = t.left(m->start()) + QLatin1Char(' ') + t.mid(m->end());
        }
        return Owner{TodoOwner::others, name, rest};
    }
    return Owner{TodoOwner::me, std::nullopt, t};
}

QString TodoParser::clean(const QString &text)
{
    QString t = Regex::replace(QStringLiteral("\\s+"), text, QStringLiteral(" "));
    t = trimmingCharacters(t, u" ，,。.；;：:、!！?？~");
    // Alternatives in this order, so 我要 is taken before 我.
    t = Regex::replace(
        QStringLiteral("^(?:(?:待办|TODO|todo|Todo)[:：]?\\s*|提醒我|记得|别忘了|不要忘了|我要|我得|我需要|我来|我负责|我去|我|要|得|需要|帮我|请)+"),
        t, QString());
    // From a run's first word only: starting inside the run finds nothing
    // new and reads the run again.
    t = Regex::replace(QStringLiteral("(?<!一下|吧|啊|哈|哦|呀)(?:一下|吧|啊|哈|哦|呀)+$"), t, QString());
    // Han by script alone, as above: a blank before 。 or 、 stays.
    t = Regex::replace(QStringLiteral("(?<=\\p{sc=Han})\\s+(?=\\p{sc=Han})"), t, QString());
    t = Regex::replace(QStringLiteral("\\s+"), t, QStringLiteral(" "));
    return trimmingCharacters(t, u" ，,。.；;：:、");
}

} // namespace halvero
