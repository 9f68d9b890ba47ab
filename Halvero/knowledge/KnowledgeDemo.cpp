/*
 * Generates made-up records whose dates, titles, bodies and tags are picked from the word tables
 * below. One Random, seeded in records, is handed by reference to body and tags, so each draw
 * shifts the ones after it: adding or removing a draw changes the records that follow. The kind of
 * a record depends only on its position in the list, not on chance.
 */
#include "knowledge/KnowledgeDemo.h"

#include <QDateTime>

#include <array>
#include <string_view>

using namespace Qt::StringLiterals;

namespace halvero::KnowledgeDemo {

namespace {

// splitmix64: small, fast and the same on every platform, unlike the
// standard library's distributions.
struct Random {
    quint64 state;
    quint64 next()
    {
        // The state itself only steps by a constant, wrapping at 64 bits; the mixing works on the
        // copy z.
        quint64 z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to bound - 1. The bound must be above zero, since it is the divisor.
    int below(int bound) { return int(next() % quint64(bound)); }
};

constexpr std::array<std::u16string_view, 48> subjects{
    u"项目管理", u"周报", u"预算", u"客户", u"产品", u"设计", u"用户", u"市场", u"数据", u"合同",
    u"供应商", u"招聘", u"培训", u"服务器", u"数据库", u"接口", u"测试", u"发布", u"文档", u"流程",
    u"财务", u"报表", u"季度", u"目标", u"团队", u"绩效", u"方案", u"渠道", u"品牌", u"活动",
    u"展会", u"样品", u"质量", u"仓库", u"物流", u"采购", u"价格", u"竞品", u"反馈", u"风险",
    u"战略", u"会员", u"社区", u"内容运营", u"直播", u"小程序", u"安全", u"架构"};
constexpr std::array<std::u16string_view, 12> fillers{
    u"的", u"和", u"在", u"对", u"需要", u"讨论了", u"确认", u"跟进", u"关于", u"以及", u"完成", u"调整"};
constexpr std::array<std::u16string_view, 6> latin{u"API", u"Kanban", u"OKR", u"CRM", u"SaaS", u"iOS"};
constexpr std::array<std::u16string_view, 8> series{
    u"周会", u"项目例会", u"产品评审", u"客户沟通", u"技术分享", u"预算复盘", u"招聘面试", u"季度规划"};

QString word(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// About `length` Han characters of subjects and fillers in sentences.
QString body(Random &random, int length)
{
    QString text;
    // Counts the words drawn from the two Chinese tables; every ninth is followed by a mark, which
    // one time in six is a full stop with a paragraph break.
    int sentence = 0;
    // Length is checked only between pieces, so the text can run past it by the last one added.
    // Marks and Latin words count towards it.
    while (text.size() < length) {
        if (random.below(5) == 0)
            text += word(fillers[size_t(random.below(int(fillers.size())))]);
        else
            text += word(subjects[size_t(random.below(int(subjects.size())))]);
        if (random.below(40) == 0)
            text += u' ' + word(latin[size_t(random.below(int(latin.size())))]) + u' ';
        if (++sentence % 9 == 0)
            text += random.below(6) == 0 ? u"。\n\n"_s : u"，"_s;
    }
    return text;
}

QStringList tags(Random &random)
{
    QStringList out;
    // Zero to three draws; a repeated subject is dropped, so a record may end up with fewer tags
    // than drawn.
    const int count = random.below(4);
    for (int i = 0; i < count; ++i) {
        const QString tag = word(subjects[size_t(random.below(int(subjects.size())))]);
        if (!out.contains(tag))
            out.append(tag);
    }
    return out;
}

} // namespace

QList<KnowledgeDoc> records(int year, int count, quint64 seed)
{
    Random random{seed};
    const QDateTime start(QDate(year, 1, 2), QTime(0, 0), Qt::UTC);
    const qint64 span = start.secsTo(QDateTime(QDate(year, 12, 30), QTime(0, 0), Qt::UTC));
    QList<KnowledgeDoc> docs;
    docs.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The remainder is below span, so a date always falls before midnight of 30 December. For
        // 2025 the span is 362 days, or 31,276,800 seconds.
        const QDateTime date = start.addSecs(qint64(random.next() % quint64(span)));
        // Every ten records hold four notes, three ideas, two duo notes and one meeting; 1000
        // records give 400, 300, 200 and 100.
        const int pick = i % 10;
        if (pick < 4) {
            docs.append(KnowledgeDoc(u"note:demo-%1"_s.arg(i, 4, 10, QChar(u'0')), KnowledgeDoc::Kind::note,
                                     word(subjects[size_t(random.below(int(subjects.size())))]) + u"会议纪要"_s,
                                     date, u"# 纪要\n\n"_s + body(random, 600), tags(random)));
        } else if (pick < 7) {
            docs.append(KnowledgeDoc(u"insp:demo-%1"_s.arg(i, 4, 10, QChar(u'0')), KnowledgeDoc::Kind::inspiration,
                                     word(subjects[size_t(random.below(int(subjects.size())))]) + u"的想法"_s, date,
                                     body(random, 600), tags(random)));
        } else if (pick < 9) {
            docs.append(KnowledgeDoc(u"duo:笔记 %1.md"_s.arg(i), KnowledgeDoc::Kind::duo,
                                     word(subjects[size_t(random.below(int(subjects.size())))]) + u"笔记"_s, date,
                                     u"- [ ] "_s + body(random, 600), {}));
        } else {
            // Weekly series first, then one-off meetings.
            const int number = i / 10;
            const bool weekly = number < int(series.size());
            const QString title = weekly ? word(series[size_t(number)]) : u"临时会议 %1"_s.arg(number);
            // A weekly series stands for 50 occurrences, a one-off for 1 to 3. The id is made from
            // the title, which the number keeps distinct among one-offs.
            docs.append(KnowledgeDoc(u"meeting:"_s + title, KnowledgeDoc::Kind::meeting, title, date,
                                     u"会议室 A\n"_s + body(random, 600), {}, weekly ? 50 : 1 + random.below(3)));
        }
    }
    return docs;
}

} // namespace halvero::KnowledgeDemo
